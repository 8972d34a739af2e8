// The preset inspector over a small real library: what it shows of the loaded preset's
// meta data and of a selection of several presets.
#include "AM_View/Controls/AM_View_PresetInspector.h"

#include <gtest/gtest.h>

#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "tests/AM_View/Controls/PresetBrowserRig.h"

namespace
{
class PresetInspectorView : public PresetBrowserRig
{
protected:
    // The inspector is created here so that it already exists when the constructor of a derived
    // fixture calls load().
    PresetInspectorView()
    {
        inspector = new AM_View_PresetInspector(&vm, {0, 0, 200, 400});
        vm.getSkinRoot()->addChildControl(inspector, 0xFFFFFFFFu, false);
    }
    void load(const char16_t* folder, std::int32_t index)
    {
        // Showing the folder fills the item list that the next line indexes. The inspector is then
        // told to refresh, so its texts are current when load() returns.
        list.showFolder(at(folder), false);
        list.loadItem(*list.getItemList().at(static_cast<std::size_t>(index)));
        inspector->updateFromSelection();
    }
    AM_View_PresetInspector* inspector = nullptr;
};
} // namespace

TEST_F(PresetInspectorView, ShowsAuthorBankDescriptionLinesAndTags)
{
    write("Local/Notes/Told.kpz", preset("Author:\n'Cy'\n\nBank:\n'Leads'\n\nDescription:\n'one\ntwo\nthree'"
                                         "\n\nCategories:\n'Bass:Sub'\n\n"));
    // The scan comes after the file is written and before load(), so that the new preset is in the
    // library when its folder is shown.
    scanFolder("Local/Notes");
    load(u"\\Local\\Notes", 0);
    ASSERT_EQ(inspector->getNameText(), "Told");
    EXPECT_TRUE(inspector->showsAuthorAndBank());
    EXPECT_EQ(inspector->getAuthorText(), "by Cy");
    EXPECT_EQ(inspector->getBankText(), "in Leads");
    EXPECT_EQ(inspector->getDescriptionLines().size(), 3u);
    // Three lines of 16 pixels. The description has two line breaks inside its quotes, which makes
    // three lines.
    EXPECT_FLOAT_EQ(inspector->getDescriptionHeight(), 48.0f);
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Bass:Sub"}));

    // The second load goes through the same inspector, so what Told left behind has to be
    // replaced: a missing author becomes a placeholder and the three description lines disappear.
    load(u"\\Local\\Lead", 0);
    EXPECT_EQ(inspector->getNameText(), "Saw");
    EXPECT_EQ(inspector->getAuthorText(), "by [no Author]");
    EXPECT_EQ(inspector->getBankText(), "in Pads");
    // The call to front() runs only when the expectation fails, which means there is a line to
    // print, so it is not reached with an empty list.
    EXPECT_TRUE(inspector->getDescriptionLines().empty()) << inspector->getDescriptionLines().front();
}

TEST_F(PresetInspectorView, SeveralSelectedPresetsShowMultipleSelection)
{
    load(u"\\Local\\Bass", 0);
    // The first entry is already loaded, so this second one turns the selection into several
    // presets. The refresh has to follow, because the inspector was last updated for one preset.
    list.addToSelection(list.getItemList().at(1), false);
    inspector->updateFromSelection();
    EXPECT_EQ(inspector->getNameText(), "[Multiple Selection]");
    EXPECT_EQ(inspector->getPathText(), "");
    EXPECT_FALSE(inspector->showsAuthorAndBank());
}

// --- tag editing ---------------------------------------------------------------------------

namespace
{
namespace vocabulary = browserRigLibrary::TagVocabulary;

// Starts from a preset with a single category tag and nothing in the other groups, so the text
// found in a meta parameter later comes from the edits of the test.
class PresetInspectorTags : public PresetInspectorView
{
protected:
    PresetInspectorTags()
    {
        write("Local/Notes/Told.kpz", preset("Categories:\n'Bass:Sub'\n\n"));
        scanFolder("Local/Notes");
        load(u"\\Local\\Notes", 0);
    }
    // Every action of the menu and its sub-menus, "+" enabled or "-" greyed, "*" ticked.
    static void collect(const AM_Menu::Menu& menu, std::vector<std::string>& out)
    {
        // Walks the menu depth first, so a sub-menu's title comes directly before its own entries
        // and front() of the result is the menu's first entry. An enabled, ticked "Sub" becomes
        // "+*Sub". Items that are neither an action nor a menu are left out.
        for (const auto& item : menu.getItems())
            if (const auto* a = dynamic_cast<const AM_Menu::Action*>(item.get()))
                out.push_back(std::string((a->getFlags() & AM_Menu::Action::kDisabled) ? "-" : "+") +
                              (a->isChecked() ? "*" : "") + a->getText());
            else if (const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get()))
            {
                out.push_back("[" + sub->getText() + "]");
                collect(*sub, out);
            }
    }
    static std::vector<std::string> entries(const AM_Menu::Menu& menu)
    {
        std::vector<std::string> out;
        collect(menu, out);
        return out;
    }
    AM_View_PresetInspector::TagMenuRequest groupRequest(const char* name)
    {
        // Asks for a whole group: no tag and no tag text, just the group's id. The name must exist
        // in the library's tags description, since the lookup result is dereferenced at once.
        return {std::nullopt, "", lib.impl().tagsDescription().findGroupByName(name)->id};
    }
};
} // namespace

TEST_F(PresetInspectorTags, AddingAndRemovingTagsWritesTheGroupsMetaParameter)
{
    const std::vector<std::string> categories = entries(inspector->buildTagMenu(groupRequest("Categories")));
    EXPECT_EQ(categories.front(), "+Create Search from Tags");
    // The number is the count of that category's tags on the preset. Told carries Bass:Sub alone,
    // so Bass shows 1 with Sub ticked, and Lead shows 0.
    EXPECT_NE(std::find(categories.begin(), categories.end(), "[Bass (1)]"), categories.end());
    EXPECT_NE(std::find(categories.begin(), categories.end(), "+*Sub"), categories.end());
    EXPECT_NE(std::find(categories.begin(), categories.end(), "[Lead (0)]"), categories.end());

    // One call has to reach three places: the meta parameter, where the new tag follows the old
    // one after a comma, the inspector's own tag list, and the preset file on disk. No refresh is
    // requested in between.
    inspector->addTag(vocabulary::kSaw);
    EXPECT_EQ(list.readPCoreText("MetaCat"), "Bass:Sub, Lead:Saw");
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Bass:Sub", "Lead:Saw"}));
    EXPECT_NE(text("Local/Notes/Told.kpz").find("Lead:Saw"), std::string::npos)
        << "the file's meta header follows";

    // A right click on the tag asks to remove just that one.
    const std::vector<std::string> onTag =
        entries(inspector->buildTagMenu({vocabulary::kSub, "Bass:Sub", groupRequest("Categories").group}));
    EXPECT_EQ(onTag.front(), "+Remove Tag 'Bass:Sub'");
    inspector->removeTag(vocabulary::kSub);
    // Removing the first of two tags must take the separator with it, leaving no leading comma.
    EXPECT_EQ(list.readPCoreText("MetaCat"), "Lead:Saw");
    inspector->removeTag(vocabulary::kSaw);
    EXPECT_EQ(list.readPCoreText("MetaCat"), "") << "the last category tag leaves an empty text";

    // These tags belong to other groups, and each group writes to a parameter of its own: features
    // to MetaF and character to MetaCha, as categories went to MetaCat above.
    inspector->addTag(vocabulary::kArp);
    inspector->addTag(vocabulary::kMono);
    EXPECT_EQ(list.readPCoreText("MetaF"), "Arp, Mono");
    inspector->addTag(vocabulary::kWarm);
    EXPECT_EQ(list.readPCoreText("MetaCha"), "Warm");
    EXPECT_EQ(inspector->getTags("Character"), (std::vector<std::string>{"Warm"}));
}

TEST_F(PresetInspectorTags, ALibraryThatIsNotReadyGreysEveryEntry)
{
    // The status is set directly, without a scan, so the preset, its tags and the folder stay as
    // loaded and the status alone explains the greyed entries.
    lib.impl().setStatus(AM_Presets::kStatusFoldersWalked);
    for (const std::string& e :
         entries(inspector->buildTagMenu({vocabulary::kSub, "Bass:Sub", groupRequest("Categories").group})))
    {
        // Sub-menu titles carry no enabled or greyed mark, so they are skipped. The entries inside
        // them are still checked, because collect() lists them separately.
        if (e.front() == '[') continue;
        EXPECT_EQ(e.front(), '-') << e;
    }
    for (const std::string& e : entries(inspector->buildTagMenu(groupRequest("Features"))))
        EXPECT_EQ(e.front(), '-') << e;
    // Called directly, past the greyed menu, to show that addTag itself refuses. Told has no
    // feature tags, so MetaF was empty before the call.
    inspector->addTag(vocabulary::kArp);
    EXPECT_EQ(list.readPCoreText("MetaF"), "") << "nothing is written while the library cannot change";
}

TEST_F(PresetInspectorTags, CreateSearchFromTagsShowsTheNewSearchFolder)
{
    AM_Presets::Database::Impl& impl = lib.impl();
    if (!impl.savedSearches)
    {
        impl.savedSearches = std::make_shared<AM_Presets::SavedSearches>(lib.library);
        impl.savedSearches->createTable();
    }
    // The folder shares the list of saved searches and joins the tree before the menu entry runs,
    // because the entry is expected to end by showing a folder for the new search.
    list.getRoot().addChild(std::make_unique<PresetSearchFolder>(
        "Saved Searches", std::shared_ptr<AM_Presets::SearchList>(impl.savedSearches), 0));
    AM_Menu::Menu menu = inspector->buildTagMenu(groupRequest("Features"));
    std::int32_t counter = 0;
    // The menu is built into a popup before the entry's id is read and dispatched, so the entry
    // runs through the menu's own lookup and not by a direct call.
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(vm, 0, 37, counter);
    const auto* create = dynamic_cast<const AM_Menu::Action*>(menu.getItems().front().get());
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(menu.dispatch(create->getId()));
    const auto* shown = dynamic_cast<const PresetSearchItemFolder*>(list.getCurrentFileFolder());
    ASSERT_NE(shown, nullptr) << "the list shows the saved search";
    // The menu was opened on Features, where Told has no tag, yet the search holds the category
    // tag. It is made from the preset's tags, not just from those of the clicked group.
    EXPECT_EQ(shown->getItem()->tagsIncluded, (std::vector<std::int64_t>{vocabulary::kSub}));
    // The path is the preset's folder followed by a star.
    EXPECT_EQ(shown->getItem()->searchPath, "\\Local\\Notes*");
}

namespace
{
// Every character is ten pixels wide.
class FixedWidthContext : public AM_Context
{
public:
    AM_TextSize measureText(const char* text) override
    {
        // Null counts as empty text and measures zero. The width follows the number of bytes,
        // which equals the number of characters for the plain ASCII labels used here: "Bass:Sub"
        // gives 80.
        return {10.0f * static_cast<float>(std::string(text ? text : "").size()), 10.0f};
    }
};
} // namespace

TEST_F(PresetInspectorTags, ARightClickOnATagAsksForItAndBesideItForItsGroup)
{
    FixedWidthContext measuring;
    const std::optional<AM_View_PresetInspector::TagMenuRequest> far =
        inspector->tagRequestAt({195.0f, 1000.0f});
    EXPECT_FALSE(far) << "below the tag lines";
    // The Categories line is the first below the usage text.
    float y = 0.0f;
    // Steps down one pixel at a time until a line answers, with 0 meaning that none was found yet.
    // The added 2 moves the point inside the line and keeps y above 0 even for a hit at the very
    // top.
    for (float probe = 0.0f; probe < 400.0f && !y; probe += 1.0f)
        if (inspector->tagRequestAt({195.0f, probe})) y = probe + 2.0f;
    ASSERT_GT(y, 0.0f);
    // Asked without the measuring context on purpose: at ten pixels per character the tag would
    // reach to about 200 and cover x 195, and the point would no longer be beside it.
    const auto beside = inspector->tagRequestAt({195.0f, y});
    ASSERT_TRUE(beside);
    EXPECT_FALSE(beside->tag);
    EXPECT_EQ(beside->group, groupRequest("Categories").group);
    std::optional<AM_View_PresetInspector::TagMenuRequest> onTag;
    // "Categories: " is 120 pixels wide, "Bass:Sub" the next 80.
    EXPECT_FALSE(inspector->tagRequestAt({115.0f, y}, measuring)->tag);
    // Ten pixels further right than the miss at 115, which puts the two points on either side of
    // the tag's left edge at 120.
    onTag = inspector->tagRequestAt({125.0f, y}, measuring);
    ASSERT_TRUE(onTag && onTag->tag);
    EXPECT_EQ(*onTag->tag, vocabulary::kSub);
    EXPECT_EQ(onTag->text, "Bass:Sub");
}
