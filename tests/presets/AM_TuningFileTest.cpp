/*
 * Checks that tuning text in cents becomes a table of semitone pitches, where a note the text
 * leaves out keeps its equal-tempered pitch. A parameterised test compares each case with a table
 * computed from its listed changes and counts the logged messages; the plain tests cover overlong
 * lines, the pitch limit and the power-of-two helper.
 */
#include "presets/lists/AM_TuningFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace
{
using AM_TuningFile::Table;

struct NoteChange
{
    std::size_t note;
    float semitones;
};

struct TuningCase
{
    const char* name;
    // A std::string rather than a C string, so that a case can hold a NUL inside its text;
    // TextEndsAtANul passes its length, 35, for that reason.
    std::string text;
    std::vector<NoteChange> changed; // every other note keeps its equal-tempered pitch
    int badLines = 0;    // values that did not scan
    int notFinite = 0;   // values that scanned to infinity
};

class TuningFileReader : public ::testing::TestWithParam<TuningCase>
{
};

TEST_P(TuningFileReader, ReadsTheNoteLinesOfBothSections)
{
    const auto& c = GetParam();
    TestLogCapture log;
    Table table;
    table.fill(-7.0f); // whatever was in it before is replaced by the default
    AM_TuningFile::readTuningTable(table, c.text);
    Table expected;
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<float>(i);
    for (const auto& change : c.changed)
        expected[change.note] = change.semitones;
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_FLOAT_EQ(table[i], expected[i]) << "note " << i;
    EXPECT_EQ(log.countContaining("bad line! found vars: 0"), c.badLines);
    EXPECT_EQ(log.countContaining("is not a finite number"), c.notFinite);
}

// Values are cents, so 6050 becomes 60.5 semitones. An [Exact Tuning] value holds against a later
// [Tuning] line: note 60 stays at 60.005 while note 62 is taken from the second section. The text
// "nan" does not scan and counts as a bad line, whereas 1000e999 scans to infinity and counts as
// not finite.
INSTANTIATE_TEST_SUITE_P(
    Lines, TuningFileReader,
    ::testing::Values(
        TuningCase{"EqualTemperamentRestated", "[Tuning]\nnote 69=6900\n", {}},
        TuningCase{"Cents", "[Tuning]\nnote 60=6050\n", {{60, 60.5f}}},
        TuningCase{"BlanksAroundEquals", "[Tuning]\r\n  \tnote 60 = 6050\r\nnote 61=\t6190\r\n",
                   {{60, 60.5f}, {61, 61.9f}}},
        TuningCase{"NotesOutsideTheKeyboard", "[Tuning]\nnote 128=100\nnote -1=100\n", {}},
        TuningCase{"ExactSectionWins", "[Exact Tuning]\nnote 60=6000.5\n[Tuning]\nnote 60=6000\nnote 62=6210\n",
                   {{60, 60.005f}, {62, 62.1f}}},
        TuningCase{"UnreadableValue", "[Tuning]\nnote 60=abc\n", {}, 1},
        TuningCase{"NotAFiniteNumber", "[Tuning]\nnote 60=nan\nnote 61=1000e999\nnote 62=-1000e999\n", {}, 1, 2},
        TuningCase{"LowerCaseHeader", "[tuning]\nnote 60=6050\n", {}},
        TuningCase{"CommentsAndLinesWithoutEquals", "[Tuning]\n; note 60=6050\nnote 61 6150\nnote 62=6250\n",
                   {{62, 62.5f}}},
        TuningCase{"NextSectionEndsTheNotes", "[Tuning]\nnote 60=6050\n[Scale Begin]\nnote 61=6150\n", {{60, 60.5f}}},
        TuningCase{"TextEndsInsideTheHeader", "note 60=6050\n[Tunin", {}},
        TuningCase{"TextEndsAtANul", std::string("[Tuning]\nnote 60=6050\n\0note 61=6150\n", 35), {{60, 60.5f}}},
        TuningCase{"LastLineWithoutLineEnd", "[Tuning]\nnote 60=6050", {{60, 60.5f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TuningFileReader, LongLinesAreCutToTheLineBuffer)
{
    // The value sits past the 511 characters a line keeps, so the line has none.
    const std::string text = "[Tuning]\nnote 60=" + std::string(600, ' ') + "6050\nnote 61=6150\n";
    Table table;
    AM_TuningFile::readTuningTable(table, text);
    EXPECT_FLOAT_EQ(table[60], 60.0f);
    // The rest of the cut line is skipped, not read as a line of its own, so the next note is
    // still found.
    EXPECT_FLOAT_EQ(table[61], 61.5f);
}

TEST(TuningFileReader, LimitsPitchesToWhatTheEngineTakes)
{
    Table table;
    AM_TuningFile::readTuningTable(table, "[Tuning]\nnote 1=20000\nnote 2=15000\nnote 3=-200\n");
    AM_TuningFile::limitPitches(table);
    // 20000 cents are 200 semitones, cut to 150; 15000 sits exactly on the limit, and -200 passes
    // unchanged as -2.
    EXPECT_FLOAT_EQ(table[1], 150.0f);
    EXPECT_FLOAT_EQ(table[2], 150.0f);
    EXPECT_FLOAT_EQ(table[3], -2.0f);
    EXPECT_FLOAT_EQ(table[127], 127.0f);
}

// Zero gives 1 and a power of two gives itself, up to 0x80000000, the largest one that 32 bits can
// hold.
TEST(TuningFileReader, NextPowerOfTwo)
{
    const std::uint32_t expected[] = {1, 1, 2, 4, 4, 8};
    for (std::uint32_t n = 0; n < 6; ++n)
        EXPECT_EQ(AM_TuningFile::nextPowerOfTwo(n), expected[n]) << n;
    EXPECT_EQ(AM_TuningFile::nextPowerOfTwo(1000), 1024u);
    EXPECT_EQ(AM_TuningFile::nextPowerOfTwo(0x80000000u), 0x80000000u);
}
} // namespace
