#include "presets/lists/AM_PresetBrowserOptions.h"

#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"

namespace
{

using namespace PresetBrowserPrefs;

class BrowserOptions : public ::testing::Test
{
protected:
    BrowserPreferences prefs;
    FakeViewMan viewMan;
};

TEST_F(BrowserOptions, FreshPreferencesGiveTheDefaults)
{
    CountingList list(viewMan, prefs);
    const bool expected[kCount] = {false, false, true,  true,  true,  true,  true,  false, false, false, false,
                                   false, false, false, false, false, false, false, true,  false, false};
    for (std::size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(list.getOptions()[static_cast<Slot>(i)].get(), expected[i]) << definitionOf(static_cast<Slot>(i)).name;
    EXPECT_STREQ(definitionOf(kFactoryContentCreation).name, "Factory Content Creation");
    EXPECT_STREQ(definitionOf(kHideShowcaseFolder).name, "Hide Showcase Folder");
    EXPECT_STREQ(definitions()[19].name, "Hide Showcase Folder");
    // Registration wrote the defaults, with the option list attached.
    const AM_PreferenceEntry* e = prefs.table->getSetupPreferences(kSection, "Hide Duplicate Names Folder", 0);
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->value, "YES");
    EXPECT_EQ(e->optionCount, 2);
    EXPECT_NE(prefs.fileText().find("value='PresetBrowser:ShowJunk:NO'"), std::string::npos);
    EXPECT_STREQ(presetDomains()[0], "Local");
    EXPECT_STREQ(presetDomains()[1], "User");
}

TEST_F(BrowserOptions, OnlyAnExactYesReadsOn)
{
    prefs.writeFile("V_PROPERTY name='Preference' id='0' value='PresetBrowser:Hide Tags Folder:yes'\n"
                    "V_PROPERTY name='Preference' id='0' value='PresetBrowser:Hide Bank Folder:YES'\n"
                    "V_PROPERTY name='Preference' id='0' value='PresetBrowser:ShowTagInspector:1'\n");
    prefs.reopen();
    CountingList list(viewMan, prefs);
    EXPECT_FALSE(list.getOptions()[kHideTagsFolder].get());
    EXPECT_TRUE(list.getOptions()[kHideBankFolder].get());
    EXPECT_FALSE(list.getOptions()[kShowTagInspector].get());
}

TEST_F(BrowserOptions, ShowJunkSetInOneListReachesAnother)
{
    CountingList first(viewMan, prefs);
    CountingList second(viewMan, prefs);
    auto* folder = first.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Local"));
    (void)folder;

    first.getOptions()[kShowJunk].set(true);
    EXPECT_TRUE(second.showJunk());
    EXPECT_EQ(first.showJunkReactions, 1) << "set tells its own listener once";
    EXPECT_EQ(second.showJunkReactions, 1);
    EXPECT_GE(first.defaultFolderSelected, 1);
    EXPECT_EQ(second.getFolderCountState(), 1) << "the other list counts again";

    // The same value again: the setter's listener runs, the other list hears no change.
    first.getOptions()[kShowJunk].set(true);
    EXPECT_EQ(first.showJunkReactions, 2);
    EXPECT_EQ(second.showJunkReactions, 1);

    // A report about another key, or with the held value, changes nothing.
    second.getOptions()[kShowJunk].preferenceChanged("Hide Tags Folder", "NO");
    second.getOptions()[kShowJunk].preferenceChanged("ShowJunk", "YES");
    EXPECT_TRUE(second.showJunk());
    EXPECT_EQ(second.showJunkReactions, 1);
    EXPECT_TRUE(second.getOptions()[kShowJunk].refersTo("ShowJunk"));
}

TEST_F(BrowserOptions, ShowJunkMakesEveryFolderCountAgainAndTellsTheLibrary)
{
    OpenLibrary lib;
    CountingList list(viewMan, prefs);
    list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
    struct Recount : PresetFolderWithCountInName
    {
        using PresetFolderWithCountInName::PresetFolderWithCountInName;
        void onCountsInvalid(std::int32_t) override { invalidateCount(); }
        std::string getTypeName() const override { return "T"; }
    };
    PresetFolder* a = list.getRoot().addChild(std::make_unique<Recount>("A"));
    PresetFolder* b = a->addChild(std::make_unique<Recount>("B"));
    a->updatePresetCount();
    b->updatePresetCount();
    ASSERT_EQ(b->getDisplayName(), "B (0)");
    list.getOptions()[kShowJunk].set(true);
    EXPECT_EQ(a->getDisplayName(), "A (*)");
    EXPECT_EQ(b->getDisplayName(), "B (*)");
    // The library tells all its lists, this one among them.
    EXPECT_GE(list.ownPresetsChanged, 1);
    EXPECT_FALSE(CountingList::posted(viewMan, kMsg_PresetChanged).empty());
    EXPECT_GE(list.defaultFolderSelected, 1);
}

TEST_F(BrowserOptions, HidingPersistsIntoTheNextSession)
{
    {
        CountingList list(viewMan, prefs);
        list.getOptions()[kHideDuplicateNamesFolder].set(false);
        list.getOptions()[kHideDuplicateNamesFolder].set(true);
        list.getOptions()[kHideDuplicateNamesFolder].set(false);
        list.getOptions()[kHideAuthorFolder].set(true);
    }
    EXPECT_NE(prefs.fileText().find("PresetBrowser:Hide Duplicate Names Folder:NO'"), std::string::npos);
    prefs.reopen();
    CountingList later(viewMan, prefs);
    EXPECT_FALSE(later.getOptions()[kHideDuplicateNamesFolder].get());
    EXPECT_TRUE(later.getOptions()[kHideAuthorFolder].get());
}

} // namespace
