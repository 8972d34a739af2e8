#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/Controls/layout/LayerSelectionExtension.h"

// The linear parameter control (skin type "Slider"): a track with an optional handle
// graphic, a value bar, a feedback bar and a meter overlay, dragged horizontally or
// vertically. A press, drag, wheel step or double click computes a new value, which
// setAndSendValue clamps, turns into the attached panes' layer and hands to the control
// base (curve, view interface, engine). It also snaps to named points that a complex
// parameter delivers (Alt on a horizontal slider), steps integer parameters by clicks
// ("Iterative Mode"), can return to the default on release, sticks on detents, and
// shows and edits modulation through its matrix spot.
//
// Ports: 0 "Slider Value", 1 "Feedback" (meter kind, shown instead of or beside the
// value), 2 "Snapping" (the snap-point block, read at each press), 3 "Slider Meter".
// Feedback and meter are polled in the timer, which runs only once one is connected.
// GUI thread only.
class AM_View_Slider : public AM_ControlClass<AM_View_Slider, AM_View_ModClient>
{
public:
    static constexpr std::int32_t kPortValue = 0, kPortFeedback = 1, kPortSnapping = 2, kPortMeter = 3;
    static constexpr std::int32_t kMaxSnapPoints = 16;
    static constexpr std::int32_t kOwnProperties = 13;
    // The context menu's own commands (index << 16 | AM_EditMenuCmd_ControlSpecific):
    // snap point j is index j + 2; the modulation client's 200 and 201 learn and remove
    // the value port's MIDI assignment.
    static constexpr std::int32_t kCmdFirstSnapPoint = 2;
    // The "Attach Pane" entries of the edit menu: their own kind, so they never reach the
    // base's control-type assignment.
    static constexpr std::int32_t kCmdAttachPane = 40;
    static constexpr std::int32_t kEntryVertical = 1, kEntryUpsideDown = 2;

    struct SnapPoint
    {
        float position = 0.0f;
        char name[20] = {};
    };
    // The layout of the "Snapping" block: 16 entries, then the count.
    struct SnapBlockEntry
    {
        float position;
        char name[20];
    };
    static constexpr std::size_t kSnapBlockSize = 16 * sizeof(SnapBlockEntry) + 8;

    AM_View_Slider(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Slider", .width = 24.0f, .height = 103.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // Every port answers with the slider's value; the snap-point block is read from the
    // view interface at each press instead.
    void* getPortComplexData(std::int32_t) override { return &value; }
    // Clamps, selects the attached panes' layer, sends, and shows an integer's info line.
    void setAndSendValue(float v);

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    // The centre of the handle at the current value (refreshing the handle length the
    // drag works with).
    std::optional<vec2> getPointerReturnPoint() override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void drawModulationAmount(AM_Context& context, float depth, bool half, const AM_Colour* colour,
                              const AM_Colour* secondColour) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

    // The copy takes the direction, the order and the meter settings.
    void cloned(AM_ViewControl* copy) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    void getPreferenceRegistrations(std::vector<PreferenceRegistration>& list) const override;
    // "Scroll Horizontal" (only while horizontal) and "Detents", both of section "All".
    void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const override;
    // Section "Slider": "Off", "Only Buttons" or "All".
    static const AM_PreferenceDefinition& iterativeModeDefinition();
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // The play-mode context menu: modulation entries, the lock and MIDI-learn entries,
    // the assign entries, then "set to" per snap point.
    void buildContextMenu(AM_Menu::Menu& menu);

    float valueAtPoint(const vec2& point);
    float valuePerPixel();
    bool hitHandle(const vec2& point);
    // The handle of graphic g (none: a zero-thickness line) at fraction f.
    AM_Rect handleRectFor(AM_Graphic* g, float f) const;
    AM_Rect innerRect() const;
    // The value bar inside `inner`, from the zero point of a range (minimum, width span)
    // to v, cut to `inner` where that point lies outside; the fader box draws its bars
    // the same way.
    static AM_Rect valueBarRect(const AM_Rect& inner, bool vertical, float v, float minimum, float span);
    // Snap-point snapping of a value, while an Alt press on a horizontal slider runs.
    float snapToPoints(float v) const;
    void loadSnapPoints();
    bool iterativeApplies() const;
    // The layer the value selects among the attached panes.
    std::int32_t layerForValue(float v) const;

    float minValue = 0.0f, maxValue = 1.0f, defaultValue = 0.0f;
    // A value per pixel that a linked inspector sets; 0 lets the slider compute its own.
    float fixedDragStep = 0.0f;
    float value = 0.0f;
    float feedbackValue = 0.0f;
    // The drag's anchor, start value (in detent space while detents are on) and fine flag.
    AM_SliderDrag drag;
    bool feedbackIsValue = false, wantRTZ = false, vertical = true, upsideDown = false, enableRelative = true;
    bool backgroundNeedsValue = false, bgFullRect = true, bgSwitchModAssign = false, meterInterpolate = false;
    // A level whose minimum is silence (a mixer gain) fills its bar from the minimum; other
    // ranges fill from their zero point, so a pan shows which side it leans to.
    bool valueBarFromMinimum = false;
    float relativeMoveMultiplier = 1.0f;
    bool relativeDrag = false, positionFromPoint = false;
    bool integerValued = false;
    float meterValue = 0.0f, meterSmoothed = 0.0f;
    std::int32_t meterFrame = 0;
    std::int32_t meterRect = 0;
    std::int32_t iterativeMode = 0;
    float handleLength = 0.0f;
    AM_Rect handleRect{};
    float leftInset = 0.0f, topInset = 0.0f, rightInset = 0.0f, bottomInset = 0.0f;
    std::vector<std::string> valueNames;
    LayerSelectionExtension layerSelection;
    SnapPoint snapPoints[kMaxSnapPoints];
    std::int32_t snapPointCount = 0;
    bool snapWithAlt = false;
    AM_ValueMapping valueMapping;

private:
    float range() const { return maxValue - minValue; }
    // The handle's position for the current value, 0 at the start of the travel.
    float handleFraction() const;
    float trackLength() const;
    bool hideMouseOnDrag();
    void showIntegerInfo();
    void attachPane(AM_ViewControl* pane, std::int32_t slot);
};
