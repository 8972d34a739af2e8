#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "ObjectLibrary/AM_Name32.h"

struct AM_NamedValueList;
struct AM_NamedValueEntry;
class AM_View_Interface;
class AM_View_Pane;
namespace AM_Menu
{
class Menu;
}

// One stepped parameter as text ("Display"), changed by dragging, the wheel, a
// double-click, clicking through ("iterate") or a value menu. Port 0 takes an integer
// (shown through its value strings or a named value menu) or a parameter reference (the
// destination of a mod-matrix slot, shown as the referenced parameter's module and name,
// "none" for -1); port 1 an optional meter that drives the value graphic; port 2 only
// names the parameter the display stands for as a modulation destination.
//
// A reference display drags a modulation beam: from a press on the display to any
// control that takes a destination; the release assigns that control's parameter. The
// beam's target and rectangle belong to the display that drags it and die with it: a
// target that is deleted meanwhile is forgotten at once. Its right-click menus offer the
// other settings of the mod-matrix slot, "Assign Recent", unassigning and every
// destination grouped by module; those of an integer display its values and those of its
// companion parameters. Choosing an "alien" entry (another parameter of the module that a
// menu offers) sets that parameter directly.
//
// Flags read of the port-0 parameter, word A (flags): 0x8 destination, 0x10 source
// selector, 0x100 no hover text, 0x10000/0x20000 mod matrix, 0x10000000 never listed as a
// destination, 0x80000000 trigger (every choice is sent, no check marks); word B (flags2):
// 0x4 named value menu (by the short name), 0x2000 allowed values only, 0x10000
// companions. GUI thread only.
class AM_View_Display : public AM_ControlClass<AM_View_Display, AM_FontControl>
{
public:
    enum Port : std::int32_t
    {
        kPortInteger = 0,
        kPortMeter = 1,
        kPortTarget = 2,
    };
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourText = 2,
        kColourTextInactive = 3,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicValue = 1,
    };
    static constexpr std::uint32_t kFlagModTarget = 0x8;
    static constexpr std::uint32_t kFlagSourceSelector = 0x10;
    static constexpr std::uint32_t kFlagNoHover = 0x100;
    static constexpr std::uint32_t kFlagModMatrix = 0x30000;
    static constexpr std::uint32_t kFlagNeverDestination = 0x10000000;
    static constexpr std::uint32_t kFlagTrigger = 0x80000000u;
    static constexpr std::uint32_t kFlag2ValueMenu = 0x4;
    static constexpr std::uint32_t kFlag2StepMode = 0x2000;
    static constexpr std::uint32_t kFlag2Companions = 0x10000;
    static constexpr std::int32_t kNoSourceValue = -10000;

    AM_View_Display(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Display() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Display", .width = 64.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft};

    // --- helpers the D-pad shares -------------------------------------------------------
    // The port-0 parameter belongs to the mod matrix (word A 0x10000 or 0x20000) and its
    // module's long name starts with 'M' or 'X'; otherwise logged.
    static bool isModMatrixTarget(AM_ViewControl& control);
    // For such a parameter: the integer parameters after it (up to seven, while of the
    // same module and no reference) go back to their defaults.
    static void defaultAlienParameters(AM_ViewControl& control);
    // Asked without a name and an index, the parameter on port 2 when one is connected.
    static const AM_ParamInfo* getModulationTarget(AM_ViewControl& control, std::int32_t kind,
                                                   const char* name, const std::int32_t* index);

    // The text layout keys both read: "displayTextAlignment" and "displayTextVAlignment"
    // (%d), "displayTextSize" and "displayTextVOffset" (%f); true for one of them.
    static bool readDisplayTextProperty(AM_FontControl& control, std::string_view key, const char* text);

    // The edit menu's own part both build: a separator, the pane to attach (under its
    // title), a separator, then "iterate" and "invisible Default", each toggling its flag.
    static void addEditMenuActions(AM_ViewControl& control, AM_Menu::Menu& menu, AM_View_Pane*& pane,
                                   bool& iterate, bool& invisibleDefault);
    // At top level begun with the control's name and run: the font entries, then the part above.
    static bool buildFlagsEditMenu(AM_FontControl& control, const vec2& point, bool topLevel,
                                   AM_View_Pane*& pane, bool& iterate, bool& invisibleDefault);
    // The same choices as command words of the flat edit menu: 5 with 1 or 2 in the upper
    // bits toggles iterate or invisible default, 16 attaches the entry's pane (none clears
    // it); false for any other entry.
    static bool runFlagsEditCommand(AM_ViewControl& control, std::int32_t kind, const AM_MenuEntry& entry,
                                    AM_View_Pane*& pane, bool& iterate, bool& invisibleDefault);
    // A menu choice for a parameter other than the control's own: its minimum plus `index`
    // is sent to it (a block parameter is refused and logged).
    static void setAlienParameter(AM_ViewControl& control, std::int32_t index, const AM_ParamInfo& other);

    // --- control operations -------------------------------------------------------------
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& delta) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void drawOverlay(AM_Context& context, const AM_Rect& rect) override;
    bool getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index) override;
    void setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index) override;
    const AM_ParamInfo* getModulationDestination(std::int32_t kind, const char* name,
                                                 const std::int32_t* index) override
    {
        return getModulationTarget(*this, kind, name, index);
    }
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void cloned(AM_ViewControl* copy) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override
    {
        return buildFlagsEditMenu(*this, point, topLevel, clientPane, iterate, invisibleDefault);
    }

    // --- values and texts ---------------------------------------------------------------
    // Sends the value through port 0 and writes the info line.
    void sendValue(float v);
    // The text drawn now; empty when nothing is drawn.
    std::string displayText();
    // A menu choice: index i of the own parameter, or of the companion `other`. A choice
    // that arrives as a command word (not from a menu this display built) lights no sources.
    void selectValue(std::int32_t index, const AM_ParamInfo* other, bool highlightSources = true);
    // Command words of the context menu: 5 with 200/201 learns or unlearns the value's
    // parameter (then the font control still sees the command), 27 applies its upper 16
    // bits as a value index with the entry's parameter as companion.
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    // The entry of a source menu that best names the parameter as "module:parameter", or
    // null; the D-pad looks sources up by parameter the same way.
    static const AM_NamedValueEntry*
    sourceEntryForParameter(AM_View_Interface& vi, const AM_NamedValueList& menu, const AM_ParamInfo& source);
    // The value a source offered by name (kind 0) or by parameter (kind 4) selects, or
    // kNoSourceValue.
    std::int32_t findModulationSourceValue(std::int32_t kind, const char* name, const AM_ParamInfo* source);

    // --- menus --------------------------------------------------------------------------
    // The value entries of the own parameter (null) or of a companion.
    void addValueMenu(AM_Menu::Menu& menu, const AM_ParamInfo* parameter);
    // The right-click menus, built and then shown by showContextMenu and showTargetMenu.
    void buildContextMenu(AM_Menu::Menu& menu);
    void buildTargetMenu(AM_Menu::Menu& menu);
    bool addModMatrixSection(AM_Menu::Menu& menu);
    bool showContextMenu(const vec2& point, std::uint32_t modifiers);
    bool showTargetMenu(const vec2& point, std::uint32_t modifiers);

    // --- the modulation beam -------------------------------------------------------------
    bool isBeamDragging() const { return beamDragging; }
    bool isIterating() const { return iterate; }
    AM_View_Pane* getClientPane() const { return clientPane; }
    AM_ViewControl* getBeamTarget() const { return beamTarget; }
    const AM_Rect& getBeamBounds() const { return beamBounds; }

    float getValue() const { return value; }
    const std::vector<AM_Name32>& getValueStrings() const { return valueStrings; }
    const AM_NamedValueList* getValueMenu() const { return valueMenu; }
    std::int32_t getDragMode() const { return dragMode; }
    void setMenuCompactMode(std::int32_t mode) { menuCompactMode = mode; }
    void setMenuUpsideDown(bool on) { menuUpsideDown = on; }
    void setFilterMode(std::int32_t mode) { filterMode = mode; }
    void setNameLengths(std::int32_t moduleLong, std::int32_t parameterLong)
    {
        moduleNameLong = moduleLong;
        parameterNameLong = parameterLong;
    }

private:
    bool isReference() const;
    bool allowed(const AM_ParamInfo& p, std::int32_t index) const;
    // The shown text of a value; for the info line (`forInfo`) a reference's text comes
    // from the "generic" converter, its value cut to a whole number with `truncate`.
    std::string valueTextFor(float v, bool forInfo, bool truncate = false);
    // The panel's caption of a referenced parameter ("FILTER: CUTOFF"), empty when the panel
    // names it nowhere: looked up once and kept while the reference and the panel's
    // revision stay, never kept in edit mode (the skin editor moves and renames labels).
    const std::string& panelCaptionOf(std::int32_t parameter);
    void showInfo(float v, bool truncate);
    void followClientPane(float v, bool tell);
    void addCompanionMenus(AM_Menu::Menu& menu, std::int32_t start, std::int32_t step);
    bool acceptsAsTarget(AM_ViewControl* control);
    void updateBeamBounds(bool ownBounds);
    void invalidateBeam(const vec2& oldEnd, AM_ViewControl* previousTarget);
    void endBeam();
    void drawBeamEnd(AM_Context& context, const vec2& point);

    bool dragArmed = false;
    bool iterate = false;
    bool invisibleDefault = false;
    bool beamDragging = false;
    // The browser overlays a beam drag closed, opened again when it ends.
    std::array<bool, 3> overlaysHidden{};
    bool menuUpsideDown = false;
    bool sortMenu = false;
    bool onOffFeedback = false;
    bool fineDrag = false;
    std::int32_t dragMode = 0;
    float minimum = 0.0f;
    float maximum = 16.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    std::vector<AM_Name32> valueStrings;
    const AM_NamedValueList* valueMenu = nullptr;
    float meterValue = 0.0f;
    float meterMinimum = 0.0f;
    float meterMaximum = 0.0f;
    AM_View_Pane* clientPane = nullptr;
    vec2 mousePoint{0.0f, 0.0f};
    vec2 beamStart{0.0f, 0.0f};
    std::int32_t normedMouseTravel = 0;
    std::int32_t inactiveValue = 0;
    std::int32_t filterMode = 0;
    std::int32_t moduleNameLong = 0;
    std::int32_t parameterNameLong = 1;
    std::int32_t textTruncMode = 0;
    // panelCaptionOf's kept caption: for which parameter, at which panel revision.
    std::string keptCaption;
    std::int32_t keptCaptionParameter = -1;
    std::uint64_t keptCaptionRevision = 0;
    bool captionKept = false;
    float textTruncMargin = 8.0f;
    std::int32_t menuCompactMode = 0;
    // The beam's state lives with the display that drags it, so a closed editor leaves no
    // control referenced anywhere.
    AM_ViewControl* beamTarget = nullptr;
    AM_Rect beamBounds{};
    AM_DragOverTabs tabsUnderBeam;
};
