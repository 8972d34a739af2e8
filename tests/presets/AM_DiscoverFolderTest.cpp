/*
 * Checks a folder that shows a random pick of at most 50 presets from the list's display root. The
 * tests fill a library, call rebuild() to draw the pick, then read the IDs shown, compared as a
 * sequence where order matters and as a set where only the choice does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "LibraryTreeRig.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_SpecialFolders.h"

namespace
{

class DiscoverRig : public LibraryTreeRig
{
public:
    DiscoverRig()
    {
        // The tree takes ownership of the folder, so `discover` only points into it and is valid
        // as long as the list keeps it. The 50 is the most presets it picks.
        discover = static_cast<DiscoverFolder*>(
            list.getRoot().addChildAt(std::make_unique<DiscoverFolder>("Discover", 50), true));
        list.setDisplayRoot(local);
    }
    std::vector<std::int64_t> shownIDs() { return idsOf(discover->getPresets()); }

    DiscoverFolder* discover = nullptr;
};

std::set<std::int64_t> asSet(const std::vector<std::int64_t>& ids) { return {ids.begin(), ids.end()}; }

} // namespace

struct DiscoverCase
{
    const char* label;
    std::int64_t localPresets;
    std::int64_t step;     // gaps between the IDs
    std::int64_t expected; // presets shown
};

class DiscoverPick : public ::testing::TestWithParam<DiscoverCase>
{
};

TEST_P(DiscoverPick, ShowsDistinctPresetsOfTheDisplayRoot)
{
    const DiscoverCase& c = GetParam();
    DiscoverRig rig;
    rig.addLocal(1, c.localPresets, c.step);
    // Presets outside the display root are never picked, however many there are.
    for (std::int64_t i = 0; i < 200; ++i)
        rig.lib.add(100000 + i, "U" + std::to_string(i), "\\User");

    rig.discover->rebuild();
    const std::vector<std::int64_t> ids = rig.shownIDs();
    EXPECT_EQ(static_cast<std::int64_t>(ids.size()), c.expected);
    EXPECT_EQ(asSet(ids).size(), ids.size()) << "no preset twice";
    // Local IDs start at 1 and go up by `step`: 400 presets with step 7 run 1, 8, 15 up to 2794,
    // well below the outside IDs. An ID from a gap would fail the remainder test.
    for (std::int64_t id : ids)
        EXPECT_TRUE(id < 100000 && (id - 1) % c.step == 0) << id;
    EXPECT_EQ(rig.discover->getDisplayName(), "Discover (" + std::to_string(c.expected) + ")");
    if (c.localPresets <= 50)
    {
        std::set<std::int64_t> all;
        for (std::int64_t i = 0; i < c.localPresets; ++i)
            all.insert(1 + i * c.step);
        EXPECT_EQ(asSet(ids), all) << "every preset of a small root is shown";
    }
}

// 50 and 51 lie on either side of the limit: the first shows every preset, the second leaves one
// out. In the case with gaps most IDs in the range belong to no preset, so a pick can't simply
// take random numbers.
INSTANTIATE_TEST_SUITE_P(Sizes, DiscoverPick,
                         ::testing::Values(DiscoverCase{"Twelve", 12, 1, 12}, DiscoverCase{"Fifty", 50, 1, 50},
                                           DiscoverCase{"FiftyOne", 51, 1, 50},
                                           DiscoverCase{"ManyWithGaps", 400, 7, 50},
                                           DiscoverCase{"Empty", 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DiscoverFolder, SmallRootIsShuffledAndRebuildDrawsAnew)
{
    DiscoverRig rig;
    rig.addLocal(1, 12);
    std::set<std::vector<std::int64_t>> orders;
    for (int i = 0; i < 8; ++i)
    {
        rig.discover->rebuild();
        orders.insert(rig.shownIDs());
    }
    // Eight shuffles of twelve presets that all came out alike would be a fixed order.
    EXPECT_GT(orders.size(), 1u);

    // With about two thousand presets for 50 places, two equal draws are practically impossible.
    // They are compared as sets, since a new order alone wouldn't show a new choice.
    rig.addLocal(100, 2000);
    rig.discover->rebuild();
    const auto first = asSet(rig.shownIDs());
    rig.discover->rebuild();
    EXPECT_NE(asSet(rig.shownIDs()), first);
}

TEST(DiscoverFolder, PickEndsWhenEveryProbeFails)
{
    DiscoverRig rig;
    rig.addLocal(1, 300);
    std::int64_t probes = 0;
    // A probe that always says no makes each of the 50 places use up its whole allowance. The pick
    // must then stop probing and still fill every place with a distinct preset.
    rig.discover->probe = [&](AM_Presets::Database&, std::int64_t, const std::optional<std::u16string>&)
    {
        ++probes;
        return false;
    };
    rig.discover->rebuild();
    EXPECT_EQ(probes, 50 * DiscoverFolder::kProbesPerPick);
    const auto ids = rig.shownIDs();
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(asSet(ids).size(), 50u);
}

TEST(DiscoverFolder, DeletedPresetsDropOutAndTheMenuRebuilds)
{
    DiscoverRig rig;
    rig.addLocal(1, 10);
    rig.discover->rebuild();
    ASSERT_EQ(rig.shownIDs().size(), 10u);
    // The rows go straight from the database with no rebuild, so the existing pick itself has to
    // drop IDs 1 to 3.
    AM_Sqlite::exec(rig.lib.db(), "DELETE FROM presets WHERE presetID <= 3;");
    EXPECT_EQ(rig.shownIDs().size(), 7u);
    EXPECT_EQ(rig.discover->getPresetCount(), 7u);

    // Seven survivors and five new presets make the 12 expected once the menu's Rebuild has run.
    rig.addLocal(50, 5);
    PresetFolderMenu menu;
    EXPECT_TRUE(rig.discover->addMenuItems(&menu, 0, 0));
    ASSERT_NE(menu.find("Rebuild"), nullptr);
    menu.find("Rebuild")->run();
    EXPECT_EQ(rig.shownIDs().size(), 12u);
    // A null menu is accepted and gives the same answer.
    EXPECT_TRUE(rig.discover->addMenuItems(nullptr, 0, 0));
}

TEST(DiscoverFolder, HidingIsABrowserPreference)
{
    DiscoverRig rig;
    rig.discover->setHidden(true);
    EXPECT_TRUE(rig.list.getOptions()[PresetBrowserPrefs::kHideDiscoverFolder].get());
    EXPECT_TRUE(rig.discover->isHidden());
    // This folder belongs to no list, so there are no browser options to hold the choice and
    // hiding it has no effect.
    DiscoverFolder alone("Discover", 50);
    alone.setHidden(true);
    EXPECT_FALSE(alone.isHidden());
}
