#pragma once

#include <cstdint>

#include "AM_View/objects/AM_GuiObject.h"

// What a control inside a layout says about how it stretches. A layout asks every child
// through the read side; a child that is no ResizePolicy keeps its size. The four values
// are the control's own: its constructor sets them, the inspector and the skin edit them
// through the records addResizeProperties appends, and reading or writing them neither
// checks nor redraws (the layout that uses them lays out again when it is told to).
// GUI thread only.
namespace AM_Layout
{
// The read side, through which a layout asks its children.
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
    static constexpr std::int32_t kNumResizeProperties = 4;
    static constexpr float kDefaultWeight = 100.0f;

    std::int32_t getResizeTypeH() const override { return resizeTypeH; }
    std::int32_t getResizeTypeV() const override { return resizeTypeV; }
    float getWeightH() const override { return weightH; }
    float getWeightV() const override { return weightV; }
    virtual void setResizeTypeH(std::int32_t type) { resizeTypeH = type; }
    virtual void setResizeTypeV(std::int32_t type) { resizeTypeV = type; }
    virtual void setWeightH(float weight) { weightH = weight; }
    virtual void setWeightV(float weight) { weightV = weight; }

    // Appends "Resize Type H" and "Resize Type V" (choices "Fixed", "Flexible") and
    // "Weight H" and "Weight V" (1 to 1000, default 100, step 1) to a control's records;
    // answers 4. They end the list of every control that sits in layouts.
    std::int32_t addResizeProperties(AM_View_Property* records);

protected:
    ResizeSetable() = default;
    ~ResizeSetable() = default;

    std::int32_t resizeTypeH = kFixed;
    std::int32_t resizeTypeV = kFixed;
    float weightH = kDefaultWeight;
    float weightV = kDefaultWeight;
};
} // namespace AM_Layout
