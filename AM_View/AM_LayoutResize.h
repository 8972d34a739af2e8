#pragma once

#include <cstdint>

struct AM_View_Property;

// What a control inside a layout says about how it stretches: kept at its own size
// (Fixed) or given a share of the free length by weight (Flexible), per axis. A layout
// asks every child through the read side; a child that is no ResizePolicy keeps its
// size. The values are the control's own: its constructor sets them (Fixed, weight 100),
// the inspector and the skin edit them; reading or writing them neither checks nor
// redraws. GUI thread only.
namespace AM_Layout
{

class ResizePolicy
{
public:
    static constexpr std::int32_t kFixed = 0;
    static constexpr std::int32_t kFlexible = 1;

    virtual std::int32_t getResizeTypeH() const = 0;
    virtual std::int32_t getResizeTypeV() const = 0;
    virtual float getWeightH() const = 0;
    virtual float getWeightV() const = 0;

protected:
    // Controls are deleted as controls, never through this side.
    ~ResizePolicy() = default;
};

class ResizeSetable : public ResizePolicy
{
public:
    static constexpr float kDefaultWeight = 100.0f;

    std::int32_t getResizeTypeH() const override { return resizeTypeH; }
    std::int32_t getResizeTypeV() const override { return resizeTypeV; }
    float getWeightH() const override { return weightH; }
    float getWeightV() const override { return weightV; }
    virtual void setResizeTypeH(std::int32_t type) { resizeTypeH = type; }
    virtual void setResizeTypeV(std::int32_t type) { resizeTypeV = type; }
    virtual void setWeightH(float weight) { weightH = weight; }
    virtual void setWeightV(float weight) { weightV = weight; }

    // The inspector records "Resize Type H", "Resize Type V" (choices "Fixed",
    // "Flexible"), "Weight H" and "Weight V" (1 to 1000, default 100) bound to the
    // settings, from `records` on; answers 4. They end every layout member's list.
    std::int32_t describeResizeSettings(AM_View_Property* records);

protected:
    ResizeSetable() = default;
    ~ResizeSetable() = default;

    std::int32_t resizeTypeH = kFixed;
    std::int32_t resizeTypeV = kFixed;
    float weightH = kDefaultWeight;
    float weightV = kDefaultWeight;
};

} // namespace AM_Layout
