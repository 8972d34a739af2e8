#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

// The multi knob (skin type "MultiKnob"): a round control of three values and three
// choices. The middle half of its width edits the central knob ("Value", zone 0), the
// left quarter the upper arc ("Aux1", zone 2), the right quarter the lower arc ("Aux2",
// zone 4); each zone's choice is the port after its value port. The bottom 12 pixels are
// the name row: a press there opens the choices of the half it hits. Skins create it by
// name; the create-control menu does not offer it. GUI thread only.
class AM_View_MultiKnob : public AM_ControlClass<AM_View_MultiKnob, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPorts = 6;
    static constexpr std::int32_t kPortValue = 0, kPortMenu = 1, kPortAux1 = 2, kPortMenu1 = 3, kPortAux2 = 4,
                                  kPortMenu2 = 5;
    // Command words (index << 16) | 5: a choice's index from the minimum, or the
    // MIDI-learn entries; the edit menu's touchSelect is index 1.
    static constexpr std::int32_t kCmdKind = 5, kCmdMidiLearn = 200, kCmdMidiUnlearn = 201,
                                  kCmdTouchSelect = 1;
    static constexpr float kNameRow = 12.0f;

    AM_View_MultiKnob(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MultiKnob", .width = 96.0f, .height = 96.0f};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    // The view manager's wheel gesture: the knob records only the zone it changes, in one
    // host gesture and one undo record, instead of every port's parameter.
    void beginWheelGesture() override;
    void endWheelGesture() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset) override;
    void outputControl(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;

    // The zone (0, 2 or 4) of a press at the point.
    std::int32_t zoneAt(const vec2& point) const;

    struct PortState
    {
        float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f, value = 0.0f;
    };
    std::array<PortState, kPorts> port{};
    std::array<std::vector<std::string>, 3> choiceNames;
    // Its step follows the knob's size; a drag keeps whole hundredths.
    AM_ValueDrag drag{.rounding = AM_ValueDrag::Rounding::Hundredths};
    vec2 lastPoint{0.0f, 0.0f};
    std::int32_t zone = 0;
    bool touchSelect = true;
    std::int32_t textAlignment = 1, textVAlignment = 1;
    float textSize = 9.0f, textVOffset = -2.0f;

private:
    // Ends the host gesture and commits the record of the wheel's parameter, if open.
    void closeWheelEdit();
    bool wheelGestureOpen = false;
    std::int32_t wheelParameter = -1;
    void sendZoneValue(std::int32_t p, float v);
    void openChoiceMenu(const vec2& point);
    // The choice name of choice port p for its current value; empty when none.
    const std::string* choiceName(std::int32_t p) const;
};
