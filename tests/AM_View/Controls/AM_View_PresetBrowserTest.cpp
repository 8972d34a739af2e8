// The preset browser frame over a small real library: its column stacks, modes, scan state
// and restore point, with its parts found by name as a skin names them.
#include "AM_View/Controls/AM_View_PresetBrowser.h"

#include <gtest/gtest.h>

#include "AM_View/Controls/AM_LayoutStack.h"
#include "AM_View/Controls/AM_View_StateButton.h"
#include "AM_View/Controls/AM_View_TextInput.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/search/AM_PresetsSearchLists.h"
#include "presets/lists/AM_PresetBrowserOptions.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "tests/AM_View/Controls/PresetBrowserRig.h"

namespace
{
// The stacks and the indicator are kept as raw pointers because the browser offers its columns as
// weights and stacks, while the tests check bounds, text and visibility on the parts themselves.
// They stay null until browser() has run.
class PresetBrowserFrame : public PresetBrowserRig
{
protected:
    AM_Layout::Stack* stack(AM_ViewControl* parent, const char* name)
    {
        auto* s = new AM_Layout::Stack(&vm, {0, 0, 10, 10});
        // The name is set before the stack joins its parent, so the browser can already find it by
        // name when it binds its children.
        s->setName(name);
        parent->addChildControl(s, 0xFFFFFFFFu, false);
        return s;
    }
    // A browser of 400 x 200 with the three column stacks and the update indicator.
    AM_View_PresetBrowser* browser(std::int32_t columns, bool info)
    {
        // The option is set before the browser exists and before the skin-loaded message goes out,
        // so the first weights already follow it without a call to updateColumns.
        list.getOptions()[PresetBrowserPrefs::kShowPresetInspector].set(info);
        auto* b = new AM_View_PresetBrowser(&vm, {0, 0, 400, 200});
        vm.getSkinRoot()->addChildControl(b, 0xFFFFFFFFu, false);
        b->setEditMode(false);
        b->columns = columns;
        manager = stack(b, "_PresetManagerStack");
        presets = stack(b, "_PresetSelectorStack");
        inspector = stack(b, "_PresetInspectorStack");
        indicator = new AM_StateButton::Control(&vm, {0, 0, 40, 12});
        indicator->setName("_DatabaseUpdateIndicator");
        b->addChildControl(indicator, 0xFFFFFFFFu, false);
        // Sent last, once the column count is set and the named children are attached. The tests
        // read weights and indicator text straight after this, with no further set-up.
        b->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSkinLoaded, 0, nullptr);
        return b;
    }
    std::vector<std::int32_t> weights(const AM_View_PresetBrowser& b)
    {
        // Drops the stack pointers and keeps the weights in column order. A hidden column still
        // counts, with weight 0, so the result keeps its place for the inspector.
        std::vector<std::int32_t> out;
        for (const auto& [w, s] : b.getColumnStacks()) out.push_back(w);
        return out;
    }
    AM_Layout::Stack* manager = nullptr;
    AM_Layout::Stack* presets = nullptr;
    AM_Layout::Stack* inspector = nullptr;
    AM_StateButton::Control* indicator = nullptr;
};
} // namespace

TEST_F(PresetBrowserFrame, ColumnsWeighByPresetInfoAndLayOutInsideTheMargins)
{
    AM_View_PresetBrowser* with = browser(4, true);
    EXPECT_EQ(weights(*with), (std::vector<std::int32_t>{1, 2, 1}));
    with->spacing = 4.0f;
    with->marginH = 2.0f;
    with->marginV = 3.0f;
    with->layoutColumns();
    const AM_Rect m = manager->getBounds(), p = presets->getBounds(), i = inspector->getBounds();
    // With margins of 2 and a spacing of 4, the 400 pixels give (396 + 4) / 4 = 100 per column
    // unit. A stack of weight w is 100w - 4 wide: 96, 196 and 96, starting at 2, 102 and 302 and
    // ending at 398.
    EXPECT_EQ((std::vector<float>{m.x, p.x, i.x}), (std::vector<float>{2, 102, 302}));
    EXPECT_EQ((std::vector<float>{m.width, p.width, i.width}), (std::vector<float>{96, 196, 96}));
    EXPECT_FLOAT_EQ(m.y, 3.0f);
    // The 194 is the browser's height of 200 less a vertical margin of 3 at the top and at the
    // bottom.
    EXPECT_FLOAT_EQ(m.height, 192.0f) << "194 rounds to 12 rows of 16";

    // The inspector's unit passes to the preset list, so the weights still add up to the 4
    // columns. updateColumns changes the weights; the visibility is checked after layoutColumns
    // has applied them.
    list.getOptions()[PresetBrowserPrefs::kShowPresetInspector].set(false);
    with->updateColumns();
    EXPECT_EQ(weights(*with), (std::vector<std::int32_t>{1, 3, 0}));
    with->layoutColumns();
    EXPECT_FALSE(inspector->shown);
    EXPECT_TRUE(presets->shown);
}

TEST_F(PresetBrowserFrame, TheIndicatorShowsTheLibrarysStateAndModesSwitch)
{
    AM_View_PresetBrowser* b = browser(4, true);
    EXPECT_EQ(indicator->getText(), "ready");
    EXPECT_EQ(indicator->getNumStates(), 2);
    struct Case
    {
        std::uint32_t message;
        std::int32_t value;
        const char* text;
        std::int32_t state;
    };
    // The rows run on one browser, so their order counts: "scan" after "wait" shows that the text
    // changes back, and the closing 121 shows that state 1 is left again for state 0.
    for (const Case c : {Case{122, 0, "scan", 1}, Case{122, 2, "wait", 1}, Case{122, 1, "scan", 1},
                         Case{123, 0, "refresh", 1}, Case{121, 0, "ready", 0}})
    {
        b->receiveMessage(nullptr, c.message, c.value, nullptr);
        EXPECT_EQ(indicator->getText(), c.text) << c.message << " " << c.value;
        EXPECT_EQ(indicator->getCurrentState(), c.state) << c.message << " " << c.value;
    }
    // No mode message has been sent yet, so this is the mode a browser starts in. Both queries are
    // checked after a switch, because the two modes must exclude each other.
    EXPECT_TRUE(b->isDirectoryMode());
    b->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSearchMode, 0, nullptr);
    EXPECT_TRUE(b->isSearchMode());
    EXPECT_FALSE(b->isDirectoryMode());
    b->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgDirectoryMode, 0, nullptr);
    EXPECT_TRUE(b->isDirectoryMode());
    EXPECT_FALSE(b->isSearchMode());
}

TEST_F(PresetBrowserFrame, RestoreBringsBackThePresetCurrentWhenTheBrowserOpened)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    // This click loads P03 before the browser exists, so the restore point cannot come from a load
    // that the browser watched.
    click(*s, 3, 0);
    AM_View_PresetBrowser* b = browser(4, true);
    // Becoming visible is the moment that fixes the restore point. It has to come after P03 is
    // loaded and before the click on P06.
    b->visibilitySet(true);
    click(*s, 6, 0);
    // Without this check the test could pass with P03 simply never having been replaced.
    ASSERT_EQ(list.getPresetName(), "P06");
    b->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgRestore, 0, nullptr);
    EXPECT_EQ(list.getPresetName(), "P03");
}

TEST_F(PresetBrowserFrame, TagsAndTypedTextBecomeASearchTheListShows)
{
    auto& impl = lib.impl();
    impl.searchHistory = std::make_shared<AM_Presets::SearchHistory>(lib.library, 10);
    // The table is created before the folder below is built over the history, so a search made
    // later has somewhere to be recorded.
    impl.searchHistory->createTable();
    impl.savedSearches = std::make_shared<AM_Presets::SavedSearches>(lib.library);
    impl.savedSearches->createTable();
    list.getRoot().addChildAt(std::make_unique<PresetSearchFolder>("Search History", impl.searchHistory, 1), true);
    AM_View_PresetBrowser* b = browser(4, true);
    auto* input = new AM_View_TextInput(&vm, {0, 0, 100, 16});
    input->setName("_SearchTextInput");
    b->addChildControl(input, 0xFFFFFFFFu, false);
    // The text input was added after browser() had sent the skin-loaded message, so the children
    // must be bound again for the browser to know it.
    b->bindChildren();
    const auto listed = [&] {
        std::vector<std::string> names;
        for (PresetListItem* item : list.getItemList()) names.push_back(item->entry->name);
        // Sorted so that the comparison does not depend on the order in which the list shows its
        // entries.
        std::sort(names.begin(), names.end());
        return names;
    };

    b->selectionChanged({browserRigLibrary::TagVocabulary::kSub}, {});
    // Stops the test here if no search was made, since the search is dereferenced below.
    ASSERT_TRUE(b->getCurrentSearch());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Pad"}));
    EXPECT_TRUE(b->getCurrentSearch()->searchPath.empty()) << "a new search carries no path";

    b->textEditEnded(*input, "Saw", false);
    // Pad was the sole match for the tag, so a tag still in force could not let Saw through.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Saw"})) << "directory mode searches the text alone";
}
