#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

// The stepped rotary control of an integer parameter (skin type "Rotary Switch"): a
// selector of a few named positions, a small counter, or a switch over a restricted set
// of allowed values (the parameter's 128-entry bitmap). Dragging up raises the value by
// one per stepSize pixels (constSteps) or over the whole range in stepSize pixels; the
// wheel steps by one allowed value; the context menu lists the named values. Every change
// shows the parameter's module, name and value name in info line 0.
//
// Three graphics draw it: a background, and a fore-ground and a pointer whose frames
// follow the value between angleValue1 and angleValueN percent. GUI thread only.
class AM_View_KnobInt : public AM_ControlClass<AM_View_KnobInt, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortValue = 0, kPortModTarget = 1;
    static constexpr std::int32_t kGraphicBackground = 0, kGraphicForeground = 1, kGraphicPointer = 2;

    AM_View_KnobInt(AM_ViewMan* viewMan, const AM_Rect& bounds);
    // The knob's flag bytes: a switch made by the editor gets a label of alignment code 23.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Rotary Switch", .width = 28.0f, .height = 28.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // Sends v and shows it in info line 0.
    void setAndSendValue(float v);

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool continuing) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    const AM_ParamInfo* getModulationDestination(std::int32_t kind, const char* name,
                                                 const std::int32_t* index) override;
    void draw(AM_Context& context) override;
    bool isRoundMarker(float) const override { return true; }
    bool isMidiLearnable() const override { return true; }

    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The context menu: the named values (fewer than 40 steps), a separator, MIDI learn.
    void buildContextMenu(AM_Menu::Menu& menu);
    // One checkable action per named value; false without a parameter.
    bool addValueActions(AM_Menu::Menu& menu);
    // A value menu entry chosen: the offset from the parameter's minimum.
    void parameterValueSet(std::int32_t offset);

    // The allowed values of a restricted parameter, rebuilt from its bitmap.
    void rebuildAllowedValues();
    float valueToStepPosition(float x) const;
    float stepPositionToValue(float p) const;
    auto placeInList() const
    {
        return [this](float x) { return valueToStepPosition(x); };
    }
    auto valueInList() const
    {
        return [this](float x) { return stepPositionToValue(x); };
    }
    bool restricted();
    // The graphics' position 0 … 1 for the current value.
    float drawPosition();
    void showInfo();

    std::int32_t minValue = 0, maxValue = 100, defaultValue = 50, value = 0;
    std::vector<std::string> valueNames;
    std::vector<float> allowedValues;
    AM_ValueDrag drag; // from the press and the whole value there, by the pixels a step takes
    vec2 lastPoint{0.0f, 0.0f};
    std::int32_t dragStartValue = 0;
    bool plainDrag = false;
    std::int32_t foreGroundBlend = 0, pointerBlend = 0;
    std::int32_t constSteps = 1, stepSize = 40;
    float angleValue1 = 0.0f, angleValueN = 100.0f;

private:
    float dragDivisor(bool fullRange);
};
