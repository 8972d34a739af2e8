/*
 * Tests the command-line parser of the script language: registering commands, splitting a line
 * into arguments, converting values and reporting mistakes. The fixture registers a few commands
 * whose arguments write straight into its member variables. Each test then parses lines and reads
 * the result code, the command code, the error text, the log and those variables. Since one parser
 * and one log serve a whole test, the outcome of a line has to be checked before the next one is
 * parsed.
 */
#include "DovuvUzuzuzuFrame/os_CLP.h"

#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// The array parameter admits only literals of exactly four characters plus the terminator. The
// first character goes into the highest byte, so SEED becomes 0x53454544.
constexpr std::uint32_t fourCC(const char (&s)[5])
{
    return static_cast<std::uint32_t>(s[0]) << 24 | static_cast<std::uint32_t>(s[1]) << 16 |
           static_cast<std::uint32_t>(s[2]) << 8 | static_cast<std::uint32_t>(s[3]);
}

// A script gives the name, in any letter case, and the variable receives the number beside it. The
// count of 3 passed to addList has to match this table.
const os_CLP::ListChoice kBlends[] = {{"Replace", 0}, {"Add", 1}, {"Multiply", 2}};

// The interpreter's side: variables the arguments write into, and its commands.
class ScriptLine : public ::testing::Test
{
protected:
    // Registration reads the current value of each variable as its default. The member
    // initializers have already run when this body starts, so frames defaults to 256 and gain to
    // 1.
    ScriptLine()
    {
        parser.addCommand("Seed", fourCC("SEED")).addInt("Seed", &seed, true);
        parser.addCommand("NumFrames", fourCC("NUMF")).addInt("Frames", &frames, true);
        auto& wave = parser.addCommand("Wave", fourCC("WAVE"));
        wave.addString("Value", &value, true);
        wave.addList("Blend", kBlends, 3, &blend);
        wave.addFloat("Gain", &gain);
        // The extra pointer names a default variable: a line without Frame takes the value
        // currentFrame has at that moment, not the one it had at registration.
        wave.addInt("Frame", &frame, false, &currentFrame);
        auto& spectrum = parser.addCommand("Spectrum", fourCC("SPEC"));
        spectrum.addString("Value", &value, true);
        spectrum.addInt("Lowest", &lowest, false);
        auto& move = parser.addCommand("Move", fourCC("MOVE"));
        move.addInt("Start", &start, true);
        move.addInt("End", &end, true);
        move.addInt("To", &to, true);
        auto& text = parser.addCommand("Text", fourCC("TEXT"));
        text.addInt("N", &n, false);
        text.addString("Label", &label, false);
    }

    std::int32_t parse(const std::string& line)
    {
        // Cleared before every line, so that an unknown command is seen to leave the code at 0.
        code = 0;
        return parser.parseLine(line.c_str(), code, error);
    }

    std::int32_t seed = 0, frames = 256, blend = 0, frame = 0, currentFrame = 7, lowest = 1, start = 0,
                 end = 0, to = 0, n = 0;
    float gain = 1.0f;
    const char* value = nullptr;
    const char* label = nullptr;
    os_CLP::commandParser parser;
    std::uint32_t code = 0;
    char error[os_CLP::kErrorCapacity] = {};
    AM_FrameLogCapture log;
};

struct LineCase
{
    const char* line;
    std::int32_t result;
    std::uint32_t code;
    const char* error; // the start of the error text, or ""
};

TEST_F(ScriptLine, ResultCodesAndErrorTexts)
{
    // A value joined to the command by an equals sign, or quoted after it, counts as the argument
    // 'value'. That is why Seed=abc is reported under that name, though the argument was
    // registered as Seed. A bare word such as 42 is a name without a value and gives nothing. A
    // missing required argument is told by the result code, and an integer may consist of a lone
    // minus.
    const LineCase cases[] = {
        {"Seed 42", os_CLP::kNothingGiven, fourCC("SEED"), ""},
        {"Seed", os_CLP::kNothingGiven, fourCC("SEED"), ""},
        {"Seed=42", os_CLP::kOk, fourCC("SEED"), ""},
        {"seed value=42", os_CLP::kOk, fourCC("SEED"), ""},
        {"Seed '42'", os_CLP::kOk, fourCC("SEED"), ""},
        {"Seed=abc", os_CLP::kUnknownArgument, fourCC("SEED"),
         "ERROR: Unidentified argument 'value' with value 'abc'"},
        {"NumFrames frames=8", os_CLP::kOk, fourCC("NUMF"), ""},
        {"Wave 'sin(2*pi*phase)'", os_CLP::kOk, fourCC("WAVE"), ""},
        {"WaveValue=x", os_CLP::kOk, fourCC("WAVE"), ""},
        {"Wave Value='a b' Blend=add", os_CLP::kOk, fourCC("WAVE"), ""},
        {"Wave Value=x Foo=1", os_CLP::kUnknownArgument, fourCC("WAVE"),
         "ERROR: Unidentified argument 'Foo' with value '1'"},
        {"Wave Value=x Blend=Divide", os_CLP::kBadValue, fourCC("WAVE"),
         "ERROR: Unidentified value 'Divide' for argument 'Blend'"},
        {"Wave Blend=add", os_CLP::kMissingArgument, fourCC("WAVE"), ""},
        {"Spectrum Value=x Lowest=abc", os_CLP::kBadValue, fourCC("SPEC"),
         "ERROR: Unidentified value 'abc' for argument 'Lowest'"},
        {"Spectrum Value=x Lowest=-", os_CLP::kOk, fourCC("SPEC"), ""},
        {"Wave Value=x Gain=loud", os_CLP::kBadValue, fourCC("WAVE"),
         "ERROR: Unidentified value 'loud' for argument 'Gain'"},
        {"Move Start=0 End=2", os_CLP::kMissingArgument, fourCC("MOVE"), ""},
        {"Move Start=0 End=2 To=5", os_CLP::kOk, fourCC("MOVE"), ""},
        {"Import file=x.wav", os_CLP::kUnknownCommand, 0, "ERROR: Unknown command: Import"},
        {"", os_CLP::kUnknownCommand, 0, "ERROR: Unknown command: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse(c.line), c.result);
        EXPECT_EQ(code, c.code);
        // Only as many characters as expected are compared, so an empty expectation says nothing
        // about the buffer.
        EXPECT_EQ(std::string(error).substr(0, std::string(c.error).size()), c.error);
        if (c.error[0] != '\0' && c.result != os_CLP::kUnknownCommand)
        {
            // The log collects over the whole table, so each error text may occur in one case
            // only. Unknown commands are left out because their log line has another wording and
            // quotes the entire input.
            EXPECT_EQ(log.count(c.error), 1) << "logged as well";
        }
    }
    EXPECT_EQ(log.count("unknown parser command: Import file=x.wav"), 1);
}

TEST_F(ScriptLine, ValuesLandInTheInterpretersVariables)
{
    // Each case carries its own check, which captures the fixture by reference and reads the
    // variables its line has just filled. Among the rules covered: only the first equals sign
    // splits name from value, the last of two equal names wins, and a backslash at the very end of
    // an unclosed quote is kept.
    struct
    {
        const char* line;
        std::function<void()> check;
    } cases[] = {
        {"Seed=42", [&] { EXPECT_EQ(seed, 42); }},
        {"Seed value=-7", [&] { EXPECT_EQ(seed, -7); }},
        {"NumFrames frames=8", [&] { EXPECT_EQ(frames, 8); }},
        {"Wave 'sin(2*pi*phase)'", [&] { EXPECT_STREQ(value, "sin(2*pi*phase)"); }},
        {"Wave Value='a b' Blend=add",
         [&]
         {
             EXPECT_STREQ(value, "a b");
             EXPECT_EQ(blend, 1);
         }},
        {"Wave value=x blend=ADD gain=0.5",
         [&]
         {
             EXPECT_EQ(blend, 1);
             EXPECT_EQ(gain, 0.5f);
         }},
        {"Wave Value=x",
         [&]
         {
             EXPECT_EQ(blend, 0) << "the default comes back on every line";
             EXPECT_EQ(gain, 1.0f);
             EXPECT_EQ(frame, 7) << "from the default variable";
         }},
        {"Wave Value='it\\'s'", [&] { EXPECT_STREQ(value, "it's"); }},
        {"Wave Value=\"a\\tb\\n\"", [&] { EXPECT_STREQ(value, "a\tb\n"); }},
        {"Wave Value='x\\", [&] { EXPECT_STREQ(value, "x\\"); }},
        {"Wave Value=a=b", [&] { EXPECT_STREQ(value, "a=b"); }},
        {"Wave Value=1 Value=2", [&] { EXPECT_STREQ(value, "2"); }},
        {"Move Start=1 End=2 To=3",
         [&]
         {
             EXPECT_EQ(start, 1);
             EXPECT_EQ(end, 2);
             EXPECT_EQ(to, 3);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse(c.line), os_CLP::kOk) << error;
        // This has to follow its own parse directly, because the next line resets every argument
        // to its default.
        c.check();
    }
}

TEST_F(ScriptLine, DefaultsAreCapturedAtRegistrationAndTheDefaultVariableAtEveryLine)
{
    ASSERT_EQ(parse("Wave Value=x Frame=3"), os_CLP::kOk);
    EXPECT_EQ(frame, 3);
    // Changed after registration and between two lines, which only a default read at parse time
    // can notice.
    currentFrame = 12;
    ASSERT_EQ(parse("Wave Value=x"), os_CLP::kOk);
    EXPECT_EQ(frame, 12);

    // An optional text that a line leaves out is absent, whatever the line before gave.
    ASSERT_EQ(parse("Text Label=first N=1"), os_CLP::kOk);
    EXPECT_STREQ(label, "first");
    ASSERT_EQ(parse("Text N=2"), os_CLP::kOk);
    EXPECT_EQ(label, nullptr);
}

TEST_F(ScriptLine, OnlyTheFirstTwentyTokensCount)
{
    std::string line = "Text";
    // Each repeat of N overwrites the one before, so the final value tells how many tokens were
    // read: 20 of the 25.
    for (int i = 1; i <= 25; ++i)
        line += " N=" + std::to_string(i);
    ASSERT_EQ(parse(line), os_CLP::kOk);
    EXPECT_EQ(n, 20);

    // Names without values take no slot of their own in the count.
    ASSERT_EQ(parse("Text stray N=4"), os_CLP::kUnknownArgument);
    EXPECT_EQ(log.count("ERROR: Unidentified argument 'stray' with value ''"), 1);
}

TEST_F(ScriptLine, LongTokensAndMessagesAreCut)
{
    const std::string longValue(3000, 'v');
    ASSERT_EQ(parse("Wave Value=" + longValue), os_CLP::kOk);
    // A single token keeps at most 1023 characters and the rest is dropped without an error.
    EXPECT_EQ(std::string(value), std::string(1023, 'v'));
    ASSERT_EQ(parse("Wave Value=x Blend=" + longValue), os_CLP::kBadValue);
    // The whole message is limited to 1023 characters, its fixed wording included, so even less of
    // the value appears in it.
    EXPECT_EQ(std::string(error).size(), 1023u);
    EXPECT_EQ(std::string(error).rfind("ERROR: Unidentified value 'vvv", 0), 0u);
    ASSERT_EQ(parse(std::string(500, 'Z') + " x"), os_CLP::kUnknownCommand);
    // Command names are cut much earlier, to 99 characters, and the word after the name is not
    // part of the message.
    EXPECT_EQ(std::string(error), "ERROR: Unknown command: " + std::string(99, 'Z'));
}

TEST_F(ScriptLine, UsageListsEveryArgument)
{
    // A separate parser with local variables keeps the printed defaults independent of the
    // fixture's commands.
    os_CLP::commandParser usage;
    std::int32_t count = 4;
    float level = 0.5f;
    std::int32_t mode = 2;
    const char* text = nullptr;
    auto& cmd = usage.addCommand("Demo", fourCC("DEMO"));
    cmd.addInt("Count", &count, true);
    cmd.addFloat("Level", &level);
    cmd.addString("Name", &text, false);
    cmd.addList("Blend", kBlends, 3, &mode);
    // The captured lines are shared and static, so they are emptied right before printing to leave
    // the usage text alone in them.
    TestLogCapture::lines().clear();
    cmd.printUsage();
    // The comparison is exact, down to the space after each choice that is not the default. Floats
    // print with two decimals, strings show no default, and Multiply is marked because mode held 2
    // at registration.
    const std::vector<std::string> expected = {
        "",
        "---------------------------------------------------",
        "> Demo",
        "",
        "\tint Count [required, default=4]",
        "\tfloat Level [optional, default=0.50]",
        "\tstring Name [optional]",
        "\tlist Blend [optional]",
        "\t\tReplace ",
        "\t\tAdd ",
        "\t\tMultiply (default)",
    };
    EXPECT_EQ(TestLogCapture::lines(), expected);
}

TEST(ScriptLineNames, EqualsIgnoreCaseFoldsOnlyAsciiLettersAndNeedsTheSameLength)
{
    EXPECT_TRUE(os_CLP::equalsIgnoreCase("Blend", "bLEND"));
    // A shorter name must not match as a prefix, whichever side it stands on.
    EXPECT_FALSE(os_CLP::equalsIgnoreCase("Blend", "Blends"));
    EXPECT_FALSE(os_CLP::equalsIgnoreCase("Blen", "Blend"));
    // Letters fold, but the underscore and the hyphen remain different characters.
    EXPECT_FALSE(os_CLP::equalsIgnoreCase("a_b", "A-B"));
    EXPECT_TRUE(os_CLP::equalsIgnoreCase("", ""));
}
} // namespace
