#pragma once

#include <cstdint>

struct AM_View_Property;

namespace AM_Layout
{

// How a member of a layout wants to be sized along each axis: kept at its own size
// (Fixed) or given a share of the free length by weight (Flexible).
enum ResizeType : std::int32_t
{
    kFixed = 0,
    kFlexible = 1,
};

// The read side of a member's resize settings: what a stack asks of any child. A child
// without it counts as Fixed on both axes.
class ResizePolicy
{
public:
    virtual std::int32_t getResizeTypeH() const = 0;
    virtual std::int32_t getResizeTypeV() const = 0;
    virtual float getWeightH() const = 0;
    virtual float getWeightV() const = 0;

protected:
    ~ResizePolicy() = default;
};

// The four resize settings of a layout member, written by the owning class's constructor
// (Fixed, weight 100 unless it says otherwise) and by the inspector. Plain reads and
// writes: no checks, no redraw.
class ResizeSetable : public ResizePolicy
{
public:
    std::int32_t getResizeTypeH() const override { return resizeTypeH; }
    std::int32_t getResizeTypeV() const override { return resizeTypeV; }
    float getWeightH() const override { return weightH; }
    float getWeightV() const override { return weightV; }
    void setResizeTypeH(std::int32_t type) { resizeTypeH = type; }
    void setResizeTypeV(std::int32_t type) { resizeTypeV = type; }
    void setWeightH(float weight) { weightH = weight; }
    void setWeightV(float weight) { weightV = weight; }

    std::int32_t resizeTypeH = kFixed;
    std::int32_t resizeTypeV = kFixed;
    float weightH = 100.0f;
    float weightV = 100.0f;

protected:
    ~ResizeSetable() = default;
};

// The inspector records "Resize Type H", "Resize Type V", "Weight H" and "Weight V" bound
// to the settings, written from `records` on; answers 4. Every layout member ends its
// own list with them.
std::int32_t describeResizeSettings(ResizeSetable& settings, AM_View_Property* records);

} // namespace AM_Layout
