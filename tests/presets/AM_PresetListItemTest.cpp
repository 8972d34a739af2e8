/*
 * Builds preset list items from paths and from records, and checks the name they show, the key
 * they sort by and the path they give back. An item owns its record through entry; sorting works
 * on the shown name where there is one and on the plain file name otherwise. Makers of whole lists
 * pass a comparison to makeItems, and leaving it out keeps the given order.
 */
#include "presets/lists/AM_PresetListItem.h"

#include <gtest/gtest.h>

#include "ObjectLibrary/AM_STD_String.h"

namespace
{

struct DisplayCase
{
    const char* file;
    const char* display;
    const char* sortKey;
};

class PresetListItemDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(PresetListItemDisplay, NamesForeignFormatsAndKeepsNativeNamesPlain)
{
    const auto& c = GetParam();
    PresetListItem item(3, std::filesystem::path("/presets/Synth") / c.file, u"\\Local\\Synth", nullptr);
    // An empty display name means that the plain name is shown, which is why "Pad.kpz" still has
    // the sort key "Pad".
    EXPECT_EQ(item.displayName, c.display);
    EXPECT_EQ(item.sortKey(), c.sortKey);
    EXPECT_EQ(item.entry->number, 3u);
    // -1 stands for no favourite mark, as 0 would for a real value.
    EXPECT_EQ(item.entry->favourite, -1);
    EXPECT_EQ(item.entry->treePath, u"\\Local\\Synth");
    EXPECT_EQ(item.getFullPath(), u"/presets/Synth/" + AM_STD::utf8ToWide(c.file));
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, PresetListItemDisplay,
    ::testing::Values(DisplayCase{"Pad.kpz", "", "Pad"}, DisplayCase{"Pad.tun", "", "Pad"},
                      DisplayCase{"Pad.fxp", "Pad (VST)", "Pad (VST)"},
                      DisplayCase{"Pad.vstpreset", "Pad (VST3)", "Pad (VST3)"},
                      DisplayCase{"Pad.aupreset", "Pad (AU)", "Pad (AU)"},
                      DisplayCase{"Pad.nksf", "Pad (NKS)", "Pad (NKS)"},
                      DisplayCase{"Pad.nksfx", "Pad (NKSFX)", "Pad (NKSFX)"},
                      DisplayCase{"Pad.tfx", "Pad (TFX)", "Pad (TFX)"},
                      // Letter case counts: an upper-case extension is no native preset.
                      DisplayCase{"Pad.KPZ", "Pad.KPZ", "Pad.KPZ"}, DisplayCase{"Pad", "Pad", "Pad"},
                      DisplayCase{"Pad.wav", "Pad.wav", "Pad.wav"}));

TEST(PresetListItem, SortsNaturallyWithoutRegardToCase)
{
    // Numbers compare by value, so 9 comes before 10, and "pad 2" leads although a lower-case
    // letter follows the capitals in byte order.
    std::vector<PresetRecord> entries(3);
    entries[0].name = "Pad 10";
    entries[1].name = "Pad 9";
    entries[2].name = "pad 2";
    for (auto& e : entries)
        e.extension = ".kpz";
    const auto items = PresetListItem::makeItems(std::move(entries), nullptr, compareLogicalLenient);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].entry->name, "pad 2");
    EXPECT_EQ(items[1].entry->name, "Pad 9");
    EXPECT_EQ(items[2].entry->name, "Pad 10");
}

TEST(PresetListItem, SortsByShownNameAndKeepsTheOrderOfEqualKeys)
{
    // The number records the listing position. Entries 2 and 3 have equal names and extensions, so
    // their order afterwards shows whether the sort is stable.
    std::vector<PresetRecord> entries(4);
    const char* names[] = {"B", "A", "A", "A"};
    const char* exts[] = {".kpz", ".fxp", ".kpz", ".kpz"};
    for (int i = 0; i < 4; ++i)
    {
        entries[i].name = names[i];
        entries[i].extension = exts[i];
        entries[i].number = static_cast<std::uint64_t>(i);
    }
    // Without a comparison the given order stays.
    auto unsorted = PresetListItem::makeItems(std::vector<PresetRecord>(entries), nullptr);
    EXPECT_EQ(unsorted[0].entry->name, "B");
    const auto items = PresetListItem::makeItems(std::move(entries), nullptr, compareLogicalLenient);
    std::vector<std::uint64_t> order;
    for (const auto& i : items)
        order.push_back(i.entry->number);
    // "A" (2, 3 in listing order) before "A (VST)" before "B".
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 3, 1, 0}));
}

TEST(PresetListItem, MovedFromItemHasNoPath)
{
    PresetListItem a(0, "/p/Bass.kpz", u"\\Local", nullptr);
    EXPECT_EQ(a.getFullPath(), u"/p/Bass.kpz");
    PresetListItem b(std::move(a));
    EXPECT_EQ(b.getFullPath(), u"/p/Bass.kpz");
    // Moving hands the record to the new item, so the old one has nothing to build a path from and
    // must throw.
    EXPECT_FALSE(a.entry);
    EXPECT_THROW(a.getFullPath(), std::logic_error);
    // A directory ending in a separator gets none added.
    auto e = std::make_unique<PresetRecord>();
    e->directory = u"/";
    e->name = "Lead";
    e->extension = ".kpz";
    EXPECT_EQ(PresetListItem(std::move(e), nullptr).getFullPath(), u"/Lead.kpz");
}

TEST(PresetListItem, MalformedNamesSortWithoutThrowing)
{
    // Neither byte can occur in valid UTF-8; the comparison still has to return an order, since
    // file names may hold any bytes.
    EXPECT_NE(compareLogicalLenient("\xff\xfe", "Pad"), 0);
    EXPECT_EQ(compareLogicalLenient("PAD 2", "pad 2"), 0);
}

} // namespace
