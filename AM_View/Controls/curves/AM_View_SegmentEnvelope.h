#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "ObjectLibrary/AM_Name32.h"

// The engine's step envelope as one little-endian block: 32 steps in 8 groups of 4; a step
// marked active starts a segment that runs to the next active step or the end of its group.
struct AM_SegmentEnvelopeData
{
    static constexpr std::int32_t kSteps = 32;
    std::uint8_t header[8];
    std::int32_t shape[kSteps]; // 0 Saw, 1 Square, 2 Triangle; anything else draws as Saw
    std::int32_t active[kSteps];
    float curve[kSteps];
    float minLevel[kSteps];
    float maxLevel[kSteps];
    float ratchet[kSteps];
    std::uint8_t tail[128];

    // Eight saws, one per group, their curves from -1 up.
    void reset();
    bool segmentActive(std::int32_t step) const { return step >= 0 && step < kSteps && active[step] > 0; }
    // Steps from `step` to the next active step or the end of its group, at most 4.
    std::int32_t segmentLength(std::int32_t step) const;
};
static_assert(sizeof(AM_SegmentEnvelopeData) == 904);

namespace AM_SegmentEnvelopeCurve
{
// One segment as cubic pieces in unit coordinates (x across the segment, y the level),
// the ratchet's repeats, gap and faded repeat included.
SplineArray build(std::int32_t shape, float minLevel, float maxLevel, float curve, float ratchet);
} // namespace AM_SegmentEnvelopeCurve

// The segment envelope editor ("SegmentEnvelope"): shows and edits the step envelope of
// the complex parameter on port 0. Level handles, tool boxes, the wheel, double clicks and
// the shape menu edit the segments as the usage profile allows. A second instance may be
// named its "magnifier": it shows the selected segment's group enlarged, with parts of the
// neighbouring groups in its margins. Three listener ports mirror the selected segment's
// shape to outside switches and take shape changes back. GUI thread only.
class AM_View_SegmentEnvelope : public AM_ControlClass<AM_View_SegmentEnvelope, AM_ViewControl>
{
public:
    enum Handle : std::int32_t
    {
        kNone = 0,
        kMaxHandle = 1,
        kMinHandle = 2,
        kShapeTool = 4,
        kCurveTool = 5,
        kRatchetTool = 6,
        kSelectionDrag = 7
    };
    enum Profile : std::int32_t
    {
        kSelectOnly,
        kLevelSelect,
        kHoverTools,
        kMouseAll,
        kMouseMenu
    };
    static constexpr std::int32_t kCmdShape = 5, kCmdMagnifier = 16;
    static constexpr std::int32_t kEditRoot = 0x7fffffff;

    AM_View_SegmentEnvelope(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_SegmentEnvelope() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "SegmentEnvelope", .width = 256.0f, .height = 64.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void listenerPortChanged(std::int32_t index, const void* value) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool checkKeyFocus() override { return true; }
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    virtual void showInfo(const char* name, float value);

    // Links the pair: the magnifier shows the source's block around `step`.
    static void setMagnifyStep(AM_View_SegmentEnvelope* magnifier, AM_View_SegmentEnvelope* source,
                               std::int32_t step);
    void updateShapePorts();

    AM_Rect segmentRect(std::int32_t step);
    // The segment owning the step under the point; -1 for none.
    std::int32_t segmentAt(const vec2& point, bool xAlone) const;
    AM_Rect toolRect(std::int32_t step, std::int32_t tool);
    std::int32_t hitTest(const vec2& point, std::int32_t step);
    // The level handle's polygon (1 maximum, 2 minimum) of segment `step`.
    std::vector<vec2> handlePolygon(std::int32_t step, std::int32_t handle);
    // The segment's curve in pixels as drawn (before the hexagon clip).
    SplineArray segmentPath(std::int32_t step);
    // The outline of the rectangle with the hexagon clip; 6 or 8 points.
    std::vector<vec2> hexagonOutline(const AM_Rect& rect) const;
    // The steps a draw shows as segments.
    std::vector<std::int32_t> drawnSegments() const;

    AM_SegmentEnvelopeData& data() { return *shown; }
    const AM_SegmentEnvelopeData& ownData() const { return own; }
    AM_View_SegmentEnvelope* getMagnifier() const { return magnifier; }
    AM_View_SegmentEnvelope* getMagnifierSource() const { return source; }
    void applyProfile();
    // A value drag in the height's own pixels: a unit a pixel up from the value at the
    // press (down with reversed, as an inverted curve runs), before the drag quantises it.
    static float dragValue(const vec2& press, float start, const vec2& point, bool reversed)
    {
        AM_ValueDrag drag =
            AM_ValueDrag::perPixels(AM_ValueDrag::Orientation::Vertical, 1.0f, press, start, false);
        drag.reversed = reversed;
        return drag.following(point);
    }
    // Its level in a height that tall: the value's share of the height on a grid of 100, 200
    // or 400 steps as the height passes 200 and 400 pixels, to the nearest step.
    static float dragLevel(const vec2& press, float start, const vec2& point, bool reversed, float height)
    {
        const float steps = height < 200 ? 100.0f : height < 400 ? 200.0f : 400.0f;
        return std::floor(dragValue(press, start, point, reversed) / height * steps + 0.5f) / steps;
    }

    // A ratchet count a wheel notch in the direction's sign from r: a tenth, or a hundredth
    // with the fine modifier, held to 1 … 4.
    static float ratchetStep(float r, std::int32_t direction, bool fine)
    {
        return std::clamp(AM_ValueDrag::stepped(r, direction, fine ? 0.01f : 0.1f), 1.0f, 4.0f);
    }

    std::int32_t hoveredSegment = -1;
    std::int32_t selectedSegment = -1;
    std::int32_t hoveredHandle = kNone;
    std::int32_t dragMode = kNone;
    std::int32_t dragSegment = -1;
    bool followMouse = false;
    bool curveInverted = false;
    float dragStartValue = 0.0f;
    std::int32_t magnifyStep = -1;
    vec2 mouseDownPoint{0, 0};
    std::int32_t usageProfile = kHoverTools;
    float handleWidth = 20.0f;
    float handleHeight = 10.0f;
    float toolSize = 10.0f;
    // The profile's switches.
    bool hoverHighlight = false, levelHandles = true, toolBoxes = true, levelFollowsMouse = true,
         emptyDragEditsCurve = false, rightClickShapeMenu = false, wheelRatchet = false,
         rightDragRatchet = false, wheelShape = false;
    float magnifyInset = 40.0f;
    float hexagonClip = 0.0f;

private:
    bool isMagnifier() const { return source != nullptr; }
    void stepGeometry(float& u, float& x0) const;
    void send();
    void redrawPair();
    void select(std::int32_t step);
    bool openShapeMenu(const vec2& point, std::int32_t step);
    void pushUndo();
    bool keyUndo();
    void drawSegment(AM_Context& context, std::int32_t step);
    void unlinkPair();

    AM_SegmentEnvelopeData own{};
    AM_SegmentEnvelopeData* shown = &own;
    bool updatingPorts = false;
    AM_View_SegmentEnvelope* magnifier = nullptr;
    AM_View_SegmentEnvelope* source = nullptr;
};
