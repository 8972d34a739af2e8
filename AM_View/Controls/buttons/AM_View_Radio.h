#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// A column of on/off cells over the bits of up to eight integer parameters (skin type
// "Radio/Buttongroup"). Each parameter on ports "Radio 1" .. "Radio 8" gives one cell per
// set bit of its maximum; a click flips that bit of the parameter's value. The cells of
// port 0 come first, top to bottom. The hit rows are a little narrower than the drawn
// cells (height / (cells + 0.5)), so the lowest half row hits nothing. GUI thread only.
class AM_View_Radio : public AM_ControlClass<AM_View_Radio, AM_ViewControl>
{
public:
    static constexpr std::int32_t kMaxPorts = 8;

    AM_View_Radio(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Radio/Buttongroup", .width = 30.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred};

    // The number of set bits of the maximum, counted up to its highest set bit.
    static std::int32_t bitCount(float maximum);
    // The mask of the k-th set bit (from bit 0) of the maximum; 0 when there is none.
    static std::uint32_t nthSetBit(float maximum, std::int32_t k);
    // The cells of the connected ports, and their bits side by side.
    std::int32_t countCells();
    std::uint32_t combinedBits();
    // The cell under the point, -1 for none.
    std::int32_t cellAt(const vec2& point);

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override
    {
        playMouseDown(point, modifiers);
    }
    void draw(AM_Context& context) override;

private:
    // The port of a cell and the cell's index inside it; false past the last cell.
    bool findPort(std::int32_t cell, std::int32_t& port, std::int32_t& inside);

    std::int32_t textHAlign = 1;
    std::int32_t textVAlign = 1;
    float textSize = 9.0f;
    float textVOffset = -2.0f;
    std::int32_t cellCount = 0;
    std::int32_t lastRightClickPort = 0;
};
