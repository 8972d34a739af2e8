#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// A small control laid over two others that drives both at once: a press, drag, release,
// wheel turn or key on the link goes to "linked control 1" and "linked control 2", so one
// gesture moves two knobs or sliders together. Control 1 may follow the drag mirrored
// about the press point (Alt, or the "switchProportionalCtrl" setting); a press on one
// control's modulation spot reaches only that one; a value typed into control 1 and
// confirmed with Enter is copied to control 2.
//
// The two controls are plain pointers into the control tree, so the link drops one when
// its deletion message arrives (a control deleted in edit mode) and goes on driving the
// other. GUI thread only.
class AM_View_ControlLink : public AM_ControlClass<AM_View_ControlLink, AM_ViewControl>
{
public:
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicActive = 1,
    };
    static constexpr std::uint32_t kRightButton = AM_Modifier::Secondary;
    static constexpr std::uint32_t kAlt = AM_Modifier::Alt;
    // Timer ticks the active graphic stays after a gesture.
    static constexpr std::int32_t kActiveTicks = 3;

    AM_View_ControlLink(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{.typeName = "ControlLink",
                                                     .width = 28.0f,
                                                     .height = 28.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .category = 1};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t, const void*) override { return 0; }
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& delta) override;
    void mouseExited(const vec2& point, const vec2& delta) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool checkKeyFocus() override { return true; }
    void timerTick() override;
    void draw(AM_Context& context) override;
    // The learn mark of control 1 (of control 2 when there is no control 1, the link's
    // own without either); nothing when the link offers no MIDI learn.
    void drawMidiLearnState(AM_Context& context) override;
    bool hasLearnableParameters() override { return midiLearnable; }
    void collectLearnableParameters(std::vector<const AM_ParamInfo*>& list) override;
    // The learn and lock entries of the knob or slider parameters on the two controls'
    // first ports, the smaller name first.
    void addMidiLearnItems(std::int32_t parent) override;
    // The base entries, then "Linked Control 1" and "Linked Control 2": every knob of
    // the tree offers itself there, the current one ticked.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // While the link looks for what lies under it, it does not answer for itself (unless
    // it is being edited).
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    // The control under the link's centre, the link itself left out.
    virtual AM_ViewControl* findControlBelow();
    std::int32_t describeProperties(AM_View_Property* records) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;

    AM_ViewControl* getLinkedControl1() const { return linkedControl1; }
    AM_ViewControl* getLinkedControl2() const { return linkedControl2; }
    void setLinkedControls(AM_ViewControl* first, AM_ViewControl* second)
    {
        linkedControl1 = first;
        linkedControl2 = second;
    }
    void setSwitchProportional(bool on) { switchProportionalCtrl = on; }
    void setForwardRightClick(bool on) { forwardRightClick = on; }
    bool isActiveShown() const { return pressActive || activeCountdown > 0; }
    // The skin's "isMidiLearnable" (yes unless it says no).
    bool isMidiLearnable() const override { return midiLearnable; }

private:
    // Sets the skip flags: a point on one control's modulation spot leaves the other out.
    void testModulationSpots(const vec2& point);
    bool drives1() const { return linkedControl1 && !skipControl1; }
    bool drives2() const { return linkedControl2 && !skipControl2; }
    // Sets the offsets for a gesture that starts at the point.
    void placeGesture(const vec2& point);

    AM_ViewControl* linkedControl1 = nullptr;
    AM_ViewControl* linkedControl2 = nullptr;
    vec2 pressPoint{0, 0};
    vec2 lastPoint{0, 0};
    bool rightClickActive = false;
    bool pressActive = false;
    std::int32_t activeCountdown = 0;
    bool invertControl1 = false;
    // Named apart from the query it answers; the skin property keeps the query's name.
    bool midiLearnable = true;
    bool switchProportionalCtrl = false;
    bool forwardRightClick = false;
    bool skipControl1 = false;
    bool skipControl2 = false;
    // A linked control that does not lie under the press (one linked through the edit menu
    // from elsewhere in the editor) gets the gesture as though it had started on its own
    // centre: the same motion, never an absolute position far outside it, which a knob
    // would read as an angle and a slider as a jump to its end.
    vec2 offset1{0, 0};
    vec2 offset2{0, 0};
    std::int32_t menuLinked1 = 0;
    std::int32_t menuLinked2 = 0;
    bool hitTesting = false;
};
