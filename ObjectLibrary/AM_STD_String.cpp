#if defined(__GNUC__) && !defined(__clang__)
// g++ 12 with the sanitizers reports std::regex's own internals as maybe-uninitialized
// (a false positive inside <regex>); the rest of this file is clean without it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "ObjectLibrary/AM_STD_String.h"

#include <algorithm>

#include "ObjectLibrary/AM_STD_Log.h"

#include <utf8.h>
#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <regex>

namespace AM_STD
{

namespace
{
bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void reportMalformed(const char* message)
{
    logText(message);
}

// Longest prefix of whole grapheme clusters whose byte length stays at or below maxBytes.
std::string clusterPrefix(const std::string& s, std::size_t maxBytes)
{
    auto it = s.begin();
    const auto end = s.end();
    std::size_t accepted = 0;
    utf8proc_int32_t state = 0;
    while (it != end)
    {
        const utf8::uint32_t cp = utf8::next(it, end);
        bool boundary = true;
        if (it != end)
        {
            const utf8::uint32_t following = utf8::peek_next(it, end);
            boundary = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(cp),
                                                        static_cast<utf8proc_int32_t>(following), &state);
        }
        if (!boundary) continue;
        const auto length = static_cast<std::size_t>(it - s.begin());
        if (length > maxBytes) break;
        accepted = length;
    }
    return s.substr(0, accepted);
}

// Bytes 0x80..0xFF of Mac OS Roman.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Bytes 0x80..0xFF of Windows-1252; its five holes read as blanks, 0x8D as U+0000.
constexpr char16_t kWindows1252[128] = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x0000, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
} // namespace

std::int32_t LineReader::nextLine(char* buffer, std::int32_t capacity)
{
    if (!text || !buffer) return 0;
    if (capacity < 0) capacity = 0;
    if (skipComments)
        while (text[position] == ' ' || text[position] == '\t')
            ++position;
    if (text[position] == 0) return 0;

    std::int32_t stored = 0;
    for (;;)
    {
        const char c = text[position];
        if (c == 0 || isLineEnd(c)) break;
        if (skipComments && c == '/' && text[position + 1] == '/')
        {
            position += 2;
            while (text[position] != 0 && !isLineEnd(text[position]))
                ++position;
            break;
        }
        if (skipComments && c == '/' && text[position + 1] == '*')
        {
            position += 2;
            if (text[position] != 0) ++position; // looked at by nobody, so "/**/" does not close here
            while (text[position] != 0 && !(text[position] == '*' && text[position + 1] == '/'))
            {
                if (text[position] == '\n') ++line;
                ++position;
            }
            if (text[position] != 0) position += 2;
            break;
        }
        if (stored < capacity) buffer[stored++] = c;
        ++position;
    }
    ++line;
    if (isLineEnd(text[position])) ++position;
    buffer[stored] = 0;
    return stored + 1;
}

std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace
{
// Shared by both unescapers; writes through out, which may trail in below in.
template <typename Sink>
void unescapeInto(std::string_view in, bool keepUnknownBackslashOnly, Sink&& put)
{
    char pending = 0; // 'n' or 'r' when the previous item was that escape
    std::size_t i = 0;
    while (i < in.size())
    {
        const char c = in[i];
        if (c != '\\' || i + 1 >= in.size())
        {
            put(c);
            pending = 0;
            ++i;
            continue;
        }
        const char e = in[i + 1];
        switch (e)
        {
        case '"':
        case '\'':
        case '\\':
            put(e);
            pending = 0;
            i += 2;
            break;
        case 't':
            put('\t');
            pending = 0;
            i += 2;
            break;
        case 'n':
        case 'r':
            if ((e == 'n' && pending == 'r') || (e == 'r' && pending == 'n'))
                pending = 0; // the second half of an escaped pair adds nothing
            else
            {
                put('\r');
                put('\n');
                pending = e;
            }
            i += 2;
            break;
        default:
            put('\\');
            pending = 0;
            i += keepUnknownBackslashOnly ? 2 : 1;
        }
    }
}
} // namespace

char* unescape(char* text)
{
    if (!text) return text;
    // An escape is two characters and gives at most two, so writing never overtakes reading.
    std::size_t w = 0;
    unescapeInto(std::string_view(text), false, [&](char c) { text[w++] = c; });
    text[w] = 0;
    return text;
}

std::string unescapeString(std::string_view text)
{
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    std::string out;
    out.reserve(text.size());
    unescapeInto(text, true, [&](char c) { out += c; });
    return out;
}

namespace
{
bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
} // namespace

std::string encodeUtf8Char(std::uint32_t c)
{
    std::string out;
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        if (c >= 0xD800 && c < 0xE000) return out; // a lone surrogate is no character
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x110000)
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

std::size_t previousUtf8Character(std::string_view s, std::size_t at)
{
    if (at == 0) return 0;
    at = std::min(at, s.size()) - 1;
    while (at > 0 && isUtf8Continuation(s[at]))
        --at;
    return at;
}

std::size_t nextUtf8Character(std::string_view s, std::size_t at)
{
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && isUtf8Continuation(s[at]))
        ++at;
    return at;
}

std::size_t utf8CharacterCount(std::string_view s)
{
    std::size_t n = 0;
    for (const char c : s)
        if (!isUtf8Continuation(c)) ++n;
    return n;
}

std::uint32_t decodeUtf8Char(const char* text, std::int32_t& length)
{
    length = 0;
    if (!text) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    length = 1;
    if (lead < 0x80) return lead;
    if (lead < 0xC0 || lead > 0xF7)
    {
        reportMalformed("not a UTF-8 character");
        return lead;
    }
    int more = lead < 0xE0 ? 1 : (lead < 0xF0 ? 2 : 3);
    std::uint32_t cp = lead & (lead < 0xE0 ? 0x1Fu : (lead < 0xF0 ? 0x0Fu : 0x07u));
    bool bad = false;
    for (int k = 1; k <= more; ++k)
    {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b == 0)
        {
            // A text that ends inside a character: never step over its terminator.
            bad = true;
            break;
        }
        if ((b & 0xC0) != 0x80) bad = true;
        cp = (cp << 6) | (b & 0x3Fu);
        ++length;
    }
    if (bad || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) reportMalformed("not a UTF-8 string");
    return cp;
}

std::string utf8ShortName(std::string_view text)
{
    return clusterPrefix(std::string(text), 30);
}

std::string utf8NormalizedPrefix(std::string_view text, std::uint64_t limit)
{
    const std::string input(text);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfd(
        utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(input.c_str())), &std::free);
    if (!nfd || limit == 0) return {};
    const std::string decomposed(reinterpret_cast<const char*>(nfd.get()));
    return clusterPrefix(decomposed, static_cast<std::size_t>(limit - 1));
}

std::u16string utf8ToWide(std::string_view text)
{
    std::u16string out;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::u16string utf8ToWideLenient(std::string_view text)
{
    std::string clean;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(clean));
    return utf8ToWide(clean);
}

std::string wideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        std::uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        utf8::append(cp, std::back_inserter(out));
    }
    return out;
}

std::string wideToUtf8(std::wstring_view text)
{
    static_assert(sizeof(wchar_t) == 4, "wide texts are UTF-32 on this platform");
    std::string out;
    out.reserve(text.size());
    for (const wchar_t wc : text)
    {
        auto cp = static_cast<std::uint32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        utf8::append(cp, std::back_inserter(out));
    }
    return out;
}

std::wstring utf8ToWString(std::string_view text)
{
    std::string clean;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(clean));
    std::wstring out;
    out.reserve(clean.size());
    for (auto it = clean.begin(); it != clean.end();)
        out += static_cast<wchar_t>(utf8::unchecked::next(it));
    return out;
}

std::string toUtf8(std::string_view text, int encoding)
{
    if (encoding != 1 && encoding != 2) return std::string(text);
    const char16_t* table = encoding == 1 ? kMacRoman : kWindows1252;
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            utf8::append(static_cast<utf8::uint32_t>(table[b - 0x80]), std::back_inserter(out));
    }
    return out;
}

std::int32_t findSubstring(std::string_view needle, std::string_view haystack)
{
    if (needle.empty() || needle.size() > haystack.size()) return -1;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start)
        if (haystack.compare(start, needle.size(), needle) == 0) return static_cast<std::int32_t>(start);
    return -1;
}

std::int32_t abbreviationMatch(std::string_view candidate, std::string_view abbreviation)
{
    // An empty text compares as its terminating zero.
    const char c0 = candidate.empty() ? '\0' : candidate[0];
    const char a0 = abbreviation.empty() ? '\0' : abbreviation[0];
    if (lowerAscii(c0) != lowerAscii(a0)) return 0;
    if (abbreviation.size() <= 1) return 1;
    std::size_t next = 1;
    for (std::size_t i = 1; i < candidate.size(); ++i)
    {
        if (lowerAscii(candidate[i]) != lowerAscii(abbreviation[next])) continue;
        if (next == abbreviation.size() - 1) return static_cast<std::int32_t>(i);
        ++next;
    }
    return 0;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t backslashes = 0;
    for (const char c : text)
    {
        if (c == separator && backslashes % 2 == 0)
        {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
            backslashes = 0;
            continue;
        }
        piece += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<std::string> trimAll(const std::vector<std::string>& list, bool dropEmpty)
{
    static constexpr const char* kSpace = " \t\n\r";
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& s : list)
    {
        const std::size_t first = s.find_first_not_of(kSpace);
        std::string trimmed = first == std::string::npos
                                  ? std::string()
                                  : s.substr(first, s.find_last_not_of(kSpace) - first + 1);
        if (trimmed.empty() && dropEmpty) continue;
        out.push_back(std::move(trimmed));
    }
    return out;
}

std::vector<std::string> splitRegex(const std::string& text, const std::string& expression)
{
    std::vector<std::string> out;
    if (text.empty()) return out;
    const std::regex re(expression, std::regex::ECMAScript);
    for (std::sregex_token_iterator it(text.begin(), text.end(), re, -1), end; it != end; ++it)
        out.push_back(it->str());
    return out;
}

void removeExtension(std::string& path, std::string_view extensionList)
{
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = extensionList.find(',', start);
        std::string_view entry =
            extensionList.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (entry.size() > 30) entry = entry.substr(0, 30);
        const std::string dotted = "." + std::string(entry);
        if (path.size() >= dotted.size() &&
            path.compare(path.size() - dotted.size(), dotted.size(), dotted) == 0)
        {
            path.resize(path.size() - dotted.size());
            return;
        }
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

std::int32_t shortenMiddle(char* target, const char* source, std::int32_t length)
{
    if (length < 1 || !target) return 0;
    if (!source) source = "";
    const std::size_t size = std::strlen(source);
    if (size <= static_cast<std::size_t>(length))
    {
        std::memcpy(target, source, size + 1);
        return static_cast<std::int32_t>(size);
    }
    if (length > 7)
    {
        const std::int32_t head = length / 2;
        const std::int32_t tail = length / 2 + length % 2 - 3;
        std::memcpy(target, source, static_cast<std::size_t>(head));
        std::memcpy(target + head, "...", 3);
        if (tail > 0)
            std::memcpy(target + head + 3, source + size - static_cast<std::size_t>(tail),
                        static_cast<std::size_t>(tail));
    }
    else
        std::memcpy(target, source, static_cast<std::size_t>(length));
    target[length] = 0;
    return length;
}

} // namespace AM_STD
