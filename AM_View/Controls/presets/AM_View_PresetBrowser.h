#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "AM_View/Controls/AM_View_Delegates.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"

class ModulePresetList;
namespace AM_Presets
{
class SearchItem;
}
class AM_View_Button;
class AM_View_PresetManager;
class AM_View_PresetSelector;
class PresetFolder;
namespace AM_Menu
{
class Menu;
}
class AM_View_TextInput;
namespace AM_Layout
{
class Stack;
}
namespace AM_StateButton
{
class Control;
}

// The preset browser frame ("PresetBrowser"): the control a skin places around the parts of
// the preset browser. It holds no preset data; after the skin is loaded (kMsg_SkinSetUp) it
// finds its parts by name, binds them to the "Presets" list and from then on keeps them in
// step with the list's broadcasts: the three column stacks (folder tree, preset list,
// preset info) side by side by weight, directory or search mode, the search made of the
// typed text and the picked tags, the display root's path and its menu, the view menu, the
// library's scan state and progress on the update indicator, and the restore point taken
// when the browser is shown. Every part may be missing; a missing list makes everything a
// no-op. GUI thread only.
class AM_View_PresetBrowser : public AM_ControlClass<AM_View_PresetBrowser, AM_ViewControl>,
                              public AM_View_ProgressDelegate,
                              public AM_TagFilterDelegate,
                              public AM_View_MenuDelegate
{
public:
    AM_View_PresetBrowser(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PresetBrowser", .width = 200.0f, .height = 100.0f};

    void bindChildren();
    // Weights of the three column stacks from `columns` and "Show Preset Info".
    void updateColumns();
    // Places the column stacks inside the margins, their height a whole number of rows.
    void layoutColumns();
    const std::vector<std::pair<std::int32_t, AM_Layout::Stack*>>& getColumnStacks() const
    {
        return columnStacks;
    }
    bool isDirectoryMode() const { return directoryMode; }
    bool isSearchMode() const { return searchMode; }
    void setScanState(std::int32_t value);
    float getProgress(AM_ViewControl* control) override;
    // The tag filter's selection and the search input's text become the browser's search,
    // which the list then shows as a search folder.
    void selectionChanged(const std::vector<std::int64_t>& tags,
                          const std::vector<std::int64_t>& groups) override;
    void textEditEnded(AM_View_TextInput& input, const std::string& text, bool cancelled);
    const std::shared_ptr<AM_Presets::SearchItem>& getCurrentSearch() const { return currentSearch; }
    bool isSearchAdopted() const { return adoptedSearch; }
    // Empties the search (and the history's entry of it), the tag filter and the input.
    void clearSearch();
    // The search folder the list shows becomes the browser's search.
    void adoptShownSearch(const std::string& listKey);
    void onSearchesChanged(const std::string& listKey);
    // The search input shows the search as it could be typed again.
    void updateSearchText();
    void updateDisplayPath();
    void updateViewMenuButtons();
    void updateJunkButton();
    void updateTagInspectorButton();
    // The display root and every folder above it, up to the top ("/"), each making itself
    // the display root when chosen; false without a list.
    bool buildPathMenu(AM_Menu::Menu& menu);
    // "Show Preset Info" and, with two tag groups or more, "Show Tags In Preset Info".
    bool buildViewMenu(AM_Menu::Menu& menu);
    // The two view-menu buttons ask here instead of opening their own menu.
    bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                       std::uint32_t modifiers) override;
    float getLastProgressPixels() const { return lastProgressPixels; }

    std::int32_t columns = 1;
    float spacing = 0.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void draw(AM_Context& context) override;
    void visibilitySet(bool visible) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    // Redraws the update indicator when its progress bar moved by a whole pixel.
    void timerTick() override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;

private:
    ModulePresetList* presetList() const;
    bool showsInfo() const;
    void setMode(bool directory);
    void markManagerLayout();
    void updateRestoreLabel();
    void setIndicator(const char* text, std::int32_t state, bool searchEnabled);
    void startSearch(const std::string& text, const std::vector<std::int64_t>& tags,
                     const std::vector<std::int64_t>& groups);
    void reselectSearch();
    bool libraryUsable() const;
    bool showPathMenu(const vec2& point, std::uint32_t modifiers);
    PresetFolder* folderOfMenuPath(const std::u16string& path) const;

    bool directoryMode = true;
    bool searchMode = false;
    bool layoutDirty = false;
    float rowUnit = 16.0f;
    bool wasVisible = false;
    AM_Layout::Stack* managerStack = nullptr;
    AM_Layout::Stack* selectorStack = nullptr;
    AM_Layout::Stack* inspectorStack = nullptr;
    AM_Layout::Stack* managerFrameStack = nullptr;
    AM_Layout::Stack* tagFilterFrameStack = nullptr;
    AM_View_Button* directoryButton = nullptr;
    AM_View_Button* searchButton = nullptr;
    AM_View_Button* restoreButton = nullptr;
    AM_ViewControl* restoreLabel = nullptr;
    AM_Layout::Stack* displayRootStack = nullptr;
    AM_View_Button* viewMenuButtonPS = nullptr;
    AM_View_Button* viewMenuButtonPI = nullptr;
    AM_View_Button* showEmptyFoldersButton = nullptr;
    AM_View_Button* showJunkButton = nullptr;
    AM_View_Button* showTagInspectorButton = nullptr;
    AM_View_Button* folderUpButton = nullptr;
    AM_View_Button* clearFolderButton = nullptr;
    AM_ViewControl* displayPathLabel = nullptr;
    AM_View_PresetManager* manager = nullptr;
    AM_ViewControl* inspector = nullptr;
    bool adoptedSearch = false;
    float lastProgressPixels = -1.0f;
    AM_View_PresetSelector* selector = nullptr;
    AM_View_TextInput* searchInput = nullptr;
    AM_View_TagFilter* tagFilter = nullptr;
    std::shared_ptr<AM_Presets::SearchItem> currentSearch;
    std::int32_t searchBusy = 0;
    AM_StateButton::Control* indicator = nullptr;
    std::vector<std::pair<std::int32_t, AM_Layout::Stack*>> columnStacks;
};
