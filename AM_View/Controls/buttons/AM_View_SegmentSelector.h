#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The segment selector ("SegmentSelector"): four rows (A to D) of eight on/off cells, each
// row one parameter holding its cells as an 8-bit mask, and a meter per row naming the
// cell lit at full brightness. The mouse paints cells, the digit keys toggle them; either
// every row is edited, or one selected row takes the clicks in the clicked column. Four
// listener ports show the row selection on outside switches that act like radio buttons
// with an "all rows" state. Cells fade out over timer ticks. GUI thread only.
class AM_View_SegmentSelector : public AM_ControlClass<AM_View_SegmentSelector, AM_ViewControl>
{
public:
    static constexpr std::int32_t kRows = 4, kColumns = 8;
    enum Layout : std::int32_t
    {
        kLayoutRows = 0,
        kLayout2x2 = 1
    };

    AM_View_SegmentSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_SegmentSelector() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "SegmentSelector", .width = 256.0f, .height = 64.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void listenerPortChanged(std::int32_t index, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    AM_Rect cellRect(std::int32_t column, std::int32_t row, bool withHandle) const;
    void sendRow(std::int32_t row);
    void validateRowSelect();
    // One fade step; whether a level changed.
    bool fadeStep();
    float brightness(std::int32_t row, std::int32_t column) const;

    std::int32_t cells[kRows][kColumns]{};
    float levels[kRows][kColumns]{};
    std::int32_t meterStep[kRows] = {-1, -1, -1, -1};
    bool allRows = true;
    std::int32_t selectedRow = 0;
    std::int32_t hoveredRow = -1, hoveredColumn = -1;
    bool paintValue = false;
    vec2 lastMousePoint{0, 0};
    std::int32_t layout = kLayout2x2;
    std::int32_t handleShape = 0;
    float handleWidth = 100.0f, handleHeight = 100.0f;
    float handleXOff = 0.0f, handleYOff = 0.0f;
    float pinchX = 0.0f, pinchY = 0.0f;
    float mouseOverInset = 0.5f;
    float valueHigh = 0.7f, valueLow = 0.1f, softFade = 0.1f;

private:
    // The cell under the point (cells without handle, edges included), row first.
    bool cellAt(const vec2& point, std::int32_t& row, std::int32_t& column) const;
    // The row a click in that cell edits.
    std::int32_t editedRow(std::int32_t row) const { return allRows ? row : selectedRow; }
    void hover(const vec2& previous, const vec2& point);

    bool updatingRows = false;
};
