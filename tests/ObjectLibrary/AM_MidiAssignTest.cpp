/*
 * Exercises the MIDI assignment map in both directions, from text to memory and back, through
 * single lines, whole texts and files on disk, and also the removal of entries and the label
 * tables. Parameter names are resolved through a small in-memory provider, so the expected ids and
 * names are all fixed in this file. The tests also look at a shared log and a static write
 * counter. Because both outlive a single call, the log is emptied before a check that a message is
 * absent is repeated, and the counter is compared with a value taken just before the write.
 */
#include "ObjectLibrary/AM_MidiAssign.h"
#include "PreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace prefs_test;

namespace
{

// Two modules: "VCF" (number 0) with Cutoff and Resonance (also called "Reso"), and
// "ENV1" (number 3) with Attack.
class FakeProvider : public AM_MIDIAssign::Provider
{
public:
    std::int32_t getNumParameters() const override { return static_cast<std::int32_t>(params.size()); }
    std::optional<Parameter> getParameter(std::int32_t index) const override
    {
        // Matches on the id, not on the position in the vector. Ids 0 to 2 equal the positions
        // here, so counting from 0 up to getNumParameters() reaches each entry; keep the ids dense
        // when adding one.
        for (const Parameter& p : params)
            if (p.id == index) return p;
        return std::nullopt;
    }
    std::optional<Module> findModule(std::string_view shortName) const override
    {
        for (const Module& m : modules)
            if (m.shortName == shortName) return m;
        return std::nullopt;
    }
    std::optional<Module> getModule(std::int32_t number) const override
    {
        for (const Module& m : modules)
            if (m.number == number) return m;
        return std::nullopt;
    }

    // "OLD" can be found by name, but its number is -1 and no parameter below belongs to it.
    // ParseLineCases depends on this to have "OLD:Cutoff" refused even though the module name is
    // known.
    std::vector<Module> modules = {{0, "VCF", "Filter"}, {3, "ENV1", "Envelope 1"}, {-1, "OLD", "Retired"}};
    std::vector<Parameter> params = {
        {0, 0, {"Cutoff"}, "Cutoff Frequency"},
        {1, 0, {"Resonance", "Reso"}, "Resonance"},
        {2, 3, {"Attack"}, "Attack Time"},
    };
};

// Builds a binding without touching readMark, so that field has to be checked separately on
// entries that came from text.
AM_MIDIAssign::Assignment assignment(std::uint8_t channel, std::uint8_t controller, std::int32_t parameter,
                                     std::uint8_t mode, std::uint8_t page, std::uint8_t type, bool pageOnly)
{
    AM_MIDIAssign::Assignment a{};
    a.channel = channel;
    a.controller = controller;
    a.parameter = parameter;
    a.mode = mode;
    a.page = page;
    a.controllerType = type;
    a.pageOnly = pageOnly ? 1 : 0;
    return a;
}

// Leaves readMark out on purpose: parsing sets it, while bindings built by assignment() do not, so
// comparing it would make equal bindings differ.
bool sameBinding(const AM_MIDIAssign::Assignment& a, const AM_MIDIAssign::Assignment& b)
{
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.controllerType == b.controllerType &&
           a.pageOnly == b.pageOnly;
}

class MidiAssignTest : public SupportFolderTest
{
protected:
    std::filesystem::path path() const
    {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. An
        // absent path is reported as a failure and the test goes on with an empty one.
        const auto p = getMidiAssignPath("ostra", "SarvoPro", "Sarvo Pro");
        EXPECT_TRUE(p.has_value());
        return p.value_or(std::filesystem::path());
    }
    FakeProvider provider;
};

TEST_F(MidiAssignTest, WritesTheGoldenFileAndReadsItBack)
{
    // The third argument, the one with a space, ends up in the file name; the second does not
    // appear there.
    EXPECT_EQ(path(), gSupport / "com.ostra.Sarvo Pro.midiassign.txt");
    AM_MIDIAssign map;
    AM_MIDIAssign::Page& page = map.pages[0];
    std::strcpy(page.name, "Main");
    page.number = 1;
    page.targets[0] = 2;
    page.targets[1] = 3;
    map.pageCount = 1;
    map.assignments[0] = assignment(1, 74, 0, 1, 0, 2, false);
    map.assignments[1] = assignment(0, 12, -1, 3, 1, 1, true);
    map.assignmentCount = 2;

    const std::uint32_t before = AM_MIDIAssign::writeCounter();
    ASSERT_TRUE(AM_MIDIAssign::writeFile(path(), &map, provider));
    EXPECT_EQ(AM_MIDIAssign::writeCounter(), before + 1);
    // Compares bytes, so a change to the header, spacing or line ends of the written file also
    // needs a new fixture.
    EXPECT_EQ(readBytes(path()), fixture("midiassign/one-page.txt"));
    EXPECT_TRUE(logged("WRITING midiAssignFile"));

    AM_MIDIAssign back;
    ASSERT_TRUE(AM_MIDIAssign::readFile(path(), &back, provider));
    ASSERT_EQ(back.pageCount, 1);
    EXPECT_STREQ(back.pages[0].name, "Main");
    EXPECT_EQ(back.pages[0].number, 1);
    // Only two targets were set; the other two must come back as 0.
    EXPECT_EQ(std::vector<int>(back.pages[0].targets, back.pages[0].targets + 4),
              (std::vector<int>{2, 3, 0, 0}));
    ASSERT_EQ(back.assignmentCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(sameBinding(back.assignments[i], map.assignments[i])) << i;
        EXPECT_EQ(back.assignments[i].readMark[0], 1);
        EXPECT_EQ(back.assignments[i].readMark[1], 1);
    }
    // The header comment and the empty lines are skipped silently.
    EXPECT_FALSE(logged("was not able to parse"));
    EXPECT_TRUE(logged("result: Page id 1, Main, 2, 3, 0, 0 "));
}

TEST_F(MidiAssignTest, ParseLineCases)
{
    struct Case
    {
        const char* line;
        bool accepted;
        // Mode and type are indexes into the label tables, so "fineSelected" is 7 and
        // "Continuous14bit" is 3. For refused lines these columns are fillers and are not
        // compared.
        int channel, controller, parameter, mode, page, type, pageOnly;
        const char* message; // expected in the log, or null
    } cases[] = {
        {"1:74=VCF:Cutoff, normal, 0, Continuous7bit, No //Filter:Cutoff Frequency", true, 1, 74, 0, 1, 0, 2,
         0, nullptr},
        {"16:7=VCF:Reso, fineSelected, 4, Continuous14bit, Yes", true, 16, 7, 1, 7, 4, 3, 1, nullptr},
        {"2:1=ENV1:Attack, pageLeft, 0, Encoder64, No", true, 2, 1, 2, 0, 0, 1, 0, nullptr},
        {"2:1=ENV1:Attack, semitone, 0, Sideways, Yes", true, 2, 1, 2, 5, 0, 0, 1, nullptr},
        {"3:200=VCF:Cutoff, normal, 0, Encoder127, No", true, 3, 200 & 0xFF, -1, 1, 0, 0, 0, nullptr},
        {"0:12=none, integer, 1, Encoder64, yes //no parameter", true, 0, 12, -1, 2, 1, 1, 0, nullptr},
        {"0:12=\xC3\xA9:Cutoff, normal, 0, Encoder64, No", true, 0, 12, -1, 1, 0, 1, 0,
         "Param starts non-ascii"},
        {"1:74=LFO:Rate, normal, 0, Encoder127, No", false, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"1:74=VCF:Drive, normal, 0, Encoder127, No", false, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"1:74=OLD:Cutoff, normal, 0, Encoder127, No", false, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"   // a comment", false, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"   ", false, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"garbage", false, 0, 0, 0, 0, 0, 0, 0, "Error: was not able to parse line: 'garbage'"},
    };
    for (const Case& c : cases)
    {
        {
            // Messages from the previous case would otherwise satisfy or break the log checks
            // below. The inner scope releases the lock before parseLine runs.
            std::lock_guard lock(gLogMutex);
            gLog.clear();
        }
        AM_MIDIAssign::Assignment a{};
        EXPECT_EQ(AM_MIDIAssign::parseLine(c.line, &a, provider), c.accepted) << c.line;
        if (c.accepted)
        {
            EXPECT_TRUE(sameBinding(a, assignment(static_cast<std::uint8_t>(c.channel),
                                                  static_cast<std::uint8_t>(c.controller), c.parameter,
                                                  static_cast<std::uint8_t>(c.mode),
                                                  static_cast<std::uint8_t>(c.page),
                                                  static_cast<std::uint8_t>(c.type), c.pageOnly != 0)))
                << c.line << ": " << int(a.channel) << " " << int(a.controller) << " " << a.parameter << " "
                << int(a.mode) << " " << int(a.page) << " " << int(a.controllerType) << " "
                << int(a.pageOnly);
            EXPECT_EQ(a.readMark[0] + a.readMark[1], 2) << c.line;
        }
        if (c.message)
            EXPECT_TRUE(logged(c.message)) << c.line;
        else
            EXPECT_FALSE(logged("Error")) << c.line;
    }
}

TEST_F(MidiAssignTest, AssignmentsPastTheLimitAreDropped)
{
    std::string text;
    // Five lines more than the limit. Channels cycle through 1 to 16 and controllers through 0 to
    // 127, so an entry can be recognised by its position.
    for (int i = 0; i < AM_MIDIAssign::kMaxAssignments + 5; ++i)
        text +=
            std::to_string(i % 16 + 1) + ":" + std::to_string(i % 128) + "=none, normal, 0, Encoder127, No\n";
    AM_MIDIAssign map;
    ASSERT_TRUE(AM_MIDIAssign::setFromText(text.c_str(), &map, provider));
    // One slot fewer than the constant is usable: with 1024, the last entry kept is index 1022,
    // whose controller is 1022 % 128 = 126. The surplus is dropped, yet the call still succeeds.
    EXPECT_EQ(map.assignmentCount, AM_MIDIAssign::kMaxAssignments - 1);
    EXPECT_EQ(map.assignments[1022].controller, 1022 % 128);
    EXPECT_TRUE(logged("error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024"));
    // Exactly 1023 lines fit without a complaint.
    {
        std::lock_guard lock(gLogMutex);
        gLog.clear();
    }
    // Finds the offset just past the 1023rd newline. The text must hold at least that many lines,
    // or find() would return npos and the + 1 would wrap to 0.
    const std::size_t cut = [&]
    {
        std::size_t pos = 0;
        for (int i = 0; i < AM_MIDIAssign::kMaxAssignments - 1; ++i)
            pos = text.find('\n', pos) + 1;
        return pos;
    }();
    ASSERT_TRUE(AM_MIDIAssign::setFromText(text.substr(0, cut).c_str(), &map, provider));
    EXPECT_EQ(map.assignmentCount, AM_MIDIAssign::kMaxAssignments - 1);
    EXPECT_FALSE(logged("limited to 1024"));
}

TEST_F(MidiAssignTest, PagesAreReplacedOnlyByTextWithPageLines)
{
    AM_MIDIAssign map;
    ASSERT_TRUE(
        AM_MIDIAssign::setFromText("Page1:A, 0, 2, 0, 0\nPage2:B, 1, 0, 0, 0\nPagebad\n", &map, provider));
    EXPECT_EQ(map.pageCount, 2);
    EXPECT_TRUE(logged("PAGE!"));
    EXPECT_TRUE(logged("2 results")); // the number, then the rest of the line as the name
    // Assignments are replaced by each text, but pages survive a text that has no page lines. The
    // reverse case below, pages without assignments, therefore ends with assignmentCount 0.
    ASSERT_TRUE(AM_MIDIAssign::setFromText("1:1=none, normal, 0, Encoder127, No\n", &map, provider));
    EXPECT_EQ(map.pageCount, 2);
    EXPECT_EQ(map.assignmentCount, 1);

    std::string many;
    for (int i = 1; i <= 130; ++i)
        many += "Page" + std::to_string(i) + ":A very long page name beyond 23, 0, 0, 0, 0\n";
    ASSERT_TRUE(AM_MIDIAssign::setFromText(many.c_str(), &map, provider));
    // The first 127 of the 130 pages are kept, so index 126 holds page 127. Names are cut to 23
    // characters.
    EXPECT_EQ(map.pageCount, 127);
    EXPECT_EQ(map.pages[126].number, 127);
    EXPECT_EQ(std::string(map.pages[0].name), std::string("A very long page name b"));
    EXPECT_EQ(map.assignmentCount, 0);
}

TEST_F(MidiAssignTest, RemovingAssignmentsKeepsTheOrderOfTheRest)
{
    AM_MIDIAssign map;
    // Parameter 2 sits at indexes 0, 1 and 3. The neighbours at 0 and 1 catch a removal loop that
    // skips the entry moved into a freed slot. Controllers 3 and 5 remain, in that order.
    map.assignments[0] = assignment(1, 1, 2, 1, 0, 0, false);
    map.assignments[1] = assignment(1, 2, 2, 1, 0, 0, false);
    map.assignments[2] = assignment(1, 3, 0, 1, 0, 0, false);
    map.assignments[3] = assignment(1, 4, 2, 1, 0, 0, false);
    map.assignments[4] = assignment(1, 5, 1, 1, 0, 0, false);
    map.assignmentCount = 5;
    AM_MIDIAssign::removeParameter(&map, 2);
    ASSERT_EQ(map.assignmentCount, 2);
    EXPECT_EQ(map.assignments[0].controller, 3);
    EXPECT_EQ(map.assignments[1].controller, 5);
    EXPECT_EQ(map.assignments[2].controller, 0); // freed slots are cleared
    // 0 is also a valid parameter id, so a cleared slot cannot be told from a real one by its
    // parameter; assignmentCount marks the end.
    EXPECT_EQ(map.assignments[2].parameter, 0);

    AM_MIDIAssign::removeAssignment(&map, &map.assignments[0]);
    ASSERT_EQ(map.assignmentCount, 1);
    EXPECT_EQ(map.assignments[0].controller, 5);
    EXPECT_THROW(AM_MIDIAssign::removeParameter(nullptr, 1), std::invalid_argument);
}

TEST_F(MidiAssignTest, MissingFilesAndFailedWritesChangeNothing)
{
    AM_MIDIAssign map;
    map.assignments[0] = assignment(1, 1, 0, 1, 0, 0, false);
    map.assignmentCount = 1;
    EXPECT_FALSE(AM_MIDIAssign::readFile(path(), &map, provider));
    EXPECT_TRUE(logged("No midiassign-file"));
    writeBytes(path(), "");
    EXPECT_FALSE(AM_MIDIAssign::readFile(path(), &map, provider));
    EXPECT_EQ(map.assignmentCount, 1);

    const std::uint32_t before = AM_MIDIAssign::writeCounter();
    // The parent folder does not exist and is not created, so opening fails. The counter moves
    // only for a write that succeeded.
    EXPECT_FALSE(AM_MIDIAssign::writeFile(gSupport / "missing" / "x.txt", &map, provider));
    EXPECT_TRUE(logged("Can't open midiAssignFile for writing"));
    EXPECT_EQ(AM_MIDIAssign::writeCounter(), before);

    // Empties the path variable and leaves the folder on disk alone. Without a support folder
    // there is no file path to return.
    gSupport.clear();
    EXPECT_FALSE(getMidiAssignPath("ostra", "SarvoPro", "Sarvo Pro").has_value());
}

TEST_F(MidiAssignTest, WriteLineMatchesTheFile)
{
    // writeLine receives no buffer size, so the caller must provide enough room for the whole
    // line, including its newline and trailing comment.
    char line[512];
    AM_MIDIAssign::writeLine(line, assignment(5, 33, 1, 6, 2, 3, true), provider);
    // Parameter 1 is written by its first name, "Resonance", not by the alias "Reso", which
    // parsing also accepts. The comment part uses the long names of module and parameter.
    EXPECT_STREQ(line, "5:33=VCF:Resonance, selected, 2, Continuous14bit, Yes //Filter:Resonance\n");
    // A parameter the provider no longer knows is written as no parameter.
    AM_MIDIAssign::writeLine(line, assignment(5, 33, 77, 6, 2, 3, false), provider);
    EXPECT_STREQ(line, "5:33=none, selected, 2, Continuous14bit, No //no parameter\n");
}

TEST(MidiAssignLabels, Tables)
{
    EXPECT_EQ(AM_MIDIAssign::modeLabels()[14].view(), "pageDown");
    EXPECT_EQ(AM_MIDIAssign::controllerTypeLabels()[3].view(), "Continuous14bit");
    // The table starts at 0 while a parsed channel keeps its written number, so channel 16 has
    // label index 15.
    EXPECT_EQ(AM_MIDIAssign::channelLabels()[15].view(), "16");
    const auto& c = AM_MIDIAssign::controllerLabels();
    EXPECT_EQ(c[0].view(), "1");
    EXPECT_EQ(c[126].view(), "127");
    // From index 127 on, a label pairs a controller with the one 32 above it: index 158 gives 158
    // - 127 = 31 and 31 + 32 = 63.
    EXPECT_EQ(c[127].view(), "00+32");
    EXPECT_EQ(c[158].view(), "31+63");
}

} // namespace
