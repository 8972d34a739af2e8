#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/panes/AM_GridStructure.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_LayoutClient.h"
#include "AM_View/panes/AM_ModuleSelectorFace.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/AM_View_Delegates.h"
#include "AM_View/Controls/presets/AM_View_PresetManager.h"
#include "ObjectLibrary/AM_ClipboardInitiator.h"

struct AM_ModuleTableEntry;
class AM_View_Header;
namespace AM_Layout
{
class Stack;
class LineFlow;
} // namespace AM_Layout
namespace AM_StateButton
{
class Control;
}

// The pane from which a module is installed into a cell of the module grid (skin type
// "ModuleSelector"): one button per module of the grid's default arrangement, sorted
// under a header per display group (the engine names the groups in a comma-separated
// text). It sits in a scroll view, out of sight until the grid slides it in for an empty
// cell; a click on an installable module's button asks the grid to install it, a right
// click offers the module's presets, and a module button dragged onto a grid cell installs
// the module there (the drag carries its short name). Buttons show whether the current
// arrangement holds the module (state 0) or has it free to install (state 1). The content
// is built and refreshed between frames, as a layout client. GUI thread only.
class AM_View_ModuleSelector : public AM_ControlClass<AM_View_ModuleSelector, AM_ViewControl>,
                               public AM_Layout::ResizeSetable,
                               public AM_LayoutClient,
                               public AM_View_MouseDelegate,
                               public AM_ModuleSelectorFace,
                               public AM_Clipboard::Initiator
{
public:
    using Delegate = AM_ModuleSelectorDelegate;
    enum Port : std::int32_t
    {
        kPortStructure = 0,
        kPortDisplayGroups = 1,
        kPortDefaultStructure = 2,
    };
    static constexpr float kButtonWidth = 56.0f, kButtonHeight = 14.0f;
    static constexpr float kSlideMs = 200.0f;

    struct Category
    {
        std::string name;
        AM_View_Header* header = nullptr;
        std::vector<const AM_ModuleTableEntry*> modules;
    };

    AM_View_ModuleSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_ModuleSelector() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ModuleSelector", .width = 200.0f, .height = 100.0f};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // A press on the selector itself reports that nothing was chosen.
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    // Only counts: each call logs how many came before it (one count for the process).
    AM_DragResult mouseDrag(const vec2& point) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override { mouseDown(point, modifiers); }
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void draw(AM_Context& context) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    // The fifteen layout records, then the resize records.
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The grid's side.
    std::int32_t getSlideState() const override { return slideState; }
    void setSlideState(std::int32_t state) override { slideState = state; }
    bool isSliding() const override { return sliding; }
    // In from the right over the scroll view, and out again (then hidden); 200 ms each,
    // eased out. Nothing outside a scroll view.
    void slideIn() override;
    void slideOut() override;
    // While out the selector keeps its visibility: a pane that shows its layer, or a skin
    // that shows its controls, does not bring it back over the scroll view.
    bool keepsVisibility() const override { return slideState == 0 && !showingItself; }
    void setDelegate(Delegate* d) override
    {
        delegate = d;
        delegateObject = dynamic_cast<const AM_Object*>(d);
    }
    Delegate* getDelegate() const { return delegate; }

    // The module buttons' mouse.
    void delegateDoubleClick(AM_ViewControl*, const vec2&, std::uint32_t) override {}
    bool delegateMouseDown(AM_ViewControl* button, const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult delegateMouseDrag(AM_ViewControl*, const vec2&) override
    {
        return AM_DragResult::KeepPointer;
    }
    void delegateMouseUp(AM_ViewControl* button, const vec2& point) override;
    void delegateMouseWheel(AM_ViewControl* button, std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                            const vec2& point) override;

    // Builds the content once the context can measure text, else refreshes the buttons'
    // states after an arrangement change.
    void updateLayout() override;
    void rebuildCategories();
    void buildContent();
    void updateButtonStates();
    void applyLayoutProperties();
    // Shows or hides each header's buttons as the header is open or folded.
    void enflateChanged();
    const AM_ModuleTableEntry* moduleInfoOfButton(const AM_ViewControl* button) const;

    // Drags of the pressed module button: one item with the module's short name (the key
    // the grid takes) and its short module type, marked as dragged out of a selector, at
    // the press point. Offered as unpack or copy.
    static constexpr std::int32_t kShortModuleNameKey = 32, kShortModuleTypeKey = 30;
    void fillDragItems(AM_Clipboard::Items& items) override;
    std::uint32_t allowedDragEffects() const override;
    std::string getSourceName() const override;
    AM_View_PresetManager::DragItemStyle getDragItemStyle() const;
    const AM_ViewControl* getPressedButton() const { return pressedButton; }

    const std::vector<Category>& getCategories() const { return categories; }
    const std::map<std::string, AM_StateButton::Control*>& getButtons() const { return buttons; }
    const GridStructure& getCurrent() const { return current; }
    const GridStructure& getDefault() const { return defaultStructure; }
    AM_Layout::Stack* getStack() const;
    bool isLayoutPending() const { return layoutPending; }

    // Layout settings (skin and inspector).
    float layoutLineHeight = 16.0f;
    float moduleItemSpacing = 4.0f;
    std::int32_t moduleSeparatorLineAlign = 0;
    std::int32_t headerAlignment = 0;
    std::int32_t headerTrianglePosition = 0;
    float headerFontSize = 10.0f;
    float headerFontVOffset = -2.0f;
    float headerLineSize = 1.0f;
    float stackSpacing = 0.0f;
    float contentFontSize = 10.0f;
    float layoutMarginH = 0.0f;
    float layoutMarginV = 0.0f;
    std::int32_t stackAlignment = 1;
    float stackMarginH = 0.0f;
    float stackMarginV = 0.0f;

private:
    // Copies a tagged structure, at most its 780 bytes; false for a block without the tag.
    bool copyStructure(const void* value, std::int32_t port, GridStructure& into, const char* untagged);
    AM_View_Header* createHeader(const std::string& name);
    AM_Layout::LineFlow* createLineFlow(const std::string& name);
    AM_StateButton::Control* createModuleButton(const std::string& shortName, std::int32_t moduleId);
    void configureHeader(AM_View_Header& header);
    void configureFlow(AM_Layout::LineFlow& flow);
    void slide(float fromX, float toX, bool out);

    GridStructure current{};
    GridStructure defaultStructure{};
    std::vector<Category> categories;
    std::map<std::string, AM_StateButton::Control*> buttons;
    std::int32_t slideState = 0;
    bool sliding = false;
    // Where the running slide ends, for a skin load that finishes it at once.
    std::optional<vec2> slideTarget;
    bool layoutPending = false, gridChanged = false, rememberedVisible = false;
    AM_ViewControl* pressedButton = nullptr;
    // The press became a drag: its release installs nothing (the drop did, or nothing should).
    bool pressDragged = false;
    // Set while the slides show or hide the selector themselves.
    bool showingItself = false;
    void showItself(bool shown);
    vec2 pressPoint{0, 0};
    Delegate* delegate = nullptr; // not owned
    // The delegate's control, kept to know its deletion notice.
    const AM_Object* delegateObject = nullptr;
};
