/*
 * Turns a block of bytes into printable code text and back. The encoder makes two passes over the
 * data: the first picks the table of frequent four-byte words and frequent bytes, the second
 * writes the body as letters that point into that table, each followed by a decimal repeat count
 * where needed. The decoder walks the text three times: once for the checksum, once for the table,
 * once for the body. CodeWriter and CodeReader hold the rules both sides must share, namely which
 * characters enter the checksum and that whitespace does not count.
 */
#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr int kRefLongs = 10;
constexpr int kRefBytes = 26;
constexpr int kLineLength = 64;

// Goes through memcpy because the data pointer need not be aligned for a 32-bit read. The word
// keeps the bytes in memory order, as does the memcpy that takes it apart again.
std::uint32_t loadWord(const std::uint8_t* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

bool allBytesEqual(const std::uint8_t* p) { return p[0] == p[1] && p[1] == p[2] && p[2] == p[3]; }

// Emits code characters, keeping the running checksum and the line rule: a line feed after
// every 64th code character, counting from the start mark.
class CodeWriter
{
public:
    explicit CodeWriter(char* out) : out_(out) {}

    void start()
    {
        out_[n_++] = '?';
        sum_ += '?';
        column_ = 1;
    }
    void put(char c)
    {
        out_[n_++] = c;
        if (summing_)
            sum_ += static_cast<std::uint8_t>(c);
        if (++column_ == kLineLength)
        {
            out_[n_++] = '\n';
            column_ = 0;
        }
    }
    // High half first, each half as a letter from 'a' to 'p': 0x3C becomes "dm". Byte letters thus
    // stay clear of 'q' to 'z', which name the reference longs.
    void putByte(std::uint8_t b)
    {
        put(static_cast<char>('a' + (b >> 4)));
        put(static_cast<char>('a' + (b & 15)));
    }
    // The digits go through put, so they count for the checksum and the line rule, and a line feed
    // may fall inside a number. The reader skips it there.
    void putNumber(std::int64_t v)
    {
        char digits[24];
        const int len = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
        for (int i = 0; i < len; ++i)
            put(digits[i]);
    }
    void finish()
    {
        // Summing stops before the "=" goes out, because the decoder adds up only the characters
        // in front of it.
        summing_ = false;
        const std::int32_t checksum = static_cast<std::int32_t>(sum_);
        put('=');
        putNumber(checksum);
    }
    // Includes the line feeds, so it is the real length of the text in the buffer.
    int written() const { return n_; }

private:
    char* out_;
    int n_ = 0;
    int column_ = 0;
    std::uint32_t sum_ = 0; // wraps like the signed 32-bit sum it stands for
    bool summing_ = true;
};

struct RefLong
{
    std::uint32_t word = 0;
    std::int64_t count = 0;
    // Index of the word's first occurrence, counted in words; it breaks ties between equal counts.
    std::int64_t first = 0;
};

// Counts the words at multiples of four bytes and keeps the ten most frequent. Slots without a
// candidate keep word 0 and count 0. One to three bytes left over at the end are not counted.
std::array<RefLong, kRefLongs> chooseReferenceLongs(const std::uint8_t* data, int length)
{
    struct Tally
    {
        std::int64_t count;
        std::int64_t first;
    };
    std::unordered_map<std::uint32_t, Tally> tally;
    const int words = length / 4;
    for (int i = 0; i < words; ++i)
    {
        // Four equal bytes are left out, since a byte token with a repeat count already covers
        // them in a few characters.
        const std::uint8_t* p = data + 4 * i;
        if (allBytesEqual(p))
            continue;
        auto [it, inserted] = tally.try_emplace(loadWord(p), Tally{0, i});
        ++it->second.count;
    }
    std::vector<RefLong> candidates;
    candidates.reserve(tally.size());
    for (const auto& [word, t] : tally)
        candidates.push_back({word, t.count, t.first});
    // The hash map has no fixed order. Ordering by count and then by first position makes equal
    // data give equal text.
    std::sort(candidates.begin(), candidates.end(), [](const RefLong& a, const RefLong& b) {
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    std::array<RefLong, kRefLongs> slots{};
    for (std::size_t i = 0; i < slots.size() && i < candidates.size(); ++i)
        slots[i] = candidates[i];
    return slots;
}

// v() of the '/' token: '0'..'9' and 'A'..'Z' are the first 36 symbols; anything else is 0.
int zeroRunSymbol(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 0;
}

// The cast keeps bytes from 0x80 up from turning negative and passing as whitespace. Zero counts
// as whitespace here, which is why next() tests for the end of the text separately.
bool isWhitespace(char c) { return static_cast<std::uint8_t>(c) <= 0x20; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Walks code characters of a zero-terminated text, skipping whitespace.
class CodeReader
{
public:
    explicit CodeReader(const char* text) : text_(text) {}
    // The next code character, advancing past it; 0 at the end of the text.
    char next()
    {
        while (text_[pos_] != 0 && isWhitespace(text_[pos_]))
            ++pos_;
        // The position stays on the terminator, so further calls answer 0 again instead of running
        // past the text.
        if (text_[pos_] == 0)
            return 0;
        return text_[pos_++];
    }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p) { pos_ = p; }

private:
    const char* text_;
    std::size_t pos_ = 0;
};

// Logs and answers false in one expression, so that a caller can return it directly.
bool fail(const char* message)
{
    AM_STD::logText(message);
    return false;
}
} // namespace

namespace AM_ChunkCodec
{
std::size_t maxEncodedSize(int length)
{
    // The 181 is the fixed part: 1 for "?", 90 for ten longs of eight letters and a colon, 77 for
    // 26 bytes with 25 colons, 1 for "!", 1 for "=" and up to 11 for the signed checksum. The body
    // needs at most two characters per byte. Length 0 gives 181 + 2 + 1 = 184.
    const std::size_t code = 2 * static_cast<std::size_t>(std::max(length, 0)) + 181;
    return code + code / kLineLength + 1;
}

int encode(char* out, const std::uint8_t* data, int length)
{
    if (length < 0)
        length = 0;
    const auto slots = chooseReferenceLongs(data, length);

    // Maximal runs per byte value, less what the reference longs will cover.
    std::array<std::int64_t, 256> runs{};
    // Runs are counted, not bytes, because a run costs one token whatever its length: 5 5 5 7 5
    // counts two for 5 and one for 7.
    for (int i = 0; i < length; ++i)
        if (i == 0 || data[i] != data[i - 1])
            ++runs[data[i]];

    CodeWriter w(out);
    w.start();
    for (const RefLong& s : slots)
    {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &s.word, 4);
        if (s.count > 0)
        {
            // Each occurrence of the word takes its own runs out of the body. For the bytes 1 2 2
            // 3 the counts of 1, 2 and 3 each drop by the word's count.
            runs[bytes[0]] -= s.count;
            for (int k = 1; k < 4; ++k)
                if (bytes[k] != bytes[k - 1])
                    runs[bytes[k]] -= s.count;
        }
        for (std::uint8_t b : bytes)
            w.putByte(b);
        w.put(':');
    }

    // Counts compare as unsigned 32-bit numbers, so one driven below zero sorts first.
    std::array<int, 256> order;
    for (int i = 0; i < 256; ++i)
        order[i] = i;
    // The stable sort leaves equal counts in ascending byte order, so the letters come out the
    // same on each run.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return static_cast<std::uint32_t>(runs[a]) > static_cast<std::uint32_t>(runs[b]);
    });
    // Maps a byte value to its letter, 0 for 'A' up to 25 for 'Z'; -1 means the byte is written as
    // two letters.
    std::array<int, 256> letterOf;
    letterOf.fill(-1);
    for (int i = 0; i < kRefBytes; ++i)
    {
        letterOf[order[i]] = i;
        if (i > 0)
            w.put(':');
        w.putByte(static_cast<std::uint8_t>(order[i]));
    }
    w.put('!');

    std::int64_t repeat = 0;
    int previous = -1;
    int pos = 0;
    while (pos < length)
    {
        // Reference longs are tried only where the table counted them, at multiples of four with a
        // whole word left.
        if (pos % 4 == 0 && length - pos >= 4)
        {
            const std::uint32_t word = loadWord(data + pos);
            int slot = -1;
            // An unfilled slot holds word 0, so zero words match it too; its table entry decodes
            // to four zero bytes.
            for (int s = 0; s < kRefLongs && slot < 0; ++s)
                if (slots[s].word == word)
                    slot = s;
            if (slot >= 0)
            {
                // Digits belong to the token before them, so the pending byte repeat must go out
                // ahead of the new letter.
                if (repeat > 0)
                    w.putNumber(repeat);
                w.put(static_cast<char>('q' + slot));
                // The number counts the further copies, not all of them: three equal words in slot
                // 0 become "q2".
                std::int64_t more = 0;
                pos += 4;
                while (length - pos >= 4 && loadWord(data + pos) == word)
                {
                    ++more;
                    pos += 4;
                }
                if (more > 0)
                    w.putNumber(more);
                repeat = 0;
                // Forces the next byte to start a token of its own. Otherwise its repeat count
                // would be read as a repeat of the word.
                previous = -1;
                continue;
            }
        }
        const std::uint8_t b = data[pos];
        if (b == previous)
            ++repeat;
        else
        {
            if (repeat > 0)
                w.putNumber(repeat);
            repeat = 0;
            previous = b;
            if (letterOf[b] >= 0)
                w.put(static_cast<char>('A' + letterOf[b]));
            else
                w.putByte(b);
        }
        ++pos;
    }
    if (repeat > 0)
        w.putNumber(repeat);
    w.finish();
    return w.written();
}

std::string encode(const std::uint8_t* data, int length)
{
    std::string out(maxEncodedSize(length), '\0');
    out.resize(static_cast<std::size_t>(encode(out.data(), data, length)));
    return out;
}

// The checksum is tested before the table or body is used, so a mismatch leaves `out` untouched. A
// failure in the body may leave the bytes of earlier tokens behind, and `produced` then tells how
// many.
bool decode(std::uint8_t* out, const char* text, std::int64_t maxBytes, std::int64_t* produced)
{
    if (produced)
        *produced = 0;
    if (text == nullptr)
        return false;
    const char* mark = std::strchr(text, '?');
    if (mark == nullptr)
        return false;
    const char* body = mark + 1;

    // Checksum over the code characters from "?" up to "=".
    CodeReader r(body);
    // Starts with the mark itself, since the encoder sums the "?" while the reader starts behind
    // it.
    std::uint32_t sum = '?';
    std::size_t eqPos = 0;
    for (;;)
    {
        const char c = r.next();
        if (c == 0)
            return false;
        if (c == '=')
        {
            // next() has already stepped past the "=", so its own position is one less.
            eqPos = r.pos() - 1;
            break;
        }
        sum += static_cast<std::uint8_t>(c);
    }
    {
        char expected[16];
        const int len = std::snprintf(expected, sizeof expected, "%d", static_cast<std::int32_t>(sum));
        for (int i = 0; i < len; ++i)
            if (r.next() != expected[i])
            {
                AM_STD::logPrintf("Checksum mismatch: %d", static_cast<std::int32_t>(sum));
                return false;
            }
    }

    // Reference table.
    std::array<std::uint32_t, kRefLongs> longs{};
    std::array<std::uint8_t, kRefBytes> bytes{};
    int nLongs = 0;
    int nBytes = 0;
    r.seek(0);
    std::uint8_t group[16];
    int letters = 0;
    // The length of a letter group tells its kind: eight letters make a long, two a byte, and
    // other lengths are dropped. "abcdefgh" gives the bytes 01 23 45 67 in hexadecimal.
    auto closeGroup = [&]() -> bool {
        if (letters == 8)
        {
            if (nLongs == kRefLongs) return fail("more than 10 reference longs!");
            std::uint8_t w[4];
            for (int k = 0; k < 4; ++k)
                w[k] = static_cast<std::uint8_t>((group[2 * k] << 4) | (group[2 * k + 1] & 15));
            std::memcpy(&longs[nLongs++], w, 4);
        }
        else if (letters == 2)
        {
            if (nBytes == kRefBytes) return fail("more than 26 reference bytes!");
            bytes[nBytes++] = static_cast<std::uint8_t>((group[0] << 4) | (group[1] & 15));
        }
        letters = 0;
        return true;
    };
    for (;;)
    {
        const char c = r.next();
        if (c == 0) return fail("reached EOF too early!");
        if (c >= 'a')
        {
            if (letters == 15) // a sixteenth letter: no group is that long
                return false;
            group[letters++] = static_cast<std::uint8_t>(c - 'a');
            continue;
        }
        if (!closeGroup())
            return false;
        if (c == '!')
            break;
    }

    // Body tokens, up to the "=" found above.
    const std::size_t endPos = eqPos;
    std::int64_t count = 0;
    // A token never carries the output past the maximum; with the maximum reached, every
    // further data token fails.
    auto emit = [&](const std::uint8_t* src, int size, std::int64_t times) -> bool {
        const std::int64_t total = static_cast<std::int64_t>(size) * times;
        if (times < 0 || total / size != times || count + total > maxBytes || count + total < count)
        {
            AM_STD::logPrintf("BUG! - bytesExpanded > maxBytes %d : %d at %d of %d", static_cast<int>(count),
                        static_cast<int>(maxBytes), static_cast<int>(r.pos()), static_cast<int>(endPos));
            return false;
        }
        if (out)
            for (std::int64_t t = 0; t < times; ++t)
                std::memcpy(out + count + t * size, src, static_cast<std::size_t>(size));
        count += total;
        return true;
    };
    // Reports the byte count on success and failure alike.
    auto done = [&](bool ok) {
        if (produced)
            *produced = count;
        return ok;
    };

    char held = 0; // a character the repeat-number reader already took
    // After repeat digits the "=" sits in `held` and the position is past endPos, which ends the
    // loop. After a token without digits the "=" is still unread and is met inside the loop. Both
    // ways return true.
    while (r.pos() <= endPos)
    {
        const char c = held ? held : r.next();
        held = 0;
        if (c == 0) return done(fail("reached EOF too early!"));
        if (c == '=')
        {
            AM_STD::logPrintf("EEEK! - We've read '?' at %d of %d", static_cast<int>(r.pos()), static_cast<int>(endPos));
            return done(true);
        }
        if (c == '/')
        {
            const char s1 = r.next();
            const char s2 = r.next();
            // Two symbols give a count of zero words: "/12" is 1 * 62 + 2 = 64 words, or 256 zero
            // bytes. No repeat number may follow.
            const std::int64_t words = zeroRunSymbol(s1) * 62 + zeroRunSymbol(s2);
            static const std::uint8_t zero[4] = {0, 0, 0, 0};
            if (words > 0 && !emit(zero, 4, words))
                return done(false);
            continue;
        }
        // Digits are consumed behind their token, so one that arrives here has nothing to repeat.
        if (c >= 0x21 && c <= 0x40)
            return done(fail("BUG! - Number identifier omitted by previous action/n"));

        std::uint8_t token[4];
        int size = 0;
        if (c >= 'A' && c <= 'Z')
        {
            token[0] = bytes[c - 'A'];
            size = 1;
        }
        else if (c >= 'q' && c <= 'z')
        {
            std::memcpy(token, &longs[c - 'q'], 4);
            size = 4;
        }
        else if (c >= 'a' && c <= 'p')
        {
            const char low = r.next();
            token[0] = static_cast<std::uint8_t>(((c - 'a') << 4) | ((low - 'a') & 15));
            size = 1;
        }
        else
            continue; // '[' to '`', '{' and above carry nothing

        // Repeat digits; the first non-digit after them starts the next token.
        std::int64_t number = 0;
        int digits = 0;
        // Remembered so that a token without digits can give back the character read in looking
        // for them.
        const std::size_t before = r.pos();
        char d = r.next();
        // Fifteen digits keep the number and its product with the token size well inside 64 bits.
        // A sixteenth is held back and then fails as a digit without a token.
        while (isDigit(d) && digits < 15)
        {
            number = number * 10 + (d - '0');
            ++digits;
            d = r.next();
        }
        if (digits > 0)
            held = d;
        else
            r.seek(before);
        // The token itself plus its repeats: "A3" writes four bytes.
        if (!emit(token, size, number + 1))
            return done(false);
    }
    return done(true);
}
} // namespace AM_ChunkCodec
