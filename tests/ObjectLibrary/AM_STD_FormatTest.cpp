/*
 * Pins down the text that the AM_STD writer produces for its percent forms and the values that its
 * scanner reads back, including cases that differ from the C library. The writer tests print into
 * a local buffer and compare the text, often together with the returned length. The ArgList tests
 * drive the collection and retrieval of arguments directly. The scanner tests check the returned
 * count as well as the targets, because a conversion can be counted without storing anything.
 * Tests that expect log messages hold a capture object, which redirects the log's global state
 * until it goes out of scope.
 */
#include "ObjectLibrary/AM_STD_Format.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_String.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// List of the capture object now alive, or null. The sink is a plain function with no object of
// its own, so it finds its list here.
std::vector<std::string>* gPieces = nullptr;
void collectPiece(const char* piece)
{
    if (gPieces) gPieces->push_back(piece);
}

// Routes the debug log into a list for the lifetime of the object.
struct LogCapture
{
    std::vector<std::string> pieces;
    // The list is published before the sink is installed, so the sink has somewhere to write from
    // its first call. Capture objects must not overlap: a second one would take over gPieces, and
    // its destructor would leave the first without a list.
    LogCapture()
    {
        gPieces = &pieces;
        AM_STD::LogTesting::reset("");
        AM_STD::LogTesting::setDebuggerSink(&collectPiece);
    }
    // Runs before pieces is destroyed, so neither the sink nor gPieces is left referring to a dead
    // list.
    ~LogCapture()
    {
        AM_STD::LogTesting::setDebuggerSink(nullptr);
        AM_STD::LogTesting::resetToUserDesktop();
        gPieces = nullptr;
    }
};

// Also checks that sprint returns the length without the terminating zero. A mismatch is recorded
// but does not stop the test, so the text is still returned for comparison.
std::string fmtDouble(const char* format, double v)
{
    char buf[64];
    const int n = AM_STD::sprint(buf, format, v);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << format;
    return buf;
}

std::string fmtInt(const char* format, int v)
{
    char buf[64];
    const int n = AM_STD::sprint(buf, format, v);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << format;
    return buf;
}

struct DoubleCase
{
    const char* format;
    double value;
    const char* expected;
};

TEST(AM_STD_Format, RealsRoundHalfToEvenOnTheLastDecimal)
{
    // Plain %f gives two decimals, and so does %.f. Exact halves go to the even digit: 0.25
    // becomes 0.2, 0.75 becomes 0.8. With no decimals the fraction is cut, so 2.7 gives 2. A carry
    // reaches the integer part, as in 9.999 to 10.00. The value 2147483647 still prints as digits,
    // while 3000000000 gives a word. Negative zero loses its sign.
    const DoubleCase cases[] = {
        {"%f", 3.14159, "3.14"},
        {"%.1f", 0.25, "0.2"},
        {"%.1f", 0.75, "0.8"},
        {"%.2f", 0.125, "0.12"},
        {"%.2f", 9.999, "10.00"},
        {"%.2f", 99.999, "100.00"},
        {"%.0f", 2.7, "2"},
        {"%.0f", -2.7, "-2"},
        {"%f", 3000000000.0, "beyond"},
        {"%f", -3000000000.0, "-beyond"},
        {"%f", 2147483647.0, "2147483647.00"},
        {"%f", -0.0, "0.00"},
        {"%f", 0.004, "0.00"},
        {"%f", -1.5, "-1.50"},
        {"%.9f", 0.123456789, "0.123456789"},
        {"%.3f", 1.0005, "1.000"},
        {"%.+3f", 2.5, "2.500"},
        {"%.f", 1.5, "1.50"},
        {"x=%.1f;", 12.34, "x=12.3;"},
    };
    for (const DoubleCase& c : cases)
        EXPECT_EQ(fmtDouble(c.format, c.value), c.expected) << c.format << " of " << c.value;
}

struct IntCase
{
    const char* format;
    int value;
    const char* expected;
};

TEST(AM_STD_Format, IntegersHexCharactersAndNoteNames)
{
    // INT_MIN is listed because its magnitude does not fit an int. For %M the octave is the value
    // divided by 12 and the remainder picks the note: 127 is 10 * 12 + 7, hence G10. A negative
    // note gives N/A, or n/a with the small letter.
    const IntCase cases[] = {
        {"%d", -5, "-5"},
        {"%d", 0, "0"},
        {"%d", INT_MIN, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%X", 255, "FF"},
        {"%x", 255, "ff"},
        {"%x", 0, "0"},
        {"%X", static_cast<int>(0xDEADBEEF), "DEADBEEF"},
        {"%c", 'A', "A"},
        {"%M", 60, "C5"},
        {"%M", 61, "C#5"},
        {"%M", 0, "C0"},
        {"%M", 127, "G10"},
        {"%M", -3, "N/A-1"},
        {"%m", -3, "n/a-1"},
        {"[%d]", 42, "[42]"},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(fmtInt(c.format, c.value), c.expected) << c.format << " of " << c.value;
}

TEST(AM_STD_Format, PercentFormsAndUnknownLetters)
{
    char buf[64];
    EXPECT_EQ(AM_STD::sprint(buf, "100%%"), 4);
    EXPECT_STREQ(buf, "100%");
    // An unknown letter is printed without its percent sign, and a percent sign at the very end is
    // dropped.
    AM_STD::sprint(buf, "%z");
    EXPECT_STREQ(buf, "z");
    AM_STD::sprint(buf, "abc%");
    EXPECT_STREQ(buf, "abc");
}

TEST(AM_STD_Format, MismatchedPrecisionLogsAndTakesNoArgument)
{
    char buf[64];
    const TestLogCapture log;
    testing::internal::CaptureStdout();
    AM_STD::sprint(buf, "%.3d");
    EXPECT_STREQ(buf, "d");
    EXPECT_EQ(log.countEqual("format mismatch error"), 1);

    // The argument meant for the broken form goes to the next conversion.
    AM_STD::sprint(buf, "%.3d%d|%.-2f%d", 9, 5);
    // Both broken forms print just their letter, so 9 and 5 land in the two plain %d. They add two
    // log entries to the one from the first call, which makes three.
    EXPECT_STREQ(buf, "d9|f5");
    EXPECT_EQ(log.countEqual("format mismatch error"), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
}

TEST(AM_STD_Format, MixedArgumentsStayInStep)
{
    char buf[128];
    // A type read with the wrong size would shift the arguments after it, so the conversions are
    // interleaved. The null string prints as NULL, and 7.25 is an exact half that goes to the even
    // 7.2.
    const int n = AM_STD::sprint(buf, "%s=%f %d%% [%s] %X %.1f", "gain", 0.5, 3, nullptr, 0xAB, 7.25);
    EXPECT_STREQ(buf, "gain=0.50 3% [NULL] AB 7.2");
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));

    const float v[4] = {1, 2, 3, 4};
    AM_STD::formatTo(buf, "%v%d", v, 5); // %v is the log's; the writer skips its argument
    EXPECT_STREQ(buf, "5");
}

TEST(AM_STD_Format, WideStringsAreWrittenInTheNarrowEncoding)
{
    char buf[64];
    const AM_String word(u"Gr\u00FC\u00DFe");
    const AM_String none;
    AM_STD::sprint(buf, "<%S|%S>", &word, &none);
    // The literal is split because a hex escape takes in all hex digits that follow, and the e
    // would become part of \x9F.
    EXPECT_STREQ(buf, "<Gr\xC3\xBC\xC3\x9F"
                      "e|>");

    const AM_String huge(std::u16string(10001, u'a'));
    // A text of 10001 units is left out altogether rather than cut, so just the full stop is
    // written to the 64-byte buffer.
    EXPECT_EQ(AM_STD::sprint(buf, "%S.", &huge), 1);
    EXPECT_STREQ(buf, ".");
}

TEST(AM_STD_Format, NullTargetOrFormatLogsAndReturnsZero)
{
    LogCapture log;
    char buf[8] = "keep";
    // All three calls return before touching memory, and formatTo reports under the same sprintv
    // name as sprint.
    EXPECT_EQ(AM_STD::sprint(nullptr, "%d", 1), 0);
    EXPECT_EQ(AM_STD::sprint(buf, nullptr), 0);
    EXPECT_EQ(AM_STD::formatTo(nullptr, "x"), 0);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(log.pieces,
              (std::vector<std::string>{"AM_STD::sprintv target NULL\n", "AM_STD::sprintv format NULL\n",
                                        "AM_STD::sprintv target NULL\n"}));
}

TEST(AM_STD_Format, MissingArgumentsRaise)
{
    char buf[32];
    struct
    {
        const char* format;
        const char* message;
    } cases[] = {{"%d", "Error in getNextInt"},
                 {"%f", "Error in getNextDouble"},
                 {"%.3f", "Error in getNextDouble"},
                 {"%s", "Error in getNextPtr"}};
    for (const auto& c : cases)
    {
        // An empty list makes the first conversion fail. The message names the getter that ran
        // dry, which also shows that %f and %.3f fetch their value the same way.
        AM_STD::ArgList empty;
        try
        {
            AM_STD::sprintv(buf, c.format, empty);
            ADD_FAILURE() << c.format << " did not raise";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.format;
        }
    }
}

// Passing true to collect selects pointer mode, where a conversion takes a pointer whatever its
// letter, as scanning needs. The list is returned by value after va_end, when the variable
// arguments can no longer be read.
AM_STD::ArgList collectPointers(const char* format, ...)
{
    AM_STD::ArgList args;
    va_list ap;
    va_start(ap, format);
    args.collect(format, ap, true);
    va_end(ap);
    return args;
}

TEST(AM_STD_Format, PointerModeCollectsOnePointerPerConversion)
{
    int i = 0;
    float f = 0;
    char s[4];
    // %% and unknown letters take nothing, a broken precision form neither.
    AM_STD::ArgList args = collectPointers("%d %f %%d %z %.3d %s %.2f %M", &i, &f, s, &f, &i);
    // The five that count are %d, %f, %s, %.2f and %M. The d after %% is plain text.
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args.getNextPtr(), &i);
    EXPECT_EQ(args.getNextPtr(), &f);
    EXPECT_EQ(args.getNextPtr(), s);
    EXPECT_EQ(args.getNextPtr(), &f);
    EXPECT_EQ(args.getNextPtr(), &i);
    EXPECT_THROW(args.getNextPtr(), std::runtime_error);
}

TEST(AM_STD_Format, NumberRenderers)
{
    char buf[32];
    // The third argument is the least number of digits and the minus sign is not part of it, so -7
    // takes four characters. The results are read by length, so the checks do not depend on a
    // terminating zero.
    EXPECT_EQ(AM_STD::ItoA(buf, 7, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "007");
    EXPECT_EQ(AM_STD::ItoA(buf, -7, 3), 4);
    EXPECT_EQ(std::string(buf, 4), "-007");
    EXPECT_EQ(AM_STD::UtoA(buf, 4000000000u), 10);
    EXPECT_EQ(std::string(buf, 10), "4000000000");
    // Precisions beyond the renderer's range are capped rather than overrunning it.
    const int n = AM_STD::DtoA(buf, 1.0 / 3.0, 40);
    // The 2 stands for the leading "0." before the capped decimals.
    EXPECT_EQ(n, 2 + AM_STD::kMaxDecimals);
}

// --- Scanner ---

TEST(AM_STD_Scan, NumbersSignsAndSeparators)
{
    int a = 77, b = 77;
    // Targets start at values that the input cannot produce, so a target left alone can be told
    // from one that was written.
    EXPECT_EQ(AM_STD::SScanf("12 -3", "%d %d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -3);

    a = 77;
    EXPECT_EQ(AM_STD::SScanf("abc", "%d", &a), 1); // counted, nothing stored
    EXPECT_EQ(a, 77);
    EXPECT_EQ(AM_STD::SScanf("", "%d", &a), 0);
    // Several signs in a row are accepted, and here the minus decides.
    EXPECT_EQ(AM_STD::SScanf("+-7", "%d", &a), 1);
    EXPECT_EQ(a, -7);

    std::uint32_t u = 0, x = 0;
    EXPECT_EQ(AM_STD::SScanf("4294967295 fF", "%u %X", &u, &x), 2);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(x, 0xFFu);

    float f = 9;
    // A comma works as the decimal separator.
    EXPECT_EQ(AM_STD::SScanf("0,5", "%f", &f), 1);
    EXPECT_FLOAT_EQ(f, 0.5f);
    f = 9;
    EXPECT_EQ(AM_STD::SScanf("abc", "%f", &f), 1); // %f stores 0 for unreadable text
    EXPECT_EQ(f, 0.0f);

    char c1 = 0, c2 = 0;
    // The blank between the letters is passed over even though the format has none.
    EXPECT_EQ(AM_STD::SScanf("a b", "%c%c", &c1, &c2), 2);
    EXPECT_EQ(c1, 'a');
    EXPECT_EQ(c2, 'b');
}

TEST(AM_STD_Scan, LiteralCharactersAreSkippedWithoutComparing)
{
    int v = 0;
    EXPECT_EQ(AM_STD::SScanf("y=5", "x=%d", &v), 1);
    EXPECT_EQ(v, 5);

    char a[8], b[8];
    EXPECT_EQ(AM_STD::SScanf("ab:cd", "%s:%s", a, b), 2);
    EXPECT_STREQ(a, "ab");
    EXPECT_STREQ(b, "cd");

    // A MIDI-assignment line: texts end at the format character after them.
    int channel = 0, controller = 0, page = 0;
    char param[32], mode[32], type[16], pageOnly[16];
    // The first %s is followed by a comma in the format, so the colon inside VCF:Cutoff belongs to
    // the text. The last one ends at the blank.
    EXPECT_EQ(AM_STD::SScanf("1:7=VCF:Cutoff, Absolute, 2, CC, no ", "%d:%d=%s, %s, %d, %s, %s ", &channel,
                             &controller, param, mode, &page, type, pageOnly),
              7);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(controller, 7);
    EXPECT_STREQ(param, "VCF:Cutoff");
    EXPECT_STREQ(mode, "Absolute");
    EXPECT_EQ(page, 2);
    EXPECT_STREQ(type, "CC");
    EXPECT_STREQ(pageOnly, "no");
}

TEST(AM_STD_Scan, TextTargetsAreNeverOverrun)
{
    LogCapture log;
    char small[4];
    char rest[8];
    // The size of the array limits the text: small holds three characters and the terminating
    // zero.
    EXPECT_EQ(AM_STD::SScanf("abcdefg:xy", "%s:%s", small, rest), 2);
    EXPECT_STREQ(small, "abc");
    EXPECT_STREQ(rest, "xy"); // the cut field's remainder is skipped, not read as the next one

    char buffer[16];
    std::memset(buffer, 'Z', sizeof buffer);
    // ScanText carries the size for a target known just by pointer. Size 3 includes the
    // terminating zero, so buffer[3] must keep its Z.
    EXPECT_EQ(AM_STD::SScanf("abcdef", "%s", AM_STD::ScanText{buffer, 3}), 1);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(buffer[3], 'Z');

    // A single char cannot take an integer; it is left alone.
    char one = 'q';
    EXPECT_EQ(AM_STD::SScanf("123", "%d", &one), 1);
    EXPECT_EQ(one, 'q');
    EXPECT_EQ(log.pieces.size(), 2u); // one warning per cut field
}

TEST(AM_STD_Scan, NullTargetsWideStringsAndMissingTargets)
{
    LogCapture log;
    int b = 0;
    // A null target does nothing at all: the blank then passes over the 5.
    EXPECT_EQ(AM_STD::SScanf("5 6", "%d %d", nullptr, &b), 1);
    EXPECT_EQ(b, 6);

    AM_String wide;
    char text[8];
    // %S passes over its text and uses up its target, but is not counted, so the result is 1 and
    // cd still reaches text.
    EXPECT_EQ(AM_STD::SScanf("ab:cd", "%S:%s", &wide, text), 1);
    EXPECT_STREQ(text, "cd");
    EXPECT_EQ(log.pieces, std::vector<std::string>{"percent-S not supported in SScanf!\n"});

    int a = 0;
    EXPECT_THROW(AM_STD::SScanf("1 2", "%d %d", &a), std::runtime_error);
}

struct ParseCase
{
    const char* text;
    float value;
    int consumed;
};

TEST(AM_STD_Scan, ParseDouble)
{
    // The last column is the number of characters read. In 5e3 the exponent is not taken and one
    // character is consumed, whereas 50e3 and -5e3 have two characters before the e and are read
    // in full. Unreadable text consumes nothing but still stores 0, which the starting value 99
    // makes visible.
    const ParseCase cases[] = {
        {"1.5e3", 1500.0f, 5},  {"-2,25", -2.25f, 5},
        {".5", 0.5f, 2},        {"1.000", 1.0f, 5},
        {"+-4", -4.0f, 3},      {"5e3", 5.0f, 1},
        {"50e3", 50000.0f, 4},  {"-5e3", -5000.0f, 4},
        {"1.0005", 1.0005f, 6}, {"3.25x", 3.25f, 4},
        {"abc", 0.0f, 0},       {"", 0.0f, 0},
        {"2.5E-1", 0.25f, 6},   {"0.000000000000000000000000125", 1.25e-25f, 29},
    };
    for (const ParseCase& c : cases)
    {
        float v = 99.0f;
        EXPECT_EQ(AM_STD::parseDouble(c.text, &v), c.consumed) << c.text;
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
    float v = 0;
    AM_STD::parseDouble("10e400", &v);
    EXPECT_TRUE(std::isinf(v));
}

TEST(AM_STD_Numbers, DiffersAndFastLog2)
{
    // The result says equal or not, without an order: a shorter text gives 1 just like a different
    // letter.
    EXPECT_EQ(AM_STD::differs("abc", "abc"), 0);
    EXPECT_EQ(AM_STD::differs("abc", "abd"), 1);
    EXPECT_EQ(AM_STD::differs("abc", "ab"), 1);
    EXPECT_EQ(AM_STD::differs("", ""), 0);

    // Zero and negative input, which have no real logarithm, give 0.
    EXPECT_EQ(fastLog2(0.0f), 0.0f);
    EXPECT_EQ(fastLog2(-1.0f), 0.0f);
    // Powers of two are exact up to the rounding of the single-precision thirds.
    EXPECT_NEAR(fastLog2(1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(fastLog2(2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(fastLog2(8.0f), 3.0f, 1e-6f);
    EXPECT_NEAR(fastLog2(0.5f), -1.0f, 1e-6f);
    EXPECT_NEAR(fastLog2(3.0f), 1.583f, 0.002f);
    float worst = 0;
    // Multiplying the step spreads the samples evenly over the octaves, about 70 to each, so small
    // arguments are tested as densely as large ones.
    for (float x = 0.001f; x < 5000.0f; x *= 1.01f)
        worst = std::max(worst, std::fabs(fastLog2(x) - std::log2(x)));
    EXPECT_LT(worst, 0.01f);
}
} // namespace
