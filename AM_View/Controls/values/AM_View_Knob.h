#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"

// The rotary knob (skin type "Knob"): one engine parameter shown as a graphic strip, a
// rotated pointer or both, changed by vertical or horizontal drags, angle clicks in an
// outer ring, the wheel and double clicks, with detents, whole-step quantising and an
// endless (modulo) mode. Over the knob the modulation ring shows the selected mod-matrix
// depth as an arc; the modulation client draws it through drawModulationAmount.
//
// Data flow: a gesture computes `value` (position units, before the parameter's response
// curve) and hands it to setAndSendValue, which goes through the control base (curve,
// view interface, engine); the engine's answer comes back through setParameterValue,
// which reads the engine's current value and maps it back, so `value` always shows what
// the engine holds. Port 1 ("Menu") gives a value menu of names, port 2 ("Active")
// switches the mouse off, port 3 ("Feedback", polled by the timer) may be shown instead
// of the value. The context menu adds "Bake Modulation", the MIDI CC choice of the four
// remote controls and "Flush MIDI", all of which the engine carries out.
//
// GUI thread only. angleDrag is one flag for the whole process: set by a press in any
// knob's outer ring and read by that knob's drag.
class AM_View_Knob : public AM_ControlClass<AM_View_Knob, AM_View_ModClient>
{
public:
    static constexpr std::int32_t kPortValue = 0, kPortMenu = 1, kPortActive = 2, kPortFeedback = 3;
    static constexpr std::int32_t kGraphicBackground = 0, kGraphicForeground = 1, kGraphicPointer = 2,
                                  kGraphicInactive = 3;
    // The ring's points go into a buffer of this size; longer arcs get fewer points, not
    // a larger buffer (drawing allocates nothing).
    static constexpr std::size_t kRingPoints = 200;
    static constexpr std::int32_t kOwnProperties = 21;
    // Item-menu commands (index << 16 | AM_EditMenuCmd_ControlSpecific): the edit-mode
    // entries 1 … 7; the modulation client's 200 and 201 learn and forget the value
    // port's MIDI assignment.
    enum EditEntry : std::int32_t
    {
        kEntryTouchSelect = 1,
        kEntryValueToCustomScale,
        kEntryValueToCustomSnap,
        kEntryValueToQuantise,
        kEntryValueToModulo,
        kEntryValueToPointerRadius,
        kEntryValueToPointerSize,
    };
    // The answer of a knob or rotary switch to kMsg_ListKnobs: its name in the editor's item
    // menu, in the asker's sub-menu, ticked when it is the control chosen there.
    static void listAsLinkChoice(AM_ViewControl& control, std::int32_t subMenu, const void* chosen);

    struct Ring
    {
        float depth = 0.0f;
        float radius = 95.0f; // percent of half the knob width
        float width = 4.0f;   // percent of the knob width
        float range = 150.0f; // degrees to each side of the top
        const AM_Colour* colour1 = nullptr;
        const AM_Colour* colour2 = nullptr;
    };
    using DrawHook = std::function<void(AM_View_Knob&, void* owner, AM_Context&)>;

    AM_View_Knob(AM_ViewMan* viewMan, const AM_Rect& bounds);
    // Flag bytes 0x00 and 0x17: a knob made by the editor gets a label of alignment code 23.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Knob", .width = 48.0f, .height = 48.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // Sends v (position units) through the curve to the engine.
    void setAndSendValue(float v);

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool continuing) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void timerTick() override;
    bool checkKeyFocus() override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

    void draw(AM_Context& context) override;
    void drawModulationAmount(AM_Context& context, float depth, bool half, const AM_Colour* colour,
                              const AM_Colour* secondColour) override;
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    // The value port's parameter alone: the menus (MIDI learn, lock, assign) and the
    // modulation-source drop queries never offer the Menu, Active or Feedback parameters.
    std::vector<AM_ParamInfo*> collectMenuParameters() const override;
    // Highlight frames are circles.
    bool isRoundMarker(float) const override { return true; }
    bool isMidiLearnable() const override { return true; }

    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    void getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // The edit-mode entries in the menu model.
    void addEditMenuActions(AM_Menu::Menu& menu);

    // The two menus a press opens: the value menu of the "Menu" port, and the context menu
    // of modulation, bake and MIDI entries (empty without a value parameter).
    void buildValueMenu(AM_Menu::Menu& menu);
    void buildContextMenu(AM_Menu::Menu& menu);
    // "Bake Modulation": one undo step around the engine's bake.
    void bakeModulation();
    void flushMidi();

    // The square the knob draws in and hit-tests.
    AM_Rect getContentRect() const;
    // The shown position 0 … 1 of the value (or the feedback), as draw uses it.
    float displayPosition() const;
    // A knob whose range spans zero draws its value from zero (unless the skin says
    // "arcFromMinimum"): true with the position of zero, false for a knob drawn from its
    // minimum.
    bool spanOrigin(float& origin);
    // The value a point of the outer ring stands for (the bottom gap keeps the value).
    float angleValue(const vec2& point) const;
    // Degrees clockwise from the sweep's start at the lower left, 0 … 360.
    float ringAngle(const vec2& point) const;
    bool inBottomGap(const vec2& point) const;
    // The arc of the ring for that depth, as drawn; empty when nothing is drawn.
    const std::vector<vec2>& ringPointsFor(float depth);
    // Endless only with a step: a zero step leaves a plain knob.
    bool endlessMode() const { return useModulo && quantizeStep != 0.0f; }
    // The quantise step as a magnitude: a skin may write it negative.
    float stepSize() const { return std::fabs(quantizeStep); }

    float minValue = 0.0f, maxValue = 100.0f, defaultValue = 50.0f;
    float value = 50.0f;
    float dragStep = 1.0f;
    float menuValue = 0.0f;
    std::vector<std::string> valueNames;
    bool menuEntryActive = true;
    bool active = true;
    float feedbackValue = 0.0f;

    float pointerSize = 10.0f;
    float pointerRadius = 50.0f;
    bool pointerNeedsRotation = true;
    std::int32_t foreGroundBlend = 0, pointerBlend = 0;
    bool backgroundNeedsValue = false, bgFullRect = true, bgSwitchModAssign = false;
    std::int32_t squareAlignment = 0;
    std::int32_t inactiveValue = 0;
    bool inactiveValueIsDefault = false;
    Ring ring;

    bool touchSelect = true, feedbackIsValue = false, allowBake = false;
    // The skin's "arcFromMinimum": a level whose minimum is silence (a mixer's "Off") draws
    // its arc from the minimum even where its range spans zero.
    bool arcFromMinimum = false;
    float quantizeStep = 0.0f;
    bool useModulo = false;
    float customScale = 0.0f, customSnap = 0.0f, radialExtent = 0.0f;
    std::int32_t mouseTravelInPercentageOfUISize = 0;
    std::int32_t direction = 0; // 0 vertical, 1 horizontal
    AM_ValueMapping valueMapping;

    // The drag (anchor, start value in detent space while detents are on, fine flag and
    // its running state); its step is dragStep.
    AM_KnobDrag drag;
    bool wheelSimulation = false;
    static inline bool angleDrag = false;

    // The companion's hooks, called last by every draw; hideOwnDrawing silences all.
    std::unordered_map<void*, DrawHook> drawHooks;
    bool hideOwnDrawing = false;
    // Expires with the knob: a hook's owner may outlive it (at editor teardown no control
    // hears of another's deletion).
    std::shared_ptr<bool> lifetime = std::make_shared<bool>(true);

private:
    float range() const { return maxValue - minValue; }
    bool portConnected(std::int32_t port);
    float shownValue();
    bool insideSquare(const vec2& point) const;
    // Within radius of the bounds centre, on the integer grid.
    bool insideCircle(const vec2& point, float radius) const;
    void openPressMenu(const vec2& point, bool right);
    // Message 29 with the source the value parameter's mod-matrix module routes, if any.
    void selectMenuModule();
    void announceMatrixSource();
    void updateMenuEntry();
    bool isRemoteControl(const AM_ParamInfo& p) const;
    std::vector<vec2> ringPoints;
};
