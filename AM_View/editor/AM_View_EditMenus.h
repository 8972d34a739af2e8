#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_PaletteClient.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// One row of the skin editor's inspector. The inspector (AM_ViewControl::fillInspector)
// points each row at one thing of the control being edited: a colour slot, a graphic slot,
// a port, its name or one of its properties. A row can also show an integer of the editor
// (the cloning mode, the grid of the skin root) as one of a list of named choices.
//
// The row shows a label and the value's text; a click changes the value: a colour slot
// through the row's own colour menu, graphic slots and ports through the same choices the
// edit menu offers (that menu belongs to the edited control, so its edit commands carry
// the choice out), yes/no properties by flipping and named choices through a menu of the
// names. A double click opens the text input on the name or a text, and sets a number
// property back to its default; the wheel steps numbers. A rename through the row ends in
// the control (which keeps names unique), then the row tells its boss (kMsg_ControlCreated).
//
// As a channel slider of the colour editor it edits one component of a colour (red,
// green, blue, alpha, gradient location, hue, saturation, value) as a whole number
// (0 .. 255, hue 0 .. 360): a drag moves it by one per pixel sideways, the wheel by one per
// notch, a context click offers copying and pasting the colour. Every press records the
// colour for undo first; with Alt held the change goes to the whole gradient.
//
// The edited control may go while the inspector still shows it; the row then forgets it.
// GUI thread only.
class AM_View_EditMenus : public AM_ControlClass<AM_View_EditMenus, AM_ViewControl>,
                          public iColourComponentEditor,
                          public iInternalPaletteDrag
{
public:
    // What the row edits. Nothing is the row before anything was bound, or after its
    // control went.
    enum EditmenuMode : std::int32_t
    {
        k_EditmenuMode_Nothing = -1,
        k_EditmenuMode_Integer = 0,
        k_EditmenuMode_ColourSlot = 1,
        k_EditmenuMode_GraphicSlot = 2,
        k_EditmenuMode_ParameterPort = 3,
        k_EditmenuMode_Text = 4,
        k_EditmenuMode_ColourComponent = 6,
        k_EditmenuMode_Layer = 7,
        k_EditmenuMode_Property = 8,
    };
    // Component kinds of a colour slider.
    enum Component : std::int32_t
    {
        kRed = 0,
        kGreen = 1,
        kBlue = 2,
        kAlpha = 3,
        kLocation = 4,
        kHue = 5,
        kSaturation = 6,
        kValue = 7,
    };
    // The colour slots, each filled at first with the theme's "default" + slot name.
    enum ColourSlot : std::int32_t
    {
        kSlotBackground = 0,
        kSlotBorder = 1, // 1 pixel wide, 3 for a highlighted slider
        kSlotText = 2,   // opaque black when empty
        kSlotHiLite = 3,
        kSlotCount = 4,
    };
    static constexpr std::int32_t kComponentMenuKind = 0;
    // The modifier bits of a context click and of Alt.
    static constexpr std::uint32_t kContextClick = AM_Modifier::Secondary;
    static constexpr std::uint32_t kAltKey = AM_Modifier::Alt;
    static constexpr std::int32_t kChoiceMenuKind = 108;
    // The control-specific item of the row's edit menu.
    static constexpr std::uint32_t kIterateItem = 1;

    AM_View_EditMenus(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_EditMenus() override;
    // The control is going: the row stops showing it, or the integer it owns.
    void forgetControl(AM_ViewControl* control);

    // Colour slot `index` of the control: "no colour object" without a control, "n/a"
    // for a slot the control does not have.
    void editColourSlot(AM_ViewControl* control, std::int32_t index);
    void editGraphicSlot(AM_ViewControl* control, std::int32_t index);
    void editParameterPort(AM_ViewControl* control, std::int32_t index);
    // A text buffer of the control (its name), editable up to capacity - 1 characters by a
    // double click, under the caption (none keeps the label). The buffer stays the caller's.
    void editText(AM_ViewControl* control, char* text, std::int32_t capacity, const char* caption);
    // The control's layer `layer`: the row shows its name ("* name" while it is the current
    // layer) and a click makes it the current one.
    void editLayer(AM_ViewControl* control, std::int32_t layer);
    // One property of the control: a number with or without names edits like
    // editInteger, a text like editText (by a double click), floats and yes/no in the
    // property mode; the control hears each change through propertyChanged.
    void editProperty(AM_ViewControl* control, const AM_View_Property& record);
    // The integer at `value` as one of `names` (the value `first` is the first name,
    // values run up to `last`); the owner is redrawn after a change.
    void editInteger(AM_ViewControl* owner, const char* label, std::int32_t* value,
                     std::vector<std::string> names, std::int32_t first, std::int32_t last);

    // One component of the colour for the colour view (null for none: the slider is
    // unbound); other kinds than 0 .. 7 edit red. Highlighted sliders belong to the
    // gradient element under the pointer.
    void editColourComponent(AM_View_ColourView* view, AM_Colour* colour, std::int32_t component,
                             bool highlighted) override;
    AM_Colour* getComponentColour() const
    {
        return menuMode == k_EditmenuMode_ColourComponent ? componentColour : nullptr;
    }
    std::int32_t getComponent() const { return component; }
    std::int32_t getComponentValue() const { return componentValue; }
    std::int32_t getComponentMax() const { return component == kHue ? 360 : 255; }
    bool isHighlighted() const { return highlighted; }
    // The component of the bound colour (degrees for hue, else 0 .. 1).
    float readComponent() const;
    // Clamps the working value, writes it into the colour and tells who shows the colour;
    // a property's control redraws. The other modes keep no working value (they write
    // through at once).
    void commitValue();

    EditmenuMode getMenuMode() const { return menuMode; }
    AM_ViewControl* getTarget() const { return target; }
    std::int32_t getSlotIndex() const { return slotIndex; }
    // Rebuilds the caption of the slot, port and text modes from the target: the colour's or
    // graphic's name, "module: parameter", the text (at most 62 bytes); " . " for nothing
    // there. The other modes keep it.
    void updateCaption();
    const std::string& getCaption() const { return caption; }
    // The label beside the value.
    void setAttachedLabelText(const char* text) { label = text ? text : ""; }
    // The drawing settings a clone keeps: alignment and flags of the value text, its font
    // size and vertical offset.
    void copySettingsTo(AM_View_EditMenus& other) const;
    void cloned(AM_ViewControl* copy) override;
    // Follows what the row shows: another colour, graphic or parameter in the target's
    // slot, or another value of the bound integer or component, redraws the row.
    void timerTick() override;
    // A colour dragged out of a palette onto a colour-slot row goes into the slot.
    bool acceptsPaletteDrop(const vec2& point, const char* type) override;
    void dropPaletteItem(const vec2& point, void* payload, const char* type) override;
    // The skin property "iterate" (any value sets it); written back only when set.
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    bool iterate = false;
    std::int32_t textAlign = 1;
    std::int32_t textFlags = 1;
    float fontSize = 9.0f;
    float textOffsetY = -2.0f;
    // The texts the row shows now.
    std::string getLabelText() const;
    std::string getValueText() const;

    void draw(AM_Context& context) override;
    // Text rows start the text input; a number property goes back to its default.
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    // The edit menu adds the checkable "iterate" to the control's entries.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EditMenus", .width = 64.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft, .category = 1};

private:
    void point(EditmenuMode what, AM_ViewControl* control, std::int32_t slot);
    // The colour-slot menu: "None", the last colour assigned, "Standard", "Default", one
    // sub-menu per repeating name prefix, then the colours themselves.
    bool showColourSlotMenu(const vec2& where, std::uint32_t modifiers);
    // Puts the colour (null for none) into the target's slot and remembers it for the menu.
    void assignColour(AM_Colour* colour);
    void syncComponentValue();
    bool componentMenuCommand(std::int32_t item);
    void drawComponent(AM_Context& context);
    void drawTexts(AM_Context& context);
    void setTextColour(AM_Context& context) const;
    // The bound integer takes the value, kept within valueMin .. valueMax; its owner redraws.
    void writeInteger(std::int32_t value);
    // One checkable item per value name, the current value's checked; the checked item's
    // position in the menu (0 for none).
    std::int32_t addValueNameItems();
    // The port's parameters by module; a greyed entry when no module has one it takes,
    // and "Unassign <parameter>" while one is connected.
    void addPortMenuEnd(AM_ViewMan& vm);
    // What the slot, port or text mode shows in the target now.
    const void* observed() const;

    EditmenuMode menuMode = k_EditmenuMode_Nothing;
    AM_ViewControl* target = nullptr;
    // The thing last seen in the observed place (a colour, graphic or parameter), or the
    // last seen value of the bound integer.
    const void* referencePointer = nullptr;
    std::int32_t lastSeenValue = 0;
    std::int32_t slotIndex = 0;
    AM_View_Property propertyRecord{};
    // The integer or text mode edits propertyRecord of the control: it is told of changes.
    bool editsPropertyRecord = false;
    std::string caption;
    bool inTextEndGuard = false;
    std::string label;
    char* text = nullptr;
    std::int32_t textCapacity = 64;
    AM_ViewControl* choiceOwner = nullptr;
    std::int32_t* intValue = nullptr;
    std::vector<std::string> valueNames;
    std::int32_t valueMin = 0;
    std::int32_t valueMax = 0;
    // The colour slider.
    AM_View_ColourView* colourView = nullptr;
    AM_Colour* componentColour = nullptr;
    std::int32_t component = kRed;
    std::int32_t componentValue = 0;
    bool highlighted = false;
    bool hsvComponent = false;
    bool applyToGradient = false;
    vec2 lastMousePos{0.0f, 0.0f};
};

// Makes the row class known to the registry unless a class of its name was provided.
void provideEditMenusClass();
