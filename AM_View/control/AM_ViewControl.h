#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AM_View/control/AM_DragResult.h"
#include "AM_View/objects/AM_Exec.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_KeyCode.h"
#include "AM_View/graphics/AM_Rect.h"
#include "ObjectLibrary/AM_PreferencesView.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;
struct AM_MenuEntry;

// The pop-up table's menu types (a control's own menus, and the edit-mode menus a control
// opens for itself or for its target) and the command kinds, the low 16 bits of an entry's
// identifier, that the edit-mode menus share.
inline constexpr std::int32_t AM_MenuType_ControlMenu = 0;
inline constexpr std::int32_t AM_MenuType_EditMenu = 0x7fffffff;
inline constexpr std::int32_t AM_EditMenuCmd_SetGraphic = 4;
inline constexpr std::int32_t AM_EditMenuCmd_ControlSpecific = 5;
inline constexpr std::int32_t AM_EditMenuCmd_ConnectParameter = 6;
inline constexpr std::int32_t AM_EditMenuCmd_SelectModule = 7;
inline constexpr std::int32_t AM_EditMenuCmd_SelectShape = 17;
inline constexpr std::int32_t AM_EditMenuCmd_AssignColour = 18;
inline constexpr std::int32_t AM_EditMenuCmd_ValueName = 27;

class AM_ViewControl;
class AM_View_Pane;
struct AM_PreferenceDefinition;
class View_AbstractButtonActionProvider;
struct AM_ControlTypeEntry;
struct AM_ModuleTableEntry;
struct AM_ParamInfo;
struct AM_NamedValueList;
namespace AM_ValueToString
{
class Converter;
}
namespace AM_Menu
{
class Menu;
}

// What a control class declares about one of its ports: its number (its index), its name
// and the parameter kinds it accepts.
struct AM_ViewPortDefinition
{
    std::uint32_t number = 0;
    char name[32] = {};
    std::int32_t numTypes = 0;
    const std::int32_t* types = nullptr;
};

// One parameter port of a control. The plug-in interface's connection table points at
// these records, so a port stays where it is for as long as it is connected.
struct AM_ParameterPort
{
    std::int32_t port = 0;           // the control's own number for the port
    AM_ViewControl* owner = nullptr; // the control the port belongs to
    std::int32_t parameter = -1;     // the parameter position it is connected to, -1 for none
    const AM_ViewPortDefinition* definition = nullptr;
    std::int32_t parameterOffset = 0;
    std::int32_t watchers = 0;
    float value = 0.0f;
    const AM_ValueToString::Converter* converter = nullptr; // the value text's maker, if any
};

// The base of every editor control: its rectangle and place in the control tree, its
// parameter ports, its colour and graphic slots, its visibility per layer, its selection
// in edit mode and the hit tests that find it under the mouse.
//
// Bounds are absolute editor coordinates. A child added with an offset is converted
// from its parent-relative position once, when it is attached. GUI thread only.
class AM_ViewControl : public AM_GuiObject, public AM_View_IPreferenceListener
{
public:
    static constexpr std::uint32_t kObjectFlagControl = 0x800;
    static constexpr std::uint32_t kObjectFlagTimer = 0x80000;
    static constexpr std::uint32_t kObjectFlagDisplay = 0x800000;
    static constexpr std::uint32_t kKindControl = 2048; // the host's mask for control notices

    // controlFlags
    static constexpr std::uint32_t kEditMode = 0x10000;
    static constexpr std::uint32_t kFixed = 0x20000;
    static constexpr std::uint32_t kNoHandles = 0x40000;
    static constexpr std::uint32_t kNotResizable = 0x80000;
    static constexpr std::uint32_t kSelected = 0x100000;
    static constexpr std::uint32_t kSelectedByAncestor = 0x200000;
    static constexpr std::uint32_t kDisposing = 0x1000000;
    static constexpr std::uint32_t kSuppressed = 0x2000000;
    // Made by another control (a rack's slot views): left out of the edit menus' pick
    // lists. Its own bit, not the disposing one: a disposing control leaves the timer and
    // display chains and tells the others when it goes, where a generated one keeps
    // ticking and showing its values.
    static constexpr std::uint32_t kGenerated = 0x4000000;

    static constexpr std::int32_t kCmdChooseContainer = 16;
    static constexpr std::int32_t kCmdChooseColour = 18;
    static constexpr std::int32_t kCmdLinkListener = 24;
    struct MenuTypeQuery
    {
        const char* typeName = nullptr;
        std::int32_t command = 0;
        const AM_ViewControl* current = nullptr;
        // Controls inside this one (the asker's own children, say) do not answer.
        const AM_ViewControl* skipWithin = nullptr;
    };
    struct MenuColourQuery
    {
        std::int32_t subMenuBase = 0; // +1 immutable colours, +2 mutable "default…" colours
        std::int32_t slot = 0;
    };

    // The data of a prototype's resize notice: the edge deltas it applied.
    struct ResizeChange
    {
        std::int32_t kind = 0;
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    };

    // Handlers a subclass adds: a message handler answers its message before the base
    // protocol sees it; a preference handler receives the value of its key.
    using MessageCallback = std::function<std::int32_t(AM_Object* sender, std::int32_t argument, void* data)>;
    using PreferenceCallback = std::function<void(const char* value)>;

    static constexpr float kMinimumSize = 6.0f;

    AM_ViewControl(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_ViewControl() override;

    // The class's registry record; the base has none.
    virtual const AM_ControlTypeEntry* getTypeName() const { return nullptr; }
    // The named actions the control offers to buttons; none in the base.
    virtual View_AbstractButtonActionProvider* getButtonActionProvider() { return nullptr; }

    // --- ports ------------------------------------------------------------------------
    std::int32_t getNumPorts() const { return numPorts; }
    AM_ParameterPort* getPort(std::int32_t index)
    {
        return index >= 0 && index < numPorts ? &ports[static_cast<std::size_t>(index)] : nullptr;
    }
    // A parameter shown through `port` changed; `value` points at a float, or at the
    // parameter's data for complex parameters. The result goes back to the editor's caller.
    virtual std::int32_t setParameterValue(std::int32_t port, const void* value);
    // The change should also be shown (a value bubble, the info line).
    virtual void showParameterValue(std::int32_t port, const void* value);
    // A value's text made by the registered converter of that name (the plain "generic"
    // one when none is registered), formatted with its unit. A whole-number or reference
    // parameter's value is read as a whole number: `truncate` cuts it, else it is rounded.
    std::string converterValueText(const char* converterName, const AM_ParamInfo& parameter, float value,
                                   bool truncate, std::uint32_t flags = 0) const;
    std::string converterValueText(const AM_ValueToString::Converter& converter,
                                   const AM_ParamInfo& parameter, float value, bool truncate,
                                   std::uint32_t flags = 0) const;
    // The parameter's value text of every integer step of its range (the interface's own
    // texts), for controls that name a value the parameter does not hold yet.
    std::vector<AM_Name32> listParameterValueStrings(const AM_ParamInfo& parameter) const;
    // A text message addressed to this control by its name.
    virtual void receiveCom(const char* subject, const char* body);

    // A command of a popup menu this control opened (or, for entries that apply to the
    // whole selection, a menu another selected control opened); true when handled. Entry
    // number 0 (nothing chosen) is handled without doing anything. The base handles the
    // play-mode (kind 0) commands of its shared entries: 29 assign to a meta parameter,
    // 30 set a value, 31 and 32 learn and unlearn, 33 lock, 34 the wheel raster switch;
    // and the commands of the edit menu (kind kEditMenuKind, see EditCommand).
    virtual bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                    const AM_MenuEntry& entry);

    // --- the edit-mode menu and the inspector (AM_ViewControlEditMenu.cpp) --------------
    // The menu kind of the edit menu; play-mode menus are kind 0.
    static constexpr std::int32_t kEditMenuKind = 0x7FFFFFFF;
    enum EditCommand : std::int32_t
    {
        kEditCreateControl = 1,
        kEditRename = 2,
        kEditControlsForModule = 3,
        kEditGraphic = 4,
        kEditParameter = 6,
        kEditSelectModule = 7,
        kEditSelectChildren = 8,
        kEditLocked = 11,
        kEditOrder = 12,
        kEditSelectLayer = 13,
        kEditNewLayer = 14,
        kEditLayerMask = 15,
        kEditColour = 18,
        kEditMarkTemplate = 19,
        kEditStyleFromTemplate = 20,
        kEditSizeFromTemplate = 21,
        kEditNothing = 22,
        kEditListener = 24,
        kEditSizeToFit = 25,
        kEditReassignChildren = 26,
    };
    // Adds the edit entries of this control to the view manager's flat menu; at top level
    // the menu is begun first and shown last, and the answer is the popup's.
    virtual bool buildEditMenu(const vec2& point, bool topLevel);
    // The module the parameter menus show when there are too many to list them all; one
    // value for the process.
    static std::int32_t getEditorSelectedModule();
    static void setEditorSelectedModule(std::int32_t index);
    // Fills the colour slot and the inspector, and remembers the colour for the next menu.
    void applyColourAndRemember(AM_Colour* colour, std::int32_t index);
    // Points the skin editor's inspector rows at this control: its colours, graphics,
    // ports, name and properties, one row each, cloning rows the editor skin lacks.
    virtual void fillInspector();
    // Sizes the inspector pane to `rows` rows below its rider, which opens and closes it
    // (a pane whose current layer is named "-" is closed).
    static void layoutInspectorRider(AM_ViewMan& viewMan, const char* rider, const char* pane,
                                     std::int32_t rows);
    // The choices of one colour slot, graphic slot or port as the edit menu lists them,
    // into sub-menu `menu` of the flat table (the inspector rows open these alone). The
    // graphics are the view manager's addGraphicItems and the colours the colour-slot menu
    // of the rows: the control lists them, so that its own edit command sets the slot (and
    // runs what colourSlotChanged would) for the menu and the rows alike.
    void addColourChoices(std::int32_t menu, std::int32_t slot);
    void addGraphicChoices(std::int32_t menu, std::int32_t slot);
    void addPortChoices(std::int32_t menu, std::int32_t port);
    // Opens the text input on the control's name; the edit ends with kMsg_TextInputDone.
    void startRename();
    // Layered controls name, choose and add their layers; the base has none.
    virtual const char* getLayerName(std::int32_t) const { return nullptr; }
    virtual void selectLayer(std::int32_t) {}
    virtual bool addLayer() { return false; }

    // --- context menus and modulation queries (AM_ViewControlMenus.cpp) ------------------
    static constexpr std::int32_t kMaxMenuParameters = 20;
    enum MenuCommand : std::int32_t
    {
        kCmdAssignMeta = 29,
        kCmdSetValue = 30,
        kCmdMidiLearn = 31,
        kCmdMidiUnlearn = 32,
        kCmdLock = 33,
        kCmdWheelRaster = 34,
    };
    // The parameters of the first twenty ports by port index, null where a port has none.
    // The control's scratch list menuParameters, made afresh for each menu. The menus and
    // the modulation-source drop queries see these; a control that offers fewer of its
    // ports there answers fewer.
    virtual std::vector<AM_ParamInfo*> collectMenuParameters() const;
    static bool isLearnable(const AM_ParamInfo& parameter);
    static bool isLockable(const AM_ParamInfo& parameter);
    // "All"/"MouseWheel Raster" is "YES".
    static bool isWheelRastered(AM_ViewMan& viewMan);
    // The lock entry, then (unless the editor has a "MidiLearnPane" or nothing is
    // learnable) the learn and unlearn entries and the wheel raster switch, into the
    // flat popup table under `parent`.
    static void addMidiLearnMenuItems(std::int32_t parent, AM_ViewMan& viewMan,
                                      AM_ParamInfo* const* parameters, std::int32_t count);
    // The same entries as menu actions with their own callbacks.
    static void addMidiLearnActions(AM_Menu::Menu& menu, AM_ViewMan& viewMan, AM_ViewControl* control,
                                    AM_ParamInfo* const* parameters, std::int32_t count);
    // Only the learn and unlearn entries, at the top of the flat table (the learn pane's menu).
    static void addMidiLearnEntries(AM_ViewMan& viewMan, AM_ParamInfo* const* parameters, std::int32_t count);
    // The MIDI-learn entries for this control's ports, in the flat table under `parent`
    // and as actions of a menu.
    virtual void addMidiLearnItems(std::int32_t parent);
    virtual bool addMidiLearnMenuEntries(AM_Menu::Menu& menu);
    // Whether MIDI learn may take the control as its target, so that its learn state is
    // drawn on it; a class that offers itself to MIDI learn answers true.
    virtual bool isMidiLearnable() const { return false; }
    // One "assign to" sub-menu per continuous, meta-assignable port, listing the meta
    // parameters with a check on those that already drive the port's parameter.
    virtual void addAssignMenuItems(AM_Menu::Menu& menu);
    // Command 29 of the flat menu: meta parameter `meta` drives the port's parameter.
    bool assignMetaParameter(std::int32_t port, std::int32_t meta);
    // A preset selector answers the module whose presets it chooses ("Presets" for the
    // sound's); other controls answer null. The key p finds the sound's selector by it.
    virtual const char* getPresetSelectorModule() const { return nullptr; }
    // "none", then one sub-menu per graphic folder (all seventeen, sorted by name) with
    // the folder's listed graphics sorted by name; choosing one hands it to `choose`.
    static void addItemListMenu(AM_ViewControl* owner, AM_Menu::Menu& menu,
                                std::function<void(AM_Graphic*)> choose, AM_Graphic* current, bool enabled);
    // "Attach Pane": every layered pane of the editor but the control itself; the choice
    // goes into `pane` and the control redraws.
    static void addAttachPaneMenuItem(AM_ViewControl* control, AM_Menu::Menu& menu, AM_View_Pane*& pane);
    // "Value To String": the registered converters, port 0's checked (a port without one
    // gets "generic" first, so one always shows checked); the choice goes to port 0.
    static void addValueToStringMenuItem(AM_ViewControl* control, AM_Menu::Menu& menu);
    // The same choice in the flat popup table: a sub-menu titled `title` with "None"
    // (command `command`) and one entry per converter (command 16, index 1, the converter
    // as payload); the control classes that add it handle the commands.
    static void addControlTypeMenu(AM_ViewControl* control, const char* title, std::int32_t command);
    // Locks or unlocks every lockable port parameter, then redraws.
    void setPortsLocked(bool lock);
    // A modulation source dragged over the control: kind 0 as a source selection, kind 1
    // as a destination. The source is `index` when it is a valid source index, else
    // found by `name` among the interface's source names.
    virtual bool getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index);
    virtual bool acceptsModulationDestination(std::int32_t kind, const char* name, const std::int32_t* index);
    virtual void setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index);
    virtual const AM_ParamInfo* getModulationDestination(std::int32_t kind, const char* name,
                                                         const std::int32_t* index);
    // The nearest ancestor of type "Rack" or "StackedRack"; the walk stops at an ancestor
    // without a type.
    AM_ViewControl* findParentRack() const;
    // This control, its subtree and its following siblings' subtrees, where of that type.
    void collectControlsOfType(const char* typeName, std::vector<AM_ViewControl*>& list);
    std::string localize(const std::string& text) const;
    static std::string formatBoundsText(float x, float y, float width, float height);

    // Before an edit through a port: pushes a record of the port's parameter onto the
    // open undo group; false when the port has no parameter or it is not one the
    // records capture (or its flags keep it out of undo).
    bool recordParameterUndo(std::int32_t port);

    // A "Label" child that shows the control's name, placed by the alignment code in bits
    // 8 to 13 of `placement`, in edit mode and shown in all layers; null when the view
    // manager cannot make a label.
    virtual AM_ViewControl* createLabel(std::uint16_t placement);
    // Unless this is a container: the text goes to the first child when that is a label.
    virtual void setLinkedLabelText(const char* text);
    // Unless this is a container: the first child's text when that is a label, else this
    // control's own text when it is one; null otherwise.
    virtual const char* getLabelText();
    // The one way to give any label a short text (at most 254 characters); a control
    // that is no label is left alone.
    static void setLabelText(AM_ViewControl* label, const char* text);
    bool isLabel() const;

    // --- the message protocol ---------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void addMessageHandler(std::uint32_t message, MessageCallback callback);
    // A handler a class finds again by its name (receiveMessage never consults these); the
    // extra word is the registrant's own, handed back with the callback.
    void addMessageHandler(std::string_view name, MessageCallback callback, std::uintptr_t extra);
    const MessageCallback* findMessageHandler(std::string_view name, std::uintptr_t* extra = nullptr) const;
    void addPreferenceHandler(const char* key, PreferenceCallback callback);
    void preferenceChanged(const char* name, const char* value) override;
    // Whether the control follows the key: a handler was added for it, or a class that
    // answers a key it builds itself (from its name, say) says so.
    virtual bool isPreferenceHandled(const char* key) const;

    // --- preferences ------------------------------------------------------------------
    // A preference a control keeps: its section is the control's name (scope 0), its
    // class's type name (scope 1) or "All" (scope 4). With a definition, the values of
    // that record are offered in the preferences menu.
    struct PreferenceRegistration
    {
        std::string key;
        std::int32_t id = 0;
        std::string defaultText;
        std::int32_t scope = 0;
        // The kind a missing value is created with: 0 is stored in the preferences file,
        // a transient kind (4) lives in memory only.
        std::int32_t kind = 0;
        const AM_PreferenceDefinition* definition = nullptr;
    };
    static constexpr std::int32_t kScopeControl = 0;
    static constexpr std::int32_t kScopeClass = 1;
    static constexpr std::int32_t kScopeAll = 4;
    // The control's registrations; the base keeps none.
    virtual void getPreferenceRegistrations(std::vector<PreferenceRegistration>&) const {}
    std::string preferenceSection(const PreferenceRegistration& registration) const;
    // The shared preferences the control offers in the preferences menu as its own (each
    // with its section); the base offers none.
    virtual void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>&) const {}
    // Stores each default the editor's preferences lack, lists the registrations and
    // makes the control a listener of those it handles; gives the store the value lists
    // of the registrations' and the control's definitions; then the subtree, and with
    // withSiblings the following siblings.
    void registerPreferences(bool withSiblings, std::vector<PreferenceRegistration>* out);
    void unregisterPreferences(bool withSiblings);
    // Runs after a reload delivered the stored values.
    virtual void preferencesReloaded() {}

    // The rename command edits a control's name in place; kMsg_TextInputDone finishes the edit.
    // One edit at a time in the process.
    static void beginNameEdit(AM_ViewControl* control);

    // --- listener ports: links to ports of other controls -----------------------------
    std::int32_t getNumListenerPorts() const { return numListenerPorts; }
    const AM_ViewPortDefinition* getListenerPortDefinition(std::int32_t index) const;
    // The index of the listener port of that name, -1 when none.
    std::int32_t findListenerPort(const char* name) const;
    // Links listener port `index` to another control's port (null cuts the link); the
    // linked port counts this control among its watchers.
    void setListenerPort(std::int32_t index, AM_ParameterPort* port);
    AM_ParameterPort* getListenerPort(std::int32_t index) const;
    void watchPort(std::int32_t port, bool on);
    // A watched port's value changed.
    virtual void listenerPortChanged(std::int32_t, const void*) {}

    // --- timer and display chains -----------------------------------------------------
    // Append the qualifying controls of the sibling chain from `first` and their
    // subtrees: the timer chain takes ticking controls not in edit mode, the display
    // chain every control of the display flag. `tail` points at the link to write next.
    static void buildTimerChain(AM_ViewControl* first, AM_ViewControl**& tail);
    static void buildDisplayChain(AM_ViewControl* first, AM_ViewControl**& tail);
    // Ticks every control of a chain in order; a control met twice stops the walk.
    static void tickTimerChain(AM_ViewControl* first);
    // Takes a control out of both chains without rebuilding them.
    static void unlinkFromChains(AM_ViewControl* control, AM_ViewControl*& timerHead,
                                 AM_ViewControl*& displayHead);
    virtual void timerTick() {}
    bool hasTimer() const { return hasFlags(kObjectFlagTimer); }
    // Changing it makes the view manager rebuild its timer chain.
    void setTimerActive(bool on);
    AM_ViewControl* getTimerNext() const { return timerNext; }
    AM_ViewControl* getDisplayNext() const { return displayNext; }
    // On this control, its descendants and its following siblings.
    void setEditMode(bool on);
    void setDisposing(bool on, bool withSiblings);
    bool isDisposing() const { return (controlFlags & kDisposing) != 0; }
    bool isGenerated() const { return (controlFlags & kGenerated) != 0; }

    // --- colour and graphic slots -----------------------------------------------------
    virtual void setColour(AM_Colour* colour, std::int32_t index);
    virtual void setColourByName(AM_Colour* colour, const char* slotName);
    AM_Colour* getColour(std::int32_t index) const;
    const char* getColourSlotName(std::int32_t index) const;
    std::int32_t getNumColours() const { return numColours; }
    virtual void setGraphic(AM_Graphic* graphic, std::int32_t index);
    virtual void setGraphicByName(AM_Graphic* graphic, const char* slotName);
    AM_Graphic* getGraphic(std::int32_t index) const;
    const char* getGraphicSlotName(std::int32_t index) const;
    std::int32_t getNumGraphics() const { return numGraphicSlots; }
    virtual void copyAppearanceFrom(AM_ViewControl* other);

    // --- visibility and layers --------------------------------------------------------
    // Shows or hides the control when its mask meets `layers`, its children following
    // (as childVisibility says), and with `withSiblings` the controls after it too. The
    // tree is walked with a list of its own, not the stack: a skin may nest deep and list
    // many siblings. A control that keeps its visibility (keepsVisibility) is passed over
    // with its subtree, wherever the walk meets it.
    void setVisibleInLayers(bool visible, std::uint32_t layers, bool withSiblings);
    // True while the control ignores being shown or hidden; false in the base.
    virtual bool keepsVisibility() const { return false; }
    // How the children follow this control's visibility: each child whose mask meets
    // `shown` takes it, a child whose mask meets only other layers hides. With
    // `chainHidesOnInit` a child that hides on init (hidesOnInit) hides whatever it is told.
    struct ChildVisibility
    {
        std::uint32_t shown = 0xFFFFFFFFu;
        bool chainHidesOnInit = false;
    };
    virtual ChildVisibility childVisibility() const { return {}; }
    // Told once setVisibleInLayers has shown or hidden the control (each time it is told,
    // changed or not).
    virtual void visibilitySet(bool) {}
    // The same, with the layer bits it was told with (a control that follows the shown layer).
    virtual void visibilitySetInLayers(bool, std::uint32_t) {}
    virtual bool hidesOnInit() const { return false; }
    // Suppressed controls count as invisible for hit tests.
    virtual bool isVisible(bool forHitTest) const;
    virtual void requestVisible();
    void setLayerMask(std::uint32_t mask) { layerMask = mask; }
    std::uint32_t getLayerMask() const { return layerMask; }
    std::int32_t getNumLayers() const { return numLayers; }
    std::int32_t getCurrentLayer() const { return currentLayer; }
    bool isContainer() const { return container; }

    // --- geometry ---------------------------------------------------------------------
    const AM_Rect& getBounds() const { return bounds; }
    // The size a layout gives the control, as computed: below the edit-mode minimum too.
    void setLayoutSize(float width, float height)
    {
        bounds.width = width;
        bounds.height = height;
        boundsChanged();
    }
    void getBoundsCopy(AM_Rect& out) const { out = bounds; }
    virtual void moveBy(float dx, float dy, bool withSiblings, bool withSelection);
    virtual void moveTo(const vec2& point, bool withSelection);
    // A width or height below the minimum becomes the minimum.
    virtual void resizeBy(float left, float top, float right, float bottom, bool withSelection);
    // Children keep their place relative to this control's origin, scaled.
    virtual void scaleBy(float sx, float sy, bool withSiblings, bool withSelection);
    virtual void alignToRect(const AM_Rect& reference, std::int32_t mode, bool withSelection);
    virtual void makeAbsolute(const vec2& parentPosition);
    virtual void boundsChanged() {}
    // Appends the child; with offset its position counts from this control's origin.
    virtual void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset);
    virtual void getVisibleBounds(AM_Rect& out) const;
    virtual void getEnclosingBounds(AM_Rect& out, bool accumulate) const;
    float getRelativeX() const;
    float getRelativeY() const;
    std::int32_t getDrawLevel() const { return drawLevel; }
    void setDrawLevel(std::int32_t level) { drawLevel = level; }
    // The rank by which the hit test and the overlay order put overlapping controls: a
    // higher one wins over a lower one, 0 leaves the tree order. The base answers the
    // stored drawing level; a class that must come first answers its own.
    virtual std::int32_t getPriority() const { return drawLevel; }

    // --- selection (edit mode) --------------------------------------------------------
    // Rebuilds the selection list from the flags: `tail` points at the link the next
    // selected control is stored in.
    virtual bool updateSelection(AM_ViewControl**& tail, AM_ViewControl* clicked, bool inside, bool clear);
    bool isSelected() const { return (controlFlags & kSelected) != 0; }
    AM_ViewControl* getNextSelected() const { return nextSelected; }
    virtual std::int32_t selectionMessage(AM_Object* receiver, std::uint32_t message, std::int32_t argument,
                                          void* data);
    std::uint32_t getFlags() const { return controlFlags; }
    void setFlags(std::uint32_t flags) { controlFlags = flags; }
    bool isEditMode() const { return (controlFlags & kEditMode) != 0; }

    // --- hit tests --------------------------------------------------------------------
    // Later siblings lie above earlier ones unless an earlier one has a higher drawing level.
    virtual AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best);
    virtual AM_ViewControl* getControlInRect(const AM_Rect& rect, bool relative);
    virtual AM_ViewControl* findSiblingBelow(const vec2& point);
    // Appends every visible control of the subtree up to that drawing level that is the
    // one hit at its own centre; children of hidden controls are not visited.
    virtual void collectTopmostControls(std::vector<AM_ViewControl*>& list, std::int32_t maxLevel);

    // Asks for a redraw of the control's area.
    virtual void invalidate();
    std::int32_t getRedrawCount() const { return redrawCount; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on);
    AM_ViewControl* getPrototype() const { return prototype; }
    void setPrototype(AM_ViewControl* control) { prototype = control; }

    AM_ViewControl* firstChildControl() const { return asControl(getFirstChild()); }
    AM_ViewControl* nextControl() const { return asControl(getNext()); }
    AM_ViewControl* parentControl() const { return asControl(getParent()); }

    // --- skin text (AM_ViewControlSkinText.cpp) ----------------------------------------
    // One PROPERTY line: "colours" and "graphics" fill the slot of that id, "none" empties
    // it; other names go to the property records of that name.
    virtual void setProperty(const char* name, std::int32_t id, const char* value);
    // One PARAMETER line: the port of that name is connected to the module's parameter,
    // its value texts made by the converter of that name (none: the parameter's own).
    virtual void connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                  const char* converterName);
    // A class reacts to one of its properties being set from text.
    virtual void propertyChanged(const char*) {}
    // The CONTROL line with the colour, graphic and PARAMETER lines below it.
    virtual void outputControl(std::FILE* file);
    // The prototype, LISTENER and PROPERTY lines.
    virtual void outputProperties(std::FILE* file);
    // This control (when mutable) with its subtree, then each following sibling the same
    // way: an immutable control hides its subtree, not its siblings.
    void outputControlTree(std::FILE* file);
    void outputPropertiesTree(std::FILE* file);
    // Immutable controls are built by code, not by the skin, and are never written back.
    bool isMutable() const { return !hasFlags(kFlagTransient); }

    // --- ports (AM_ViewControlPorts.cpp) ---------------------------------------------
    AM_ParameterPort* findPort(const char* name);
    // Connects the port to the parameter (null disconnects); false for a parameter of a
    // type the port does not accept or one whose ports are all taken.
    virtual bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter);
    const AM_ParamInfo* getParamInfo(std::int32_t port);
    // The port's value; a port on an engine output reads the engine first.
    float getValue(std::int32_t port);
    float getMinValue(std::int32_t port);
    float getMaxValue(std::int32_t port);
    // The data block the control reports for a port: in the base the view interface's
    // block of a connected complex parameter, else none. A control whose ports carry no
    // block answers from its own state.
    virtual void* getPortComplexData(std::int32_t port);
    // Maps a control value through the parameter's range and curve: direction 0 towards
    // the engine, 1 back. Whole-number kinds are rounded, every result to 0.01.
    float applyParameterCurve(std::int32_t port, std::int32_t direction, float value);
    // Shows the value, maps it, sends it to the engine and stores the sent value.
    void setAndSendParameterValue(std::int32_t port, const void* value);
    void sendParameterValue(std::int32_t port, const void* value);
    // Connects every connected port to the parameter of the same name in another module,
    // then the children, and with `siblings` the following siblings.
    void reassignModule(std::int32_t module, bool siblings);
    // Told after its ports were reconnected to the module (present in the view interface)
    // and before the children are; nothing in the base.
    virtual void portsReassigned(const AM_ModuleTableEntry&) {}
    // Appends the parameters of the ports MIDI learn may take (one per port, so a
    // parameter on two ports comes twice).
    virtual void collectLearnableParameters(std::vector<const AM_ParamInfo*>& list);
    // Whether MIDI learn finds something to bind here; a control asked that has none is
    // logged ("weird control has no learnable params connected?").
    virtual bool hasLearnableParameters();
    // Work to run on the GUI thread after the port's value changed, from whichever
    // thread set it. The owner removes its first callback again.
    struct PortExec
    {
        AM_Exec::Entry entry;
        const void* owner = nullptr;
        std::int32_t tag = 0;
    };
    void addPortExec(std::int32_t port, const PortExec& exec);
    void removePortExec(std::int32_t port, const void* owner);
    const std::vector<PortExec>* getPortExecs(std::int32_t port) const;

    // --- drawing (AM_ViewControlDraw.cpp) --------------------------------------------
    // The control's own picture; the base draws nothing.
    virtual void draw(AM_Context&) {}
    // The subtree's controls that are visible and meet the dirty rectangle, then with
    // `siblings` the following siblings: content, edit decorations, the lock badge.
    virtual void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                          bool siblings);
    // Whether the class replaces drawTree with a paint step of its own.
    virtual bool paintsItself() const { return false; }
    virtual void drawAll(AM_Context& context, bool siblings);
    // Edit mode: the frame in the selection's colour, resize handles, the name.
    virtual void drawEditDecorations(AM_Context& context);
    virtual void drawLockOverlay(AM_Context& context);
    // "locked" (or the "Lock" graphic) over a control showing a locked parameter.
    virtual void drawLockBadge(AM_Context& context, const AM_Rect& rect);
    virtual void drawMarker(AM_Context& context, bool filled, const AM_Colour* stroke, const AM_Colour* fill);
    virtual bool isRoundMarker(float) const { return false; }
    // The MIDI-learn marker of a control MIDI learn may take: filled when one of the
    // learnable parameters has an assignment, framed in "CC select" when one of them is
    // picked for learning.
    void drawMidiMarker(AM_Context& context);
    // The MIDI-learn mark of the control in the learn view: the base draws its own marker
    // (drawMidiMarker); a control standing in for others passes it on.
    virtual void drawMidiLearnState(AM_Context& context) { drawMidiMarker(context); }
    bool hasFocusMarker() const { return focusMarkerDrawn; }
    // Controls drawn above the others: told when listed, drawn after the tree, and asked
    // whether they hide a rectangle completely.
    virtual void overlayAdded(std::vector<AM_ViewControl*>&, std::vector<std::int32_t>&, bool, std::int32_t)
    {
    }
    virtual void drawOverlay(AM_Context&, const AM_Rect&) {}
    // The area the floating layer covers, which decides whether a redraw reaches it; a
    // cable drawn far from its jack answers more than its bounds.
    virtual AM_Rect getOverlayBounds() const { return bounds; }
    virtual bool coversRegion(const AM_Rect&) { return false; }

    // --- mouse, wheel and keys (AM_ViewControlInput.cpp) ---------------------------------
    // The low 16 bits of the control flags hold an edit-mode drag: a move or the edges a
    // resize pulls.
    static constexpr std::uint32_t kDragModeMask = 0xFFFF;
    static constexpr std::uint32_t kDragLeft = 1, kDragTop = 2, kDragRight = 4, kDragBottom = 8,
                                   kDragMove = 16;
    // A play-mode click may pass through to the play-mode handler in edit mode as well.
    static constexpr std::uint32_t kEditModeClickThru = 0x400000;
    // Parameter flags the input handling reads.
    static constexpr std::uint32_t kParamEditNotice = 0x4;
    static constexpr std::uint32_t kParamStepped = 0x10;
    static constexpr std::uint32_t kParamNoKeys = 0x400;
    static constexpr std::uint32_t kParamNoUndo = 0x20000000;
    static constexpr std::uint32_t kParamStateUndo = 0x40000000;
    // A press: in play mode true keeps the gesture with this control; in edit mode it
    // starts a move or a resize by a handle, recording bounds undo for the selection.
    virtual bool mouseDown(const vec2& point, std::uint32_t modifiers);
    // Every move of the gesture; the answer says whether the pointer hides for it and
    // where it reappears when the gesture ends.
    virtual AM_DragResult mouseDrag(const vec2& point);
    virtual void mouseUp(const vec2& point);
    virtual void doubleClick(const vec2& point, std::uint32_t modifiers);
    // What subclasses do in play mode.
    virtual bool playMouseDown(const vec2&, std::uint32_t) { return false; }
    virtual AM_DragResult playMouseDrag(const vec2&) { return AM_DragResult::KeepPointer; }
    virtual void playMouseUp(const vec2&) {}
    virtual void playDoubleClick(const vec2&, std::uint32_t) {}
    // Where a pointer hidden by the drag reappears when it ends (skin coordinates);
    // none puts it where the hidden pointer is.
    virtual std::optional<vec2> getPointerReturnPoint() { return std::nullopt; }
    // Whether the host window may hand a click here at all.
    virtual bool takesClick(const vec2&, std::uint32_t) { return true; }
    // The pointer entered, moved over or left the control; entering answers whether the
    // control follows the moves.
    virtual bool mouseEnter(const vec2&, const vec2&) { return false; }
    virtual void mouseMoved(const vec2&, const vec2&) {}
    virtual void mouseExited(const vec2&, const vec2&) {}
    // The wheel: the control that keeps the gesture (this one when it takes the wheel).
    virtual AM_ViewControl* getWheelTarget() { return takesMouseWheel ? this : nullptr; }
    virtual void beginWheelGesture();
    virtual void endWheelGesture();
    // One wheel event in whole notches. The base steps port 0 by a hundredth of its range
    // per notch (a thousandth with the fine bit).
    virtual void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                            bool extra);
    // False for a control that scrolls: in "scroll only" mode the wheel stops there.
    virtual bool passesWheel(const vec2&) { return true; }
    void setTakesMouseWheel(bool on) { takesMouseWheel = on; }
    bool isWheelGestureActive() const { return wheelGestureActive; }
    bool isMouseGestureActive() const { return mouseGestureActive; }
    // A key with modifier bits 1 fine, 4 coarse, 8 command: typed numbers and value names,
    // "+" and "-" steps, Backspace for the default, copy and paste of values.
    virtual bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers);
    bool keyEvent(std::int32_t code, std::uint32_t modifiers)
    {
        return enabled && handleKeyEvent(code, modifiers);
    }
    virtual bool checkKeyFocus();
    // Whether the key-focus control takes Alt combinations: the editor window hands them
    // only to a focused control that asks, and leaves them to the host otherwise.
    virtual bool wantsAltKeys() const { return false; }
    virtual void showFocusedValue();
    // Edit mode: info line 1 shows the control's bounds.
    virtual void showBoundsInfo();
    std::uint32_t getMouseDownModifiers() const { return mouseDownModifiers; }
    // The names a port's values go by (typed and pasted names choose among them); none
    // in the base.
    virtual const AM_NamedValueList* getPortValueNames(std::int32_t) { return nullptr; }
    void setFocusedPort(std::int32_t port) { focusedPort = port; }
    bool hasComplexPort();
    // The text being typed into the focused port, shared by every control of the process.
    static const char* getValueEntryText();
    // A copy of the control at the offset from its place, under `parent` (else its own
    // parent), with its subtree; with `siblings` the following siblings too, and the
    // rest of the selection. The copy follows the source as its prototype.
    virtual AM_ViewControl* clone(bool siblings, AM_ViewControl* parent, float dx, float dy);
    virtual void cloned(AM_ViewControl*) {}
    // Kind 0 a resize, 1 a move, 4 a removal; the rest of the selection records too.
    virtual void recordBoundsUndo(const char* text, std::int32_t kind, bool children, bool siblings);
    void recordDeleteUndo() { recordBoundsUndo("delete control", 4, false, false); }

private:
    // By the editor's cloning mode: the same parameters, the one so many positions on, or
    // the same name in the next module; none for an empty copy.
    void connectClonePorts(AM_ViewControl& copy);

public:
protected:
    // Called once by every subclass constructor: the class's ports, listener ports and
    // slot names (tables the class keeps for its lifetime) and whether it wants ticks.
    void declareResources(std::uint32_t classTraits, std::int32_t numPorts,
                          const AM_ViewPortDefinition* ports, std::int32_t numListenerPorts,
                          const AM_ViewPortDefinition* listenerPorts, std::int32_t numColours,
                          const AM_Name32* colourNames, std::int32_t numGraphics,
                          const AM_Name32* graphicNames, bool wantsTimer);
    static AM_ViewControl* asControl(AM_Tree* node);
    void notifyAllControls(std::uint32_t message, std::int32_t argument, void* data);

    struct Handler
    {
        bool preference = false;
        bool named = false;
        std::uintptr_t extra = 0;
        std::uint32_t message = 0;
        std::string key;
        MessageCallback onMessage;
        PreferenceCallback onPreference;
    };

    std::int32_t redrawCount = 0;
    AM_Rect bounds;
    std::uint32_t layerMask = 0xFFFFFFFFu;
    std::uint8_t numLayers = 0;
    std::uint8_t currentLayer = 0;
    bool visible = false;
    bool container = false;
    std::int32_t drawLevel = 0;
    const AM_Name32* graphicSlotNames = nullptr;
    std::vector<AM_Graphic*> graphics;
    const AM_Name32* colourSlotNames = nullptr;
    std::vector<AM_Colour*> colours;
    std::vector<AM_ParameterPort> ports;
    std::vector<AM_ParameterPort*> listenerPorts;
    const AM_ViewPortDefinition* listenerPortDefinitions = nullptr;
    std::int32_t numGraphicSlots = 0;
    std::int32_t numColours = 0;
    std::int32_t numPorts = 0;
    std::int32_t numListenerPorts = 0;
    AM_ViewControl* nextSelected = nullptr;
    std::uint32_t controlFlags = kEditMode;
    AM_ViewControl* prototype = nullptr;
    AM_ViewControl* timerNext = nullptr;
    AM_ViewControl* displayNext = nullptr;
    bool inTimerTick = false;
    bool followingPrototype = false;
    // What the control listens to, kept so the destructor can leave without asking the
    // (by then destroyed) subclass for its registrations.
    struct Listening
    {
        std::string section;
        std::string key;
        std::int32_t id;
        std::int32_t scope;
    };
    std::vector<Listening> listening;
    bool enabled = true;
    std::vector<Handler> handlers;                // messageHandlers
    std::vector<std::vector<PortExec>> portExecs; // by port, grown on first use
    bool focusMarkerDrawn = false;
    // Input state (AM_ViewControlInput.cpp).
    std::int32_t focusedPort = 0;
    vec2 mouseDownPoint{0.0f, 0.0f};
    std::uint32_t mouseDownModifiers = 0;
    bool mouseGestureActive = false;
    bool wheelGestureActive = false;
    bool takesMouseWheel = false;
    bool inDoubleClick = false;
    AM_Rect boundsAtMouseDown{};

private:
    // The edit menu's parts and commands (AM_ViewControlEditMenu.cpp).
    void addParameterMenus(std::int32_t moduleCount, const std::vector<const AM_ModuleTableEntry*>& modules);
    bool executeEditCommand(const vec2& point, const AM_MenuEntry& entry);
    // One undoable resize, growing to the right and down.
    void resizeWithUndo(const char* text, float width, float height);
    void followPrototype(const std::function<void()>& change);
    // The edit menus' entry collection (kMsg_MenuLayeredContainer to kMsg_MenuListenerTargets).
    void addMenuEntryForQuery(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data);
    void notifyFollowers(std::uint32_t message, std::int32_t argument, void* data);
    void followPrototypeResize(AM_Object* sender, const void* data);
    void rebindPorts(std::int32_t relative, const void* data);
    void cutLinksTo(const AM_ViewControl* deleted);
    void finishNameEdit(const void* data);
    void reloadPreferences();
    void forgetPreferenceListeners(bool log);
    // Hands a definition's value list to the store's entry in that section, once it exists.
    void offerPreferenceValues(const char* section, const AM_PreferenceDefinition& definition);
};

// A control value mapped through the parameter's range and curve (direction 0 towards the
// engine, 1 back): the skew bends the range's middle, a negative skew bends both halves
// symmetrically about it; whole-number kinds round, and every result keeps two decimals.
float mapThroughParameterCurve(const AM_ParamInfo& parameter, std::int32_t direction, float value);
