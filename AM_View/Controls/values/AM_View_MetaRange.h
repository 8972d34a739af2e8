#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"

struct AM_ParamInfo;

// The meta range editor (skin type "MetaRange"): one meta slot of the parameter manager's
// "PCore" module, the parameter an XY pad axis drives (MTgs) and how far the axis moves it
// at its positive (MLgs, "Upper") and negative end (MRgs, "Lower"); g is the meta group
// 1 … 8 (pad (g + 1) / 2, X for odd g), s the slot. A sliding scale of the target's range
// sits with the target's value under the centre line; two triangles mark the offsets; a
// line shows the offset at the axis' present position (the group's "X_n"/"Y_n").
//
// Dragging a marker sets its offset, dragging the scale the target itself; a double click
// steps a preset cycle that every editor of the process shares, and in edit mode asks for
// a slot number ("23": group 2, slot 3) to bind to. How the engine applies the offsets is
// its own. GUI thread only.
class AM_View_MetaRange : public AM_ControlClass<AM_View_MetaRange, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortUpper = 0, kPortLower = 1, kPortParam = 2;
    static constexpr std::int32_t kDragNone = -1, kDragUpper = 0, kDragLower = 1, kDragScale = 2;

    AM_View_MetaRange(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MetaRange", .width = 167.0f, .height = 167.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void mouseMoved(const vec2& point, const vec2& previous) override;
    void mouseExited(const vec2& point, const vec2& previous) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    // An attached object (a label, say) always counts its position from this control's.
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool) override
    {
        AM_ViewControl::addChildControl(child, layerMask, true);
    }

    // The markers' x on the track; a zero range puts a marker at the track's start.
    float upperX() const;
    float lowerX() const;
    std::int32_t hitTest(const vec2& point);
    // The scale graphic's rectangle (unsnapped), when there is a target and a graphic.
    bool scaleRect(AM_Rect& rect);
    // The slot number typed in edit mode: 11 … 88 rebinds the three ports.
    void bindSlot(std::int32_t number);
    static std::int32_t& presetCycle();

    bool isBipolar() const { return bipolar != 0; }
    const AM_ParamInfo* getTarget() const { return targetParam; }
    const AM_ParamInfo* getSource() const { return sourceParam; }

    float upperMin = -100.0f, upperMax = 100.0f, upperDefault = 0.0f, upperValue = 0.0f;
    float lowerMin = -100.0f, lowerMax = 100.0f, lowerDefault = 0.0f, lowerValue = 0.0f;
    float targetValue = 0.0f;
    float sourceValue = 0.0f;
    std::int32_t hoverTarget = kDragNone;

private:
    void setTarget(float v);
    void sendPort(std::int32_t port, float v);

    std::int32_t dragTarget = kDragNone;
    const AM_ParamInfo* sourceParam = nullptr;
    const AM_ParamInfo* targetParam = nullptr;
    std::int32_t bipolar = 0;
    // The press point, the dragged value's start and the fine flag, within dragMin..dragMax.
    AM_ValueDrag drag;
    float dragMin = 0.0f, dragMax = 0.0f;
    char slotText[32] = {};
};
