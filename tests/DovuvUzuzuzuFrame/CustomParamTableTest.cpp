/*
 * Publishes a small set of test parameters through a table and checks which host slot each one
 * gets, with and without a text file that names slots. A table is filled from the engine first,
 * and the cross reference then reads the file, which it finds through a directory hook that points
 * at a temporary folder. What the table decides reaches the engine when it is applied, and the
 * engine's listing can be read back as such a file. The last test stands apart and checks how two
 * hidden parameters share one block of memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "AM_FrameLogCapture.h"
#include "AM_ParaManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_StandAloneParams.h"
#include "DovuvUzuzuzuFrame/CustomParamTable.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"

namespace
{
// The hook's signature has no room for a context, so the fixture hands it the folder through this
// global. Empty means that no folder is set, and the hook then finds nothing.
std::filesystem::path gFolder;
std::optional<std::filesystem::path> finder(std::int32_t type, std::int32_t domain, std::string_view,
                                            std::string_view, std::string_view, std::int32_t)
{
    // Just this one pair of type and domain is answered. A lookup for another directory gets no
    // value, so it can't land in the test folder by accident.
    if (type != 8 || domain != 1 || gFolder.empty()) return std::nullopt;
    return gFolder;
}

struct TableRig : ::testing::Test
{
    ParaManTestEngine engine;
    std::vector<std::int32_t> ids; // host index k is parameter "A<k>"
    AM_DirectoryFinder previous = nullptr;

    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        gFolder = std::filesystem::temp_directory_path() / ("sarvo-published-" + std::to_string(::getpid()));
        std::filesystem::create_directories(gFolder);
        previous = setDirectoryFinder(&finder);
        ParaManTestModule* m = engine.addModule("Osc: Oscillator");
        for (int k = 0; k < 8; ++k)
            m->addParam(("A" + std::to_string(k)).c_str(), kParamKind_Float, 0, 1, 0, kParam_Automatable);
        // These 28 characters are more than a published name holds: cut to 23, the name ends after
        // "parameter".
        std::strcpy(m->params[2]->info.longName, "A rather long parameter name");
        // Has no automatable flag, so it takes no slot: the table counts 8 items, not 9. It is
        // also left out of ids.
        m->addParam("Hid", kParamKind_Float, 0, 1, 0, 0);
        engine.setup();
        for (int k = 0; k < 8; ++k)
            ids.push_back(engine.id("Osc", ("A" + std::to_string(k)).c_str()));
    }
    void TearDown() override
    {
        // The old hook goes back before the folder is deleted, so no lookup is sent to a folder
        // that is gone.
        setDirectoryFinder(previous);
        std::filesystem::remove_all(gFolder);
        gFolder.clear();
    }
    std::filesystem::path file() const { return gFolder / "com.ostra.Sarvo Pro.publicparams.txt"; }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a table reads it. An earlier file of the same name is replaced.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::vector<std::int32_t> slots(const CustomParamTable& t) const
    {
        std::vector<std::int32_t> out;
        for (std::int32_t s = 0; s < t.getCount(); ++s)
            out.push_back(t.getInternalIDFromPublished(s));
        return out;
    }
};
} // namespace

TEST_F(TableRig, WithoutAFileSlotsFollowHostOrder)
{
    CustomParamTable table;
    table.fillItems(&engine);
    table.createCrossReference(&engine);
    ASSERT_EQ(table.getCount(), 8);
    EXPECT_EQ(slots(table), ids);
    EXPECT_STREQ(table.getPublishedName(2), "A rather long parameter") << "cut to 23 characters";
    AM_FrameLogCapture log;
    EXPECT_EQ(table.getInternalIDFromPublished(-1), 0);
    EXPECT_EQ(table.getInternalIDFromPublished(8), 0);
    EXPECT_EQ(table.getPublishedName(8), nullptr);
    // Three lookups were refused, and the one for a name logs the same text as the two for an ID.
    EXPECT_EQ(log.count("CustomParamTable::getInternalIDFromPublished out of bounds!"), 3);
}

TEST_F(TableRig, NamedParametersTakeTheirSlotsAndTheRestFillInHostOrder)
{
    // A line holds slot, module, parameter and the published name in quotes. Here A5 takes slot 0,
    // so A0 to A4 move up to slots 1 to 5, while A6 and A7 stay where they were.
    write("0:Osc:A5 \"Five\"\n");
    CustomParamTable table;
    table.fillItems(&engine);
    AM_FrameLogCapture log;
    table.createCrossReference(&engine);
    EXPECT_EQ(log.count("LOADING CUSTOM PARAMS"), 1);
    const std::vector<std::int32_t> expected = {ids[5], ids[0], ids[1], ids[2],
                                                ids[3], ids[4], ids[6], ids[7]};
    EXPECT_EQ(slots(table), expected);
    EXPECT_STREQ(table.getPublishedName(0), "Five");
    EXPECT_EQ(table.itemAt(5)->publishedSlot, 0) << "slot to item and item to slot agree";
    EXPECT_EQ(table.itemOfSlot(0), 5);

    // Applying the table changes the engine in three places that must agree: the host list, the
    // parameter's own host index and its long name.
    engine.paraMan->applyPublishedTable(&table);
    EXPECT_EQ(engine.paraMan->getHostList()[0], ids[5]);
    EXPECT_EQ(engine.paraMan->getParamInfo(ids[5])->hostIndex, 0);
    EXPECT_STREQ(engine.paraMan->getParamInfo(ids[5])->longName, "Five");
}

TEST_F(TableRig, FileLinesAreCheckedOneByOne)
{
    // Slots 0 to 3 end up with A0, A1, A6 and A3. The other lines place nothing, which leaves A2,
    // A4, A5 and A7 for slots 4 to 7.
    write("1:Osc:A1 \"One\"\r\n0:Osc:A0:\"Zero\"\n3:Osc:A3 \"Three\"\n3:Osc:A4 \"Again\"\n"
          "4:Osc:Hid \"Hidden\"\n5:Nope:A0 \"x\"\n// a remark without quotes\n9:Osc:A2 \"out\"\n"
          "2147483647:Osc:A5 \"Top\"\n2:Osc:A6 \"Two\"\n6:Osc:A1 \"One again\"\n");
    CustomParamTable table;
    table.fillItems(&engine);
    AM_FrameLogCapture log;
    table.createCrossReference(&engine);
    // Being out of order is reported but is no ground for refusal: A1 still gets slot 1 and the
    // name "One".
    EXPECT_EQ(log.count("Out Of order: Param 1 after -1"), 1);
    EXPECT_EQ(log.count("Out Of order: Param 0 after 1"), 1);
    EXPECT_EQ(log.count("double assignemnt to Param 3 - ignored"), 1);
    EXPECT_EQ(log.count("non-automatable parameter Osc Hid"), 1);
    // The slot after the largest int is no int: checked without overflowing, then refused.
    EXPECT_EQ(log.count("Out Of order: Param 2 after 2147483647"), 1);
    EXPECT_EQ(table.getInternalIDFromPublished(2), ids[6]);
    // A parameter named for a second slot stays on its first; the slot is filled in host order.
    EXPECT_EQ(log.count("Osc A1 already on Param 1 - Param 6 ignored"), 1);
    EXPECT_STREQ(table.getPublishedName(1), "One");
    EXPECT_EQ(table.getInternalIDFromPublished(0), ids[0]);
    EXPECT_EQ(table.getInternalIDFromPublished(1), ids[1]);
    EXPECT_EQ(table.getInternalIDFromPublished(3), ids[3]);
    EXPECT_STREQ(table.getPublishedName(3), "Three");
    // Sorting both lists drops the order, so equality means that no parameter is lost or published
    // twice.
    std::vector<std::int32_t> filled = slots(table);
    std::vector<std::int32_t> all = ids;
    std::sort(filled.begin(), filled.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(filled, all) << "every parameter on exactly one slot";
}

TEST_F(TableRig, TheEnginesListingReadsBackAsTheSameAssignment)
{
    write("0:Osc:A6 \"Six\"\n1:Osc:A2 \"Two\"\n");
    CustomParamTable first;
    first.fillItems(&engine);
    first.createCrossReference(&engine);
    // The listing is made from the engine and not from a table, so the assignment has to be
    // applied first.
    engine.paraMan->applyPublishedTable(&first);

    const std::string listing = CustomParamTable::listing(&engine);
    // Searching backwards from position 0 can match just at the start, so this tests the first
    // line. The blank after the slot, the colon before the name and the trailing remark must all
    // be readable again.
    EXPECT_EQ(listing.rfind("0: Osc:A6:\"Six\"\t\t//Osc: Oscillator->Six\n", 0), 0u) << listing;
    write(listing);
    CustomParamTable second;
    second.fillItems(&engine);
    second.createCrossReference(&engine);
    EXPECT_EQ(slots(second), slots(first));
    for (std::int32_t s = 0; s < first.getCount(); ++s)
        EXPECT_STREQ(second.getPublishedName(s), first.getPublishedName(s)) << s;
}

TEST(StandAloneParams, TwoHiddenParametersInOneBlock)
{
    ParaManTestEngine engine;
    auto* params = new AM_StandAloneParams(&engine, "StdAlne: StandAloneParams");
    EXPECT_STREQ(params->getShortName(), "StdAlne");
    EXPECT_TRUE(params->hasFlags(0x10));
    // Four bytes for the integer, then the room for the list's text.
    std::uint8_t block[4 + AM_StandAloneParams::kListCapacity] = {};
    params->parameterBlock = block;
    engine.root.add(params);
    engine.setup();
    const std::int32_t ifId = engine.id("StdAlne", "IF");
    const std::int32_t listId = engine.id("StdAlne", "IFList");
    engine.paraMan->setParam(ifId, 3.0f, 0.0f, false);
    std::int32_t stored = 0;
    // Copied out because a byte array needn't be aligned for an integer. The value went in as the
    // float 3.0 and is stored as the integer 3.
    std::memcpy(&stored, block, 4);
    EXPECT_EQ(stored, 3);
    engine.paraMan->setParameterValueComplex(listId, "Built-in,USB", 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 4), "Built-in,USB");
    EXPECT_EQ(params->getParameterData(0), nullptr);
    EXPECT_STREQ(static_cast<const char*>(params->getParameterData(1)), "comma separated,list");
    EXPECT_TRUE(engine.paraMan->getParamInfo(ifId)->flags & kParam_Hidden);
    EXPECT_TRUE(engine.paraMan->getParamInfo(listId)->flags & kParam_Hidden);
}
