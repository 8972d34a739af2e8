#include "presets/lists/AM_ModulePresetList.h"

#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"

namespace
{

class Counted : public PresetFolderWithCountInName
{
public:
    using PresetFolderWithCountInName::PresetFolderWithCountInName;
    std::uint32_t getPresetCount() override
    {
        ++asked;
        return 5;
    }
    void onCountsInvalid(std::int32_t) override { invalidateCount(); }
    std::string getTypeName() const override { return "Counted"; }
    int asked = 0;
};

// A ready library and three shown folders: A, B below A, and C; C is not painted yet.
class FolderCounts : public ::testing::Test
{
protected:
    FolderCounts() : list(viewMan, prefs)
    {
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        a = static_cast<Counted*>(list.getRoot().addChild(std::make_unique<Counted>("A")));
        b = static_cast<Counted*>(a->addChild(std::make_unique<Counted>("B")));
        c = static_cast<Counted*>(list.getRoot().addChild(std::make_unique<Counted>("C")));
        a->onScreen = b->onScreen = true;
    }
    static constexpr double kWholeStep = 60.0;

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list;
    Counted *a, *b, *c;
};

TEST_F(FolderCounts, CountsPaintedFoldersAndWaitsForTheOthers)
{
    EXPECT_FALSE(list.updateFolderCounts(false, kWholeStep));
    EXPECT_TRUE(list.updateFolderCounts(true, kWholeStep));
    EXPECT_EQ(list.lastCountedFolders(), 2u);
    EXPECT_EQ(b->getDisplayName(), "B (5)");
    EXPECT_EQ(c->getDisplayName(), "C (*)");
    EXPECT_EQ(c->asked, 0);

    c->onScreen = true;
    EXPECT_TRUE(list.updateFolderCounts(true, kWholeStep));
    EXPECT_EQ(list.lastCountedFolders(), 1u);
    EXPECT_EQ(c->getDisplayName(), "C (5)");
    // Everything is current: nothing more to do until the counts go out of date.
    EXPECT_FALSE(list.updateFolderCounts(true, kWholeStep));
    EXPECT_EQ(a->asked + b->asked + c->asked, 3);

    list.getOptions()[PresetBrowserPrefs::kShowJunk].set(true);
    list.invalidateFolderCounts();
    EXPECT_TRUE(list.updateFolderCounts(true, kWholeStep));
    EXPECT_EQ(list.lastCountedFolders(), 3u);
}

TEST_F(FolderCounts, SpentSliceContinuesInTheNextStep)
{
    EXPECT_FALSE(list.updateFolderCounts(true, 0.0));
    EXPECT_EQ(a->asked, 0);
    EXPECT_TRUE(list.updateFolderCounts(true, kWholeStep));
    EXPECT_EQ(list.lastCountedFolders(), 2u);
}

TEST_F(FolderCounts, OnlyAReadyLibraryIsCountedAndHiddenFoldersNever)
{
    for (std::int32_t status : {0, 1, 2, 3, 4, 5})
    {
        lib.impl().setStatus(status);
        EXPECT_FALSE(list.updateFolderCounts(true, kWholeStep)) << status;
    }
    EXPECT_EQ(a->asked, 0);
    lib.impl().setStatus(AM_Presets::kStatusReady);
    a->setHidden(true);
    c->onScreen = true;
    list.invalidateFolderCounts();
    EXPECT_TRUE(list.updateFolderCounts(true, kWholeStep));
    EXPECT_EQ(a->asked + b->asked, 0) << "A and the folder below it are hidden";
    EXPECT_EQ(c->asked, 1);
}

} // namespace
