#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_LayoutClient.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/AM_View_Delegates.h"
#include "AM_View/Controls/layout/AM_ScrollBar.h"
#include "AM_View/Controls/presets/AM_TagLayoutSettings.h"

class ModulePresetList;
class AM_View_Header;
namespace AM_Tags
{
class Description;
struct TagGroup;
} // namespace AM_Tags
namespace AM_Layout
{
class LineFlow;
class Spacer;
class Stack;
} // namespace AM_Layout
namespace AM_StateButton
{
class Control;
}

// Told of every selection change a click made: the selected tags and the categories
// selected as a whole (every tag of the group matches), both sorted.
class AM_TagFilterDelegate
{
public:
    virtual ~AM_TagFilterDelegate() = default;
    virtual void selectionChanged(const std::vector<std::int64_t>& tags,
                                  const std::vector<std::int64_t>& groups) = 0;
};

// The tag panel of the preset browser ("TagFilter"): the tags of the "Presets" list's
// library as a column of foldable sections, "Categories", "Features", "Character" and
// "Favourites", each a header over line flows of state buttons, in a stack that is the
// filter's only child. Clicks on the buttons edit two sorted lists, the selected tags and
// the selected categories, and tell the delegate (the browser frame, which turns them into
// a search). In a pairs group (mode 1) a tag and its partner (even id n, odd id n + 1)
// exclude each other. Category buttons show one of five states: 0 inactive, 1 selected
// whole, 2 with selected tags, 3 current and selected whole, 4 current with selected tags;
// below them the tags of the current category and the selected category tags, each with a
// remove button. The buttons are built once the editor's drawing context can measure text
// (kMsg_SkinSetUp, or the layout client's tick). GUI thread only.
class AM_View_TagFilter : public AM_ControlClass<AM_View_TagFilter, AM_ViewControl>,
                          public AM_Layout::ResizeSetable,
                          public AM_View_MouseDelegate,
                          public AM_View_KeyDelegate,
                          public AM_LayoutClient,
                          private AM_TagLayoutSettings
{
public:
    static constexpr std::uint32_t kAlt = AM_Modifier::Alt;

    // What a button stands for (its user data "Type").
    enum ItemType : std::int32_t
    {
        kTag = 0,         // flat Categories, Features, Character, Favourites
        kCategory = 1,    // a sub-group of Categories
        kCategoryTag = 2, // a tag of the current category
        kSelectedTag = 3, // a selected category tag
        kRemove = 4,      // the "X" after a selected category tag
    };

    AM_View_TagFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_TagFilter() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "TagFilter", .width = 200.0f, .height = 100.0f};

    void setDelegate(AM_TagFilterDelegate* d) { delegate = d; }
    // Copies the lists in (a list that is the filter's own is not copied), brings the
    // buttons' states up to date and lays the filter out again.
    void setSelection(const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& groups);
    void updateButtons();
    const std::vector<std::int64_t>& getSelectedTags() const { return selectedTags; }
    const std::vector<std::int64_t>& getSelectedCategories() const { return selectedCategories; }
    std::optional<std::int64_t> getCurrentCategory() const { return currentCategory; }

    // The clicks on the buttons, by what they stand for.
    void toggleTag(std::int64_t tag);
    void clickCategory(std::int64_t group, std::uint32_t modifiers);
    void toggleCategoryTag(std::int64_t tag);
    void removeSelectedTag(std::int64_t tag);
    // The state of a category button.
    std::int32_t categoryState(std::int64_t group) const;
    // The selected tags that lie within the Categories group's sub-groups.
    std::vector<std::int64_t> selectedCategoryTags() const;

    // Builds the sections from the library's tag description (nothing without one).
    void rebuild();
    AM_Layout::Stack* getContentStack() const { return contentStack; }
    // The buttons of a section's flow ("Categories", "SubCategories",
    // "SelectedCategoryTags", "Features", "Character", "Favourites"); none when absent.
    std::vector<AM_StateButton::Control*> buttonsOf(const std::string& flow) const;
    AM_View_Header* headerOf(const std::string& group) const;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void draw(AM_Context& context) override;
    // The sections and the scroll bar follow the filter wherever a layout moves or sizes it.
    void boundsChanged() override;
    // The sections are clipped to the filter; the scroll bar is drawn over them.
    bool paintsItself() const override { return true; }
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                  bool siblings) override;
    void drawOverlay(AM_Context& context, const AM_Rect& dirty) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    // A second press in quick succession on the bar pages again.
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override
    {
        playMouseDown(point, modifiers);
    }
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    const AM_ScrollBar& getScrollBar() const { return bar; }
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // A colour given to a slot reaches every header, separator and button inside.
    void setColour(AM_Colour* colour, std::int32_t index) override;
    // The edit menu: the filter's name over the base entries.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    static constexpr std::int32_t kCmdClientPane = 16;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // The buttons' delegate: a press is a click.
    void delegateDoubleClick(AM_ViewControl*, const vec2&, std::uint32_t) override {}
    bool delegateMouseDown(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult delegateMouseDrag(AM_ViewControl*, const vec2&) override
    {
        return AM_DragResult::KeepPointer;
    }
    void delegateMouseUp(AM_ViewControl*, const vec2&) override {}
    void delegateMouseWheel(AM_ViewControl*, std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                            const vec2& point) override
    {
        mouseWheel(dx, dy, modifiers, point, false);
    }
    // Return and space click the focused button.
    bool delegateKeyEvent(AM_ViewControl* control, std::int32_t key, std::uint32_t modifiers) override;
    // The deferred work: a rebuild once the context measures, then the button states.
    void updateLayout() override;

private:
    const AM_Tags::Description* description() const;
    ModulePresetList* presetList() const;
    bool anySelectedIn(std::int64_t group) const;
    // The flows of type-0 tag buttons: Features, Character, Favourites and flat Categories.
    std::vector<AM_Layout::LineFlow*> plainTagFlows() const;
    void tell();
    void itemClicked(AM_StateButton::Control& button, std::uint32_t modifiers);
    void updateCategoryStates();
    void updateSubCategoryStates();
    void rebuildSubCategories();
    void rebuildSelectedTags();
    void updateFlowVisibility();
    bool selectedFlowWanted() const;
    void applyColours();
    void relayout();
    void layoutContentRect();
    // The bar's rectangles and the content's length, then the stack moved to the position.
    void layoutScrollBar();
    void placeContent();

    AM_View_Header* makeHeader(const AM_Tags::TagGroup& group);
    AM_Layout::LineFlow* makeLineFlow(std::int32_t mode, const std::string& name);
    AM_Layout::Spacer* makeSeparator();
    AM_Layout::Stack* makeSectionStack();
    void buildGroupedCategories(const AM_Tags::TagGroup& categories);
    void buildFlatCategories(const AM_Tags::TagGroup& categories);
    void buildTagSection(const AM_Tags::TagGroup& group, std::int32_t nameKind);
    AM_StateButton::Control* makeTagButton(std::int64_t id, const std::string& text, ItemType type);
    AM_StateButton::Control* makeRemoveButton(std::int64_t id);
    void configureButton(AM_StateButton::Control& button, bool fiveStates, bool keyDelegate);
    void clearFlow(AM_Layout::LineFlow* flow);
    std::optional<std::int64_t> leftOutShowcase() const;

    std::vector<std::int64_t> selectedTags;
    std::vector<std::int64_t> selectedCategories;
    std::optional<std::int64_t> currentCategory;
    AM_TagFilterDelegate* delegate = nullptr;

    // Layout settings beside the tag layout's (which are the properties).
    std::int32_t separatorLineAlign = 1;

    AM_Rect contentRect{};
    float scrollBarWidth = 16.0f;
    AM_ScrollBar bar;
    AM_Layout::Stack* contentStack = nullptr;
    AM_Layout::LineFlow* categoriesFlow = nullptr;
    AM_Layout::LineFlow* subCategoriesFlow = nullptr;
    AM_Layout::LineFlow* selectedCategoryTagsFlow = nullptr;
    AM_Layout::LineFlow* flatCategoriesFlow = nullptr;
    AM_Layout::Spacer* subCategoriesSeparator = nullptr;
    AM_Layout::Spacer* selectedTagsSeparator = nullptr;
    std::vector<AM_Layout::LineFlow*> tagFlows; // Features, Character, Favourites
    bool buttonsDirty = true;
    bool rebuildPending = true;
    bool subCategoriesDirty = true;
};
