#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_LayoutClient.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/layout/AM_ScrollBar.h"
#include "AM_View/Controls/presets/AM_TagLayoutSettings.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "AM_View/Controls/AM_View_Delegates.h"

class ModulePresetList;
class AM_View_Header;
class AM_View_Label;
namespace AM_Layout
{
class LineFlow;
class Stack;
} // namespace AM_Layout
namespace AM_StateButton
{
class Control;
}

// The preset info pane of the preset browser ("PresetInspector"): the name and path of the
// preset selected in the "Presets" list, its author and bank, description and usage texts
// and its tags by the groups "Categories", "Features" and "Character". The meta data is
// the engine's (the PCore meta parameters of the loaded preset); two or more selected
// entries show "[Multiple Selection]".
//
// The content is a stack of rows the inspector builds itself: labels, foldable section
// headers over a wrapped label (description, usage) or a line flow of tag buttons, and
// spacers; it scrolls with the inspector's own bar at the right edge. The rows are built
// once the editor's drawing context can measure (a bounds change, or the layout client's
// tick after a preset, list or visibility change); port changes are brought in on the
// next tick.
//
// Tags are edited through context menus: a right click on a tag offers to remove it, one
// on a group's header lists the group's tags as tick entries; both offer "Create Search
// from Tags". Only a ready library is edited; in any other state the entries are shown
// greyed. After an edit the group's tags go back to the engine's meta parameter
// ("MetaCat", "MetaF", "MetaCha"). GUI thread only.
class AM_View_PresetInspector : public AM_ControlClass<AM_View_PresetInspector, AM_ViewControl>,
                                public AM_Layout::ResizeSetable,
                                public AM_View_MouseDelegate,
                                public AM_View_MenuDelegate,
                                public AM_LayoutClient,
                                private AM_TagLayoutSettings
{
public:
    // The text-entry request that renames the current preset (kMsg_TextInputDone).
    static constexpr std::int32_t kRenameRequest = 4;
    // Where a preset lies in the library, as the browser's tree shows it: the stored folder
    // "\Local\Pad" reads "Local/Pad" (the tree's top folder reads "/"). The machine's
    // directory behind it is no concern of a player's.
    static std::string libraryPlace(const std::u16string& storedFolder);
    // The ports, in the skin's order; all take text parameters.
    enum Port : std::int32_t
    {
        kPortName,
        kPortPath,
        kPortAuthor,
        kPortDescription,
        kPortUsage,
        kPortCategory,
        kPortFeatures,
        kPortCharacter,
        kPortBank,
        kPortCount
    };

    AM_View_PresetInspector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_PresetInspector() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PresetInspector", .width = 200.0f, .height = 100.0f};

    // Builds the rows again, fills them from the selection and lays them out; measures
    // with the editor's context, else with a plain one.
    void rebuild();
    // Reads the list's selection and current preset and the engine's meta data again.
    void updateFromSelection();
    // Opens the editor's text entry on the current preset's name; a confirmed new name
    // renames the preset (kMsg_TextInputDone with the rename request).
    void startRename();

    const std::string& getNameText() const;
    const std::string& getPathText() const;
    const std::string& getAuthorText() const;
    const std::string& getBankText() const;
    bool showsAuthorAndBank() const;
    // Wrapped lines and height of the description and usage texts.
    const std::vector<std::string>& getDescriptionLines() const;
    float getDescriptionHeight() const;
    float getUsageHeight() const;
    // The texts of a group's tag buttons ("Categories", "Features", "Character").
    std::vector<std::string> getTags(const std::string& group) const;
    std::vector<AM_StateButton::Control*> tagButtons(const std::string& group) const;
    // The section header of "Description", "Usage" or a tag group; null when absent.
    AM_View_Header* sectionHeader(const std::string& name) const;
    AM_Layout::Stack* getContentStack() const { return contentStack; }
    const AM_ScrollBar& getScrollBar() const { return bar; }
    const AM_Rect& getContentRect() const { return contentRect; }

    // What a tag menu is asked for: a tag (a right click on its button) or only its group
    // (one on the group's header).
    struct TagMenuRequest
    {
        std::optional<std::int64_t> tag;
        std::string text;
        std::int64_t group = 0;
    };
    // The request a tag button or a tag-group header stands for; none for other controls.
    std::optional<TagMenuRequest> requestFor(AM_ViewControl* control) const;
    // Empty when the list has no current preset.
    AM_Menu::Menu buildTagMenu(const TagMenuRequest& request);
    void removeTag(std::int64_t tag);
    void addTag(std::int64_t tag);
    // The tags of the tag's group (a category: of all the category's sub-groups) as
    // "Group:Tag, Group:Tag" into the group's meta parameter of the engine.
    void writeGroupTagsToEngine(std::int64_t tag);
    void createSearchFromTags();

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    // A double click on the name row renames the preset; elsewhere it is a press.
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    void draw(AM_Context& context) override;
    // The rows are laid out before they are painted and clipped to the inspector.
    bool paintsItself() const override { return true; }
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                  bool siblings) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // A colour or setting the skin gives after the rows were built reaches them on the
    // next rebuild.
    void setColour(AM_Colour* colour, std::int32_t index) override;
    void propertyChanged(const char* name) override;

    // The tag buttons' delegates: the press stays with the button; the menu is asked of
    // the menu delegate.
    void delegateDoubleClick(AM_ViewControl*, const vec2&, std::uint32_t) override {}
    bool delegateMouseDown(AM_ViewControl*, const vec2&, std::uint32_t) override { return false; }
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
    bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                       std::uint32_t modifiers) override;
    // The deferred work: a rebuild once the context measures, else the port values.
    void updateLayout() override;

private:
    ModulePresetList* presetList() const;
    AM_Context* measuringContext(AM_Context& fallback) const;
    void computeGeometry();
    void rebuildContent(AM_Context& context);
    void relayout();
    void layoutContent();
    void applyCategoriesRule();
    void showMeta(ModulePresetList& list, AM_Context& context);
    void fillTagSection(AM_View_Header* section, const std::vector<std::int64_t>& tags, std::int32_t mode,
                        AM_Context& context);
    void renameCurrentPreset();
    void placeContent();

    AM_View_Label* makeLabel(const char* name, const char* text, std::int32_t background, std::int32_t ink);
    AM_ViewControl* makeSpacer();
    AM_View_Header* makeHeader(const std::string& title);
    AM_View_Header* makeTextSection(const char* title);
    AM_View_Header* makeTagSection(const std::string& group, const std::string& title, std::int64_t id);
    AM_StateButton::Control* makeTagButton(std::int64_t tag, std::int64_t group, const std::string& text,
                                           AM_Context& context);
    AM_View_Label* sectionLabel(AM_View_Header* section) const;
    AM_Layout::LineFlow* sectionFlow(AM_View_Header* section) const;

    // Settings (properties): the tag layout's, then this one.
    float contentFontSize = 10.0f;

    float scrollBarWidth = 16.0f;
    AM_Rect contentRect{};
    AM_Rect lastDrawnBounds{};
    AM_ScrollBar bar;
    AM_Layout::Stack* contentStack = nullptr;
    AM_View_Label* nameLabel = nullptr;
    AM_View_Label* pathLabel = nullptr;
    AM_View_Label* authorLabel = nullptr;
    AM_View_Label* bankLabel = nullptr;
    AM_View_Header* descriptionSection = nullptr;
    AM_View_Header* usageSection = nullptr;
    AM_View_Header* categoriesSection = nullptr;
    AM_View_Header* featuresSection = nullptr;
    AM_View_Header* characterSection = nullptr;

    bool rebuildPending = false;
    bool updatesSuspended = false;
    bool valuesDirty = false;
    std::int64_t pendingTag = -1;
    bool lastVisible = false;
    bool nativePresetShown = true;
    std::array<char, 256> renameBuffer{};
    // The text entry's request datum.
    std::int32_t renameRequest = kRenameRequest;
    // What the name, path, author and bank rows show.
    std::string nameText;
    std::string pathText;
    std::string authorText;
    std::string bankText;
    bool authorShown = false;
};
