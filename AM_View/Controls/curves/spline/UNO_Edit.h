#pragma once

#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <cstdint>
#include <string>

// The spline editor's mouse tools. The editor never edits a curve in a mouse handler: it
// stores the curve in the tool of the hit kind and calls it in a fixed order (press:
// setModifiers, the hit kind's set-up call, mouseDown; each drag step: mouseDrag, then
// dragDelta; release: click when nothing was dragged, else mouseUp), running
// UnoSpline::Array::cleanUp after each step. Positions are in curve units (x from the first
// point's x to the curve width, y 0 at the bottom to 1 at the top).
struct UNO_ToolPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

struct UNO_ToolRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// Hit kinds: the slot of the active tool set the editor presses.
namespace UNO_HitKind
{
constexpr std::int32_t Point = 0;
constexpr std::int32_t Segment = 1;
constexpr std::int32_t Handle = 2;
constexpr std::int32_t MorphVector = 3;
constexpr std::int32_t Background = 4;
constexpr std::int32_t LoopRegion = 5;
} // namespace UNO_HitKind

// The shared cursor names; "ZizAvarezAzir." names are the skin's graphic cursors.
inline constexpr const char* kUnoArrowCursor = "System.Arrow";

class Abstract_UNO_Edit
{
public:
    UnoSpline::Array* curve = nullptr; // stored by the editor before every gesture
    bool shift = false;
    bool option = false; // mouse flag bit 2 (Control here), which the hints call "Option"

    virtual ~Abstract_UNO_Edit() = default;
    // The cursor name for a hit kind, and the info line's hint (null for none).
    virtual const char* getCursorAndHint(std::int32_t hitKind, std::string& cursor) const;
    virtual bool followsAxisLock() const { return false; }
    virtual bool restoresCurveOnDrag() const { return false; }
    virtual void setModifiers(bool shiftHeld, bool optionHeld)
    {
        shift = shiftHeld;
        option = optionHeld;
    }
    virtual bool mouseDown(UNO_ToolPoint) { return false; }
    virtual bool mouseDrag(UNO_ToolPoint) { return false; }
    virtual bool mouseUp(UNO_ToolPoint) { return false; }
    // The total movement since the press in units of 200 pixels, dy positive upwards.
    virtual bool dragDelta(float, float) { return false; }
    virtual bool click() { return false; }
    virtual bool isApplicable(UNO_ToolPoint) { return true; }
    virtual void setPointIndex(std::int32_t) {}
    virtual void setSegment(std::int32_t, std::int32_t, float) {}
    // kind 2 in-handle, 3 out-handle, 4 morph vector
    virtual void setHandle(std::int32_t, std::int32_t) {}
    virtual bool getSelectionRect(UNO_ToolRect&) const { return false; }
    virtual bool snapsOnPress() const { return false; }
    virtual bool snapsOnDrag() const { return false; }

protected:
    // Clears the selected and segment-selected bits of every point.
    void deselectAll();
};

// Drags a rectangle (or a band over the whole height) over the background and selects the
// points inside it; with Option a press inserts a point on the curve instead.
class UNO_SelectionRectangle : public Abstract_UNO_Edit
{
public:
    UNO_ToolPoint anchor;
    UNO_ToolRect rect;
    std::int32_t horizontal = 1; // 0 rectangle, 1 horizontal band

    const char* getCursorAndHint(std::int32_t hitKind, std::string& cursor) const override;
    bool restoresCurveOnDrag() const override { return true; }
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;
    bool getSelectionRect(UNO_ToolRect& out) const override;
};

// Selects every point from the pressed one to the one nearest the pointer.
class UNO_P2PSelector : public Abstract_UNO_Edit
{
public:
    std::int32_t anchorIndex = -1;
    UNO_ToolRect rect;

    const char* getCursorAndHint(std::int32_t hitKind, std::string& cursor) const override;
    bool restoresCurveOnDrag() const override { return true; }
    void setPointIndex(std::int32_t index) override { anchorIndex = index; }
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;
    bool getSelectionRect(UNO_ToolRect& out) const override;
};

// Drags an envelope's loop region, its start or its end. Without Option the points follow
// ("ripple"): those before the region stretch, those after it shift.
class UNO_Region_Tool : public Abstract_UNO_Edit
{
public:
    static constexpr float kMaxLoopX = 128.0f;
    // Curve flags set while the loop start (end) is dragged.
    static constexpr std::int32_t kDraggingStart = 0x10;
    static constexpr std::int32_t kDraggingEnd = 0x20;

    bool moveStart = true; // written by the editor before the press
    bool moveEnd = true;
    bool ripple = false;
    UNO_ToolPoint pressPos;
    UnoSpline::Point* startMark = nullptr;
    UnoSpline::Point* endMark = nullptr;

    const char* getCursorAndHint(std::int32_t hitKind, std::string& cursor) const override;
    bool followsAxisLock() const override { return true; }
    bool restoresCurveOnDrag() const override { return true; }
    bool snapsOnDrag() const override { return true; }
    bool mouseDown(UNO_ToolPoint p) override;
    bool mouseDrag(UNO_ToolPoint p) override;
    bool mouseUp(UNO_ToolPoint p) override;

private:
    void setDragFlags();
    void moveRegion(float dx);
    void rippleStart(float dx);
    void rippleEnd(float dx);
    // Removes the points strictly between the two x.
    void removeBetween(float a, float b);
};
