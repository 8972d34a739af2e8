/*
 * Tests the text helpers: reading lines, escapes, UTF-8 and wide conversions, searching,
 * splitting, file extensions, shortening for display and AM_String. Most tests run a table of
 * inputs with exact results, including malformed, empty and cut-off text. Helpers that work in
 * place get a writable copy, and several buffers are filled with # beforehand so that a write too
 * far shows up. Decoding errors are seen through the debug log, which logOf redirects while a
 * piece of code runs.
 */
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_String.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using Lines = std::vector<std::pair<int, std::string>>;

// Gathers the lines as pairs of return value and text. A line returns its stored length plus one,
// so an empty line gives 1 and 0 is free to mean the end of the text.
static Lines readAll(const char* text, bool skipComments, int capacity = 63)
{
    AM_STD::LineReader reader(text, skipComments);
    Lines out;
    // One byte more than capacity, because the capacity passed to nextLine does not include the
    // terminating zero.
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, '#');
    // Stops after 50 lines, so a reader that makes no progress fails the comparison instead of
    // hanging the test.
    for (int guard = 0; guard < 50; ++guard)
    {
        const int r = reader.nextLine(buffer.data(), capacity);
        if (r == 0) break;
        out.emplace_back(r, std::string(buffer.data()));
    }
    return out;
}

TEST(LineReader, SplitsLinesAndSkipsComments)
{
    // When comments are skipped, leading blanks go too, and so do lines left empty. Blanks before
    // a comment stay, as in "a ".
    EXPECT_EQ(readAll("  a// b\nc", true), (Lines{{2, "a"}, {2, "c"}}));
    EXPECT_EQ(readAll("a //x\n", true), (Lines{{3, "a "}}));
    // Carriage return and line feed each end a line here, so a pair adds an empty line with the
    // result 1.
    EXPECT_EQ(readAll("ab\r\ncd\r\n", false), (Lines{{3, "ab"}, {1, ""}, {3, "cd"}, {1, ""}}));
    // Text after a block comment on the same physical line becomes the next line.
    EXPECT_EQ(readAll("x/* c\n d */y\nz", true), (Lines{{2, "x"}, {2, "y"}, {2, "z"}}));
    // An unclosed block comment runs to the end of the text.
    EXPECT_EQ(readAll("x/* open\nmore", true), (Lines{{2, "x"}}));
    // Without comment skipping, slashes and leading blanks are content.
    EXPECT_EQ(readAll(" //a", false), (Lines{{5, " //a"}}));
}

TEST(LineReader, CapacityCutsTheLineButConsumesIt)
{
    char buffer[4] = {'#', '#', '#', '#'};
    AM_STD::LineReader reader("abcdef\nxy", false);
    // The result 4 stands for the three characters kept, not for the six in the line. The next
    // call starts at xy, since def has been consumed.
    EXPECT_EQ(reader.nextLine(buffer, 3), 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(reader.nextLine(buffer, 3), 3);
    EXPECT_STREQ(buffer, "xy");
    EXPECT_EQ(reader.nextLine(buffer, 3), 0);
    EXPECT_STREQ(buffer, "xy") << "the end of the text leaves the buffer untouched";
    EXPECT_EQ(reader.line, 2);
}

TEST(LineReader, CountsLinesInsideBlockComments)
{
    AM_STD::LineReader reader("/* a\nb\nc */\nd", true);
    char buffer[16];
    // The last call returns 0 and does not touch the buffer, so d can still be checked after the
    // loop.
    while (reader.nextLine(buffer, 15) != 0)
    {
    }
    EXPECT_EQ(reader.line, 4);
    EXPECT_STREQ(buffer, "d");
}

TEST(Escapes, UnescapeInPlace)
{
    struct Case
    {
        const char* in;
        // Either line-end escape becomes a carriage return and line feed, and a mixed pair gives
        // one line end, while two equal ones give two. The text never gets longer in these cases,
        // so it fits in place. An unknown escape and a single backslash at the end stay as they
        // are. In the last entry the doubled backslash is used up first, so the n is an ordinary
        // letter.
        const char* out;
    } cases[] = {
        {"a\\nb", "a\r\nb"},      {"\\r\\n", "\r\n"}, {"\\n\\r", "\r\n"}, {"\\r\\n\\r\\n", "\r\n\r\n"},
        {"\\r\\r", "\r\n\r\n"},   {"\\q", "\\q"},     {"ab\\", "ab\\"},   {"\\t\\'\\\"\\\\", "\t'\"\\"},
        {"\\nx\\r", "\r\nx\r\n"}, {"\\\\n", "\\n"},
    };
    for (const auto& c : cases)
    {
        std::string buf = c.in;
        EXPECT_STREQ(AM_STD::unescape(buf.data()), c.out) << c.in;
    }
}

TEST(Escapes, UnescapeStringDropsUnknownEscapes)
{
    // Unlike unescape, this form keeps the backslash of an unknown escape and drops the letter.
    EXPECT_EQ(AM_STD::unescapeString("\\q"), "\\");
    EXPECT_EQ(AM_STD::unescapeString("a\\r\\nb"), "a\r\nb");
    // The view is five characters long, but reading stops at the zero inside it.
    EXPECT_EQ(AM_STD::unescapeString(std::string_view("ab\0\\n", 5)), "ab");
    EXPECT_EQ(AM_STD::unescapeString("end\\"), "end\\");
}

TEST(Escapes, EscapeThenUnescapeRestoresText)
{
    const std::string original = "say \"hi\"\tto 'Bob' \\ now";
    const std::string escaped = AM_STD::escape(original);
    EXPECT_EQ(escaped, "say \\\"hi\\\"\\tto \\'Bob\\' \\\\ now");
    std::string buf = escaped;
    EXPECT_EQ(std::string(AM_STD::unescape(buf.data())), original);
    EXPECT_EQ(AM_STD::unescapeString(escaped), original);
    // Line ends come back as carriage-return-line-feed pairs.
    buf = AM_STD::escape("a\r\nb\nc");
    EXPECT_STREQ(AM_STD::unescape(buf.data()), "a\r\nb\r\nc");
}

namespace
{
std::string capturedLog;
void captureLog(const char* piece)
{
    capturedLog += piece;
}

// Runs f with the debug log going into capturedLog.
template <class F>
std::string logOf(F&& f)
{
    AM_STD::LogTesting::reset("");
    const auto previous = AM_STD::LogTesting::setDebuggerSink(&captureLog);
    capturedLog.clear();
    f();
    AM_STD::LogTesting::setDebuggerSink(previous);
    AM_STD::LogTesting::resetToUserDesktop();
    return capturedLog;
}
} // namespace

TEST(Escapes, RoundTripOfRandomTextsWithoutLineEnds)
{
    std::mt19937 random(7);
    // Backslashes next to n, r, t and q give texts that look like escapes already, which is where
    // a round trip is most likely to fail. Line ends are left out because they come back changed.
    // The fixed seed repeats the same texts on every run.
    const std::string alphabet = "ab\\\"'\tnrtq =";
    for (int round = 0; round < 500; ++round)
    {
        std::string original;
        const int length = static_cast<int>(random() % 20);
        for (int i = 0; i < length; ++i)
            original += alphabet[random() % alphabet.size()];
        const std::string escaped = AM_STD::escape(original);
        // unescape works on the buffer it is given, so it gets a copy and escaped stays intact for
        // the second check.
        std::string buf = escaped;
        ASSERT_EQ(std::string(AM_STD::unescape(buf.data())), original) << escaped;
        ASSERT_EQ(AM_STD::unescapeString(escaped), original) << escaped;
    }
}

TEST(Utf8, DecodeLogsMalformedInput)
{
    std::int32_t length = 0;
    // Correct one-byte and two-byte characters must log nothing. A continuation byte at the start
    // and a wrong byte after a lead byte are reported with different messages.
    EXPECT_EQ(logOf([&] { AM_STD::decodeUtf8Char("\x7F", length); }), "");
    EXPECT_EQ(logOf([&] { AM_STD::decodeUtf8Char("\xC3\xA9", length); }), "");
    EXPECT_NE(logOf([&] { AM_STD::decodeUtf8Char("\xBF", length); }).find("not a UTF-8 character"),
              std::string::npos);
    EXPECT_NE(logOf([&] { AM_STD::decodeUtf8Char("\xC3(", length); }).find("not a UTF-8 string"),
              std::string::npos);
    // A surrogate is reported but still returned.
    std::string log = logOf([&] { EXPECT_EQ(AM_STD::decodeUtf8Char("\xED\xA0\x80", length), 0xD800u); });
    EXPECT_NE(log.find("not a UTF-8 string"), std::string::npos);
}

TEST(Utf8, DecodeOneCharacter)
{
    struct Case
    {
        const char* bytes;
        std::uint32_t cp;
        int length;
    } cases[] = {
        {"\xC3\xA9", 0xE9, 2},
        {"A", 0x41, 1},
        {"\x7F", 0x7F, 1},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x8E\xB9", 0x1F3B9, 4},
        {"\x80", 0x80, 1},
        {"\xC3", 0xC3 & 0x1F, 1}, // ends inside the character
        {"\xC3(", ((0xC3u & 0x1F) << 6) | ('(' & 0x3F), 2},
    };
    for (const auto& c : cases)
    {
        std::int32_t length = -1;
        EXPECT_EQ(AM_STD::decodeUtf8Char(c.bytes, length), c.cp) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
}

TEST(Utf8, ShortNameKeepsWholeClusters)
{
    const std::string forty(40, 'x');
    // The limit is 30 bytes, not characters. After 29 letters the two-byte character would end at
    // 31 and is dropped; after 28 it ends at exactly 30 and stays.
    EXPECT_EQ(AM_STD::utf8ShortName(forty), std::string(30, 'x'));
    const std::string name29 = std::string(29, 'y') + "\xC3\xA9";
    EXPECT_EQ(AM_STD::utf8ShortName(name29), std::string(29, 'y'));
    const std::string name28 = std::string(28, 'y') + "\xC3\xA9";
    EXPECT_EQ(AM_STD::utf8ShortName(name28), name28);
    // e + combining acute is one cluster and is kept or dropped as a whole.
    const std::string decomposed = std::string(28, 'z') + "e\xCC\x81";
    // The e alone would fit as byte 29, but without its accent it would be a different character.
    EXPECT_EQ(AM_STD::utf8ShortName(decomposed), std::string(28, 'z'));
    EXPECT_EQ(AM_STD::utf8ShortName(""), "");
    EXPECT_THROW(AM_STD::utf8ShortName("ab\xFF"), utf8::invalid_utf8);
}

TEST(Utf8, NormalizedPrefix)
{
    const std::string precomposed = "\xC3\xA9"; // U+00E9
    // The text is decomposed first, which turns the two bytes into e and a three-byte-long total
    // with its accent. The size includes room for a terminating zero, so three bytes of text need
    // a size of 4.
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix(precomposed, 2), "");
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix(precomposed, 3), "");
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix(precomposed, 4), "e\xCC\x81");
    // The decomposed character would end at byte 6 and needs size 7. At size 6 the whole character
    // is left out, not just the accent.
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix("Caf\xC3\xA9 Bar", 6), "Caf");
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix("Caf\xC3\xA9 Bar", 7), "Cafe\xCC\x81");
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix("abc", 4), "abc");
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix("abc", 3), "ab");
    EXPECT_EQ(AM_STD::utf8NormalizedPrefix("abc", 0), "");
}

TEST(Utf8, WideConversions)
{
    const std::u16string wide = AM_STD::utf8ToWide("A\xC3\xA9\xF0\x9F\x8E\xB9");
    // The last character lies above U+FFFF and takes two UTF-16 units.
    EXPECT_EQ(wide, (std::u16string{u'A', 0xE9, 0xD83C, 0xDFB9}));
    EXPECT_EQ(AM_STD::wideToUtf8(wide), "A\xC3\xA9\xF0\x9F\x8E\xB9");
    // The directions differ: malformed UTF-8 raises an exception, while a lone surrogate is
    // replaced by U+FFFD.
    EXPECT_THROW(AM_STD::utf8ToWide("\xC3"), utf8::exception);
    EXPECT_EQ(AM_STD::wideToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(Utf8, PlatformWideTextsRoundTripAndBrokenInputBecomesReplacements)
{
    const std::wstring wide = AM_STD::utf8ToWString("A\xC3\xA9\xF0\x9F\x8E\xB9");
    EXPECT_EQ(wide, (std::wstring{L'A', wchar_t(0xE9), wchar_t(0x1F3B9)})) << "one unit per code point";
    EXPECT_EQ(AM_STD::wideToUtf8(wide), "A\xC3\xA9\xF0\x9F\x8E\xB9");
    // In contrast to utf8ToWide, this conversion does not raise an exception on malformed input.
    EXPECT_EQ(AM_STD::utf8ToWString("a\xC3"), (std::wstring{L'a', wchar_t(0xFFFD)})) << "a cut sequence";
    EXPECT_EQ(AM_STD::utf8ToWString("\x80z"), (std::wstring{wchar_t(0xFFFD), L'z'})) << "a stray continuation byte";
    EXPECT_EQ(AM_STD::wideToUtf8(std::wstring{wchar_t(0xD800), wchar_t(0x110000), L'x'}), "\xEF\xBF\xBD\xEF\xBF\xBDx");
    EXPECT_EQ(AM_STD::utf8ToWString(""), L"");
}

TEST(Utf8, LegacyEncodings)
{
    struct Case
    {
        const char* in;
        int encoding;
        const char* out;
    } cases[] = {
        {"\x80", 1, "\xC3\x84"},     {"\x80", 2, "\xE2\x82\xAC"}, {"a\xDB", 1, "a\xE2\x82\xAC"},
        {"\xF0", 1, "\xEF\xA3\xBF"}, {"\xFF", 1, "\xCB\x87"},     {"\x81\x8F\x90\x9D", 2, "    "},
        {"\xE9", 2, "\xC3\xA9"},     {"\x9F", 2, "\xC5\xB8"},     {"\x80z", 3, "\x80z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_STD::toUtf8(c.in, c.encoding), c.out) << c.in << " in " << c.encoding;
    // Kept out of the table because the result is a single zero byte, which a comparison with a C
    // string would take for an empty text.
    EXPECT_EQ(AM_STD::toUtf8("\x8D", 2), std::string(1, '\0'));
}

TEST(Search, SubstringAndAbbreviation)
{
    // The text to find comes first. The result is its index, or -1 if it is absent, longer than
    // the text or empty.
    EXPECT_EQ(AM_STD::findSubstring("Bank:", "xBank:y"), 1);
    EXPECT_EQ(AM_STD::findSubstring("", "xBank:y"), -1);
    EXPECT_EQ(AM_STD::findSubstring("abc", "ab"), -1);
    EXPECT_EQ(AM_STD::findSubstring("y", "xBank:y"), 6);
    // In these cases the result is the index of the last letter matched, ignoring case: c at 7, o
    // at 10. A match at index 0 gives 1, because 0 means no match.
    EXPECT_EQ(AM_STD::abbreviationMatch("Filter Cutoff", "fc"), 7);
    EXPECT_EQ(AM_STD::abbreviationMatch("Filter Cutoff", "xc"), 0);
    EXPECT_EQ(AM_STD::abbreviationMatch("Filter Cutoff", "F"), 1);
    EXPECT_EQ(AM_STD::abbreviationMatch("Filter Cutoff", "fcz"), 0);
    EXPECT_EQ(AM_STD::abbreviationMatch("Filter Cutoff", "FCO"), 10);
}

TEST(Split, PiecesTrimAndRegex)
{
    using V = std::vector<std::string>;
    // Empty pieces are dropped. A separator behind a backslash does not divide, and the backslash
    // stays in the piece. Two backslashes cancel out, so the comma after them divides again.
    EXPECT_EQ(AM_STD::split("a,,b\\,c", ','), (V{"a", "b\\,c"}));
    EXPECT_EQ(AM_STD::split("a\\\\,b", ','), (V{"a\\\\", "b"}));
    EXPECT_EQ(AM_STD::split(",x,", ','), (V{"x"}));
    // Trimming can empty a piece, as with the lone blank here. The flag true removes such pieces
    // and false keeps them.
    EXPECT_EQ(AM_STD::trimAll(AM_STD::split(" Bass , \tLead\r\n, ,Pad", ','), true),
              (V{"Bass", "Lead", "Pad"}));
    EXPECT_EQ(AM_STD::trimAll({" a ", " \t"}, false), (V{"a", ""}));
    EXPECT_EQ(AM_STD::splitRegex("one\r\ntwo\n\nthree", "[\n\r]+"), (V{"one", "two", "three"}));
    EXPECT_EQ(AM_STD::splitRegex("lib.table", "[.]"), (V{"lib", "table"}));
    // Unlike split, an empty piece in the middle is kept, while the one after the last separator
    // is not.
    EXPECT_EQ(AM_STD::splitRegex("a::b:", "[:]"), (V{"a", "", "b"}));
    EXPECT_EQ(AM_STD::splitRegex("plain", "[:]"), (V{"plain"}));
    EXPECT_EQ(AM_STD::splitRegex("", "[:]"), V{});
}

TEST(Paths, RemoveExtension)
{
    struct Case
    {
        const char* path;
        const char* list;
        const char* out;
    } cases[] = {
        {"preset.NKSF", "nksf", "preset.NKSF"},
        {"preset.nksf", "nksf", "preset"},
        {"preset.fxb", "fxp,fxb", "preset"},
        {"a.nksfx", "kpz,aupreset,vstpreset,fxp,fxb,nksf,nksfx", "a"},
        {"a.fxp.kpz", "vstpreset,fxp,fxb,kpz", "a.fxp"},
        {"kpz", "kpz", "kpz"},
    };
    for (const auto& c : cases)
    {
        std::string path = c.path;
        AM_STD::removeExtension(path, c.list);
        EXPECT_EQ(path, c.out) << c.path << " / " << c.list;
    }
}

TEST(Display, ShortenMiddle)
{
    struct Case
    {
        const char* source;
        int length;
        const char* out;
        int result;
    } cases[] = {
        {"abcdefghijkl", 9, "abcd...kl", 9},
        {"abcdefghijkl", 8, "abcd...l", 8},
        {"abcdefghijkl", 5, "abcde", 5},
        {"abcdefghijkl", 12, "abcdefghijkl", 12},
        {"abc", 9, "abc", 3},
        {"abcdefghijkl", 7, "abcdefg", 7},
    };
    for (const auto& c : cases)
    {
        char target[32];
        std::memset(target, '#', sizeof target);
        EXPECT_EQ(AM_STD::shortenMiddle(target, c.source, c.length), c.result);
        EXPECT_STREQ(target, c.out);
        EXPECT_EQ(target[std::strlen(c.out) + 1], '#') << "wrote past length + 1";
    }
    char untouched[2] = {'#', '#'};
    // With length 0 not even the terminating zero is written.
    EXPECT_EQ(AM_STD::shortenMiddle(untouched, "abc", 0), 0);
    EXPECT_EQ(untouched[0], '#');
}

TEST(WideString, AppendDescribeAndConvert)
{
    AM_String s("Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(s.view(), u"Gr\u00FC\u00DF");
    // The count is an upper limit and copying stops at the zero, which is why 20 may exceed the
    // length of the literal.
    s.append(u" Gott\0ignored", 20);
    EXPECT_EQ(s.view(), u"Gr\u00FC\u00DF Gott");
    s.append(u"xyz", 2);
    EXPECT_EQ(s.toAnsi(), "Gr\xC3\xBC\xC3\x9F Gottxy");
    EXPECT_STREQ(s.describe(), "AM_String:Gr\xC3\xBC\xC3\x9F Gottxy");

    AM_String empty;
    // A string without text has a null pointer, not a pointer to an empty text, so callers must
    // check before reading.
    EXPECT_EQ(empty.c_str(), nullptr);
    empty.append(u"ab", 5);
    EXPECT_EQ(empty.view(), u"ab");
    AM_String copy = empty;
    // The copy has its own text, so appending to it leaves the source alone.
    copy.append(u"c", 1);
    EXPECT_EQ(empty.view(), u"ab");
    EXPECT_EQ(copy.view(), u"abc");

    // The description field holds 31 bytes and never ends in half a character.
    AM_String longText((std::string(30, 'a') + "\xC3\xA9z").c_str());
    // The two-byte character would need bytes 31 and 32, so it is left out and 30 letters remain.
    EXPECT_STREQ(longText.describe(), ("AM_String:" + std::string(30, 'a')).c_str());
    // The literal is divided so that b is not read as a further digit of the hex escape.
    AM_String malformed("a\xFF"
                        "b");
    EXPECT_EQ(malformed.view(), u"a\uFFFDb");
}

// Typed characters become their UTF-8 bytes; a lone surrogate or a value past the last code
// point gives nothing, so no malformed text ever reaches a field.
TEST(Utf8Characters, EncodeStepAndCount)
{
    const struct
    {
        std::uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, ""},
        {0xDFFF, ""},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x110000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_STD::encodeUtf8Char(c.codePoint), c.bytes) << std::hex << c.codePoint;

    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a, e acute, euro, a face
    // Byte offsets where the characters begin, with the end of the text last. The lengths 1, 2, 3
    // and 4 lead to 1, 3, 6 and 10.
    const std::size_t starts[] = {0, 1, 3, 6, 10};
    for (std::size_t i = 0; i + 1 < std::size(starts); ++i)
    {
        EXPECT_EQ(AM_STD::nextUtf8Character(text, starts[i]), starts[i + 1]);
        EXPECT_EQ(AM_STD::previousUtf8Character(text, starts[i + 1]), starts[i]);
    }
    // At either end of the text a step stays where it is, so a cursor cannot leave the text.
    EXPECT_EQ(AM_STD::previousUtf8Character(text, 0), 0u);
    EXPECT_EQ(AM_STD::nextUtf8Character(text, text.size()), text.size());
    EXPECT_EQ(AM_STD::previousUtf8Character(text, 99), 6u) << "an offset past the end steps back from the end";
    EXPECT_EQ(AM_STD::utf8CharacterCount(text), 4u);
}
