/*
 * Edits and draws a step envelope: an active step starts a segment, whose shape, levels, curve and
 * ratchet become Bézier pieces that are scaled to pixels and stroked. Two controls can form a pair
 * in which the magnifier's shown points at the source's own block, so both edit the same data;
 * setMagnifyStep makes that link and unlinkPair undoes it. Edits by drag, wheel, menu or shape
 * port write to shown, then call send and redrawPair. applyProfile turns usageProfile into the
 * switches that the mouse handlers test.
 */
#include "AM_View/Controls/curves/AM_View_SegmentEnvelope.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
using Steps = AM_SegmentEnvelopeData;
constexpr std::int32_t kN = Steps::kSteps;
const std::int32_t kEnvelopeKinds[] = {kParamKind_Complex};
const AM_ViewPortDefinition kEnvelopePorts[] = {{0, "Envelope", 1, kEnvelopeKinds}};
// The order equals the shape numbers: listenerPortChanged stores the port index as the shape, and
// basePieces reads 1 as square, 2 as triangle and other numbers as saw.
const AM_ViewPortDefinition kShapePorts[] = {
    {0, "Saw Shape", 0, nullptr}, {1, "Square Shape", 0, nullptr}, {2, "Triangle Shape", 0, nullptr}};
const AM_Name32 kColours[] = {AM_Name32("Background"),   AM_Name32("Border"), AM_Name32("SeglineLeft"),
                              AM_Name32("SeglineRight"), AM_Name32("Line"),   AM_Name32("LineSelected"),
                              AM_Name32("Fill"),         AM_Name32("Tool"),   AM_Name32("ToolSelected")};
const AM_Name32 kGraphics[] = {AM_Name32("Background")};
// Indexes into kColours. Both lists have to change together, along with the count of 9 in the
// constructor.
enum Colour
{
    kBackground,
    kBorder,
    kSeglineLeft,
    kSeglineRight,
    kLine,
    kLineSelected,
    kFill,
    kTool,
    kToolSelected
};
// In the order of the rows of kProfiles in applyProfile, as usageProfile indexes both.
const AM_Name32 kProfileNames[] = {AM_Name32("select only"), AM_Name32("level+select"),
                                   AM_Name32("hover tools"), AM_Name32("mouse all"),
                                   AM_Name32("mouse+menu"),  AM_Name32()};
constexpr std::uint32_t kCheckable = 0x20000, kChecked = 0x40000;
constexpr float kShapeBand = 20.0f;

using P = BezierSegment::Point;

P toward(P p, P target, float a)
{
    return {p.x + a * (target.x - p.x), p.y + a * (target.y - p.y)};
}

BezierSegment flat(float x0, float x1, float y)
{
    return {{x0, y}, {x0 + (x1 - x0) / 3.0f, y}, {x0 + (x1 - x0) * 2.0f / 3.0f, y}, {x1, y}};
}

// Builds one repeat over x from 0 to 1 between the levels mn and mx, bent by c from -1 to 1. mn
// may lie above mx, which turns the shape upside down.
SplineArray basePieces(std::int32_t shape, float mn, float mx, float c)
{
    SplineArray out;
    if (shape == 1)
    {
        // The curve sets the width of the high part: c = 0 gives s = 0.5 and c = 0.5 gives 0.75.
        // At c = -1 or 1 one part has no width and is left out, so one piece remains.
        const float s = c * 0.5f + 0.5f;
        if (s > 0) out.push_back({{0, mx}, {s / 2, mx}, {s / 2, mx}, {s, mx}});
        if (1 - s > 0) out.push_back({{s, mn}, {s + (1 - s) / 2, mn}, {s + (1 - s) / 2, mn}, {1, mn}});
    }
    else if (shape == 2)
    {
        // For c > 0 the control points stay at the end levels and give an S-shaped slope.
        // Otherwise those beside the peak move towards mn and sharpen it. Both branches meet in a
        // straight slope at c = 0, where b is 0 and v is mx.
        if (c > 0)
        {
            const float b = c / 2;
            out.push_back({{0, mn}, {b, mn}, {0.5f - b, mx}, {0.5f, mx}});
            out.push_back({{0.5f, mx}, {0.5f + b, mx}, {1 - b, mn}, {1, mn}});
        }
        else
        {
            const float b = std::fabs(c) / 2, v = mx + (mn - mx) * std::fabs(c);
            out.push_back({{0, mn}, {b, mn}, {0.5f, v}, {0.5f, mx}});
            out.push_back({{0.5f, mx}, {0.5f, v}, {1 - b, mn}, {1, mn}});
        }
    }
    else
    {
        // At c = 0 the control points lie on the straight line from mx to mn. They move by |c|
        // towards a corner: {1, mx} for c > 0, so that the change comes late, or {0, mn} for c <
        // 0, so that it comes early. At |c| = 1 both sit on the corner.
        const float a = std::fabs(c);
        const P target = c > 0 ? P{1, mx} : P{0, mn};
        out.push_back({{0, mx},
                       toward({0.25f, mn + 0.75f * (mx - mn)}, target, a),
                       toward({0.75f, mn + 0.25f * (mx - mn)}, target, a),
                       {1, mn}});
    }
    return out;
}

// Layout of the repeats over the unit width. gap is a share of that width, gapAfter and faded
// count repeats from 1, and fade scales the height of the faded repeat.
struct RatchetPlan
{
    std::int32_t repeats = 1;
    float gap = 0;
    std::int32_t gapAfter = 0; // 0 none
    std::int32_t faded = 0;    // 0 none
    float fade = 1;
};

RatchetPlan planRatchet(float r)
{
    // For r = 1.25 the single repeat takes 0.75 of the width and a gap of 0.25 follows it.
    if (r > 1 && r <= 1.5f) return {1, r - 1, 1, 0, 1};
    if (r > 1.5f && r <= 2) return {2, 0, 0, 2, (r - 1.5f) * 2};
    if (r > 2 && r <= 2.5f) return {2, (r - 2) * 2 / 3, 1, 0, 1};
    if (r > 2.5f && r <= 3) return {3, 0, 0, 2, (r - 2.5f) * 2};
    if (r > 3 && r <= 3.5f) return {3, (r - 3) / 2, 3, 0, 1};
    if (r > 3.5f && r <= 4) return {4, 0, 0, 4, (r - 3.5f) * 2};
    // Takes what the ranges above leave: 1 or less gives one repeat, and a value above 4 is
    // rounded, 5.2 to 5.
    return {std::max(1, static_cast<std::int32_t>(std::lround(r))), 0, 0, 0, 1};
}

void shiftX(BezierSegment& s, float dx)
{
    for (P* p : {&s.p0, &s.p1, &s.p2, &s.p3})
        p->x += dx;
}
} // namespace

void AM_SegmentEnvelopeData::reset()
{
    // minLevel and shape keep the 0 set here; the loop fills in the fields that start with other
    // values. Clearing the object this way relies on it being plain data.
    std::memset(this, 0, sizeof *this);
    for (std::int32_t i = 0; i < kSteps; ++i)
    {
        active[i] = i % 4 == 0 ? 1 : 0;
        // A ramp in steps of 1/16: step 0 gets -1, step 4 gets -0.75 and step 8 gets -0.5.
        curve[i] = static_cast<float>(i) * 0.0625f - 1.0f;
        maxLevel[i] = 1.0f;
        ratchet[i] = 1.0f;
    }
}

// Counts the step itself and the inactive ones after it, up to an active step, the next group of
// four or the end. With steps 0 and 2 active, step 0 has length 2, and so has step 2 because step
// 4 opens a new group. The result lies between 1 and 4.
std::int32_t AM_SegmentEnvelopeData::segmentLength(std::int32_t step) const
{
    std::int32_t n = 1;
    while (n < 4 && (step + n) % 4 != 0 && step + n < kSteps && active[step + n] <= 0)
        ++n;
    return n;
}

SplineArray AM_SegmentEnvelopeCurve::build(std::int32_t shape, float mn, float mx, float curve, float ratchet)
{
    SplineArray base = basePieces(shape, mn, mx, curve);
    // Written as a negation so that a NaN ratchet takes the plain path too.
    if (!(ratchet > 1.0f)) return base;
    const RatchetPlan plan = planRatchet(ratchet);
    // The repeats share evenly what the gap leaves: a ratchet of 2.25 has a gap of 1/6 and two
    // repeats of 5/12.
    const float scale = (1.0f - plan.gap) / static_cast<float>(plan.repeats);
    for (BezierSegment& s : base)
        for (P* p : {&s.p0, &s.p1, &s.p2, &s.p3})
            p->x *= scale;
    SplineArray out;
    float end = 0.0f;
    for (std::int32_t repeat = 1; repeat <= plan.repeats; ++repeat)
    {
        const std::size_t first = out.size();
        for (BezierSegment s : base)
        {
            shiftX(s, end);
            out.push_back(s);
        }
        // Read from the last piece instead of being computed from scale, so that rounding opens no
        // crack before the next repeat.
        if (!out.empty()) end = out.back().p3.x;
        // Fading pulls the points towards mn, not towards 0: with mn = 0.2 and fade = 0.5 a level
        // of 1 becomes 0.6.
        if (repeat == plan.faded)
            for (std::size_t i = first; i < out.size(); ++i)
                for (P* p : {&out[i].p0, &out[i].p1, &out[i].p2, &out[i].p3})
                    p->y = (p->y - mn) * plan.fade + mn;
        // The gap is a flat piece at mn, so the path has a line there instead of a hole.
        if (repeat == plan.gapAfter && plan.gap > 0)
        {
            out.push_back(flat(end, end + plan.gap, mn));
            end += plan.gap;
        }
    }
    return out;
}

// --- life ----------------------------------------------------------------------------------

AM_View_SegmentEnvelope::AM_View_SegmentEnvelope(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    own.reset();
    declareResources(0, 1, kEnvelopePorts, 3, kShapePorts, 9, kColours, 1, kGraphics, false);
    setTakesMouseWheel(true);
    applyProfile();
}

AM_View_SegmentEnvelope::~AM_View_SegmentEnvelope()
{
    unlinkPair();
}

// Takes this control out of both roles, source and magnifier. The back pointers are compared first
// because the other control may have been paired anew since; that newer link has to stay.
void AM_View_SegmentEnvelope::unlinkPair()
{
    if (source && source->magnifier == this) source->magnifier = nullptr;
    if (magnifier && magnifier->source == this)
    {
        magnifier->source = nullptr;
        // Until here the magnifier's shown points into this object's own block, which would no
        // longer exist after the destructor.
        magnifier->shown = &magnifier->own;
        magnifier->magnifyStep = -1;
    }
    source = nullptr;
    magnifier = nullptr;
    shown = &own;
}

// Sets the nine switches together from one row of the table. A usageProfile outside 0 to 4 leaves
// the present switches in force.
void AM_View_SegmentEnvelope::applyProfile()
{
    struct Switches
    {
        bool hover, handles, tools, follow, emptyCurve, menu, wheelR, rightR, wheelS;
    };
    static constexpr Switches kProfiles[] = {{true, false, false, false, false, false, false, false, false},
                                             {true, true, false, true, false, false, false, false, false},
                                             {false, true, true, true, false, false, false, false, false},
                                             {false, true, false, false, true, false, false, true, true},
                                             {false, true, false, false, true, true, true, false, false}};
    if (usageProfile < 0 || usageProfile > 4) return;
    const Switches& s = kProfiles[usageProfile];
    hoverHighlight = s.hover;
    levelHandles = s.handles;
    toolBoxes = s.tools;
    levelFollowsMouse = s.follow;
    emptyDragEditsCurve = s.emptyCurve;
    rightClickShapeMenu = s.menu;
    wheelRatchet = s.wheelR;
    rightDragRatchet = s.rightR;
    wheelShape = s.wheelS;
}

// --- the block -------------------------------------------------------------------------------

std::int32_t AM_View_SegmentEnvelope::setParameterValue(std::int32_t port, const void* value)
{
    std::int32_t result = 0;
    if (port == 0 && value)
    {
        // The block is copied whole, so only a parameter of the envelope's size is read:
        // another block would be read past its end or leave the envelope half written.
        const AM_ParamInfo* p = getParamInfo(0);
        if (p && static_cast<std::size_t>(p->maxValue) == sizeof(AM_SegmentEnvelopeData))
        {
            // Sending shows the block again: the control's own block comes back.
            if (value != shown) std::memmove(shown, value, sizeof(AM_SegmentEnvelopeData));
            result = AM_ViewControl::setParameterValue(port, value);
            invalidate();
        }
        else
            AM_STD::logPrintf("AM_View_SegmentEnvelope: %s takes a block of %d bytes, not %d", getName(),
                              static_cast<int>(sizeof(AM_SegmentEnvelopeData)),
                              p ? static_cast<int>(p->maxValue) : -1);
    }
    else
        result = AM_ViewControl::setParameterValue(port, value);
    // The selected segment may have a different shape after the copy, so the shape ports have to
    // follow.
    updateShapePorts();
    return result;
}

// A magnifier sends the source's block through its own port 0. Without a parameter there, nothing
// is sent.
void AM_View_SegmentEnvelope::send()
{
    if (getParamInfo(0)) setAndSendParameterValue(0, shown);
}

void AM_View_SegmentEnvelope::redrawPair()
{
    invalidate();
    if (source) source->invalidate();
    if (magnifier) magnifier->invalidate();
}

// Makes the shape ports act like radio buttons: the one for the selected segment's shape gets 1,
// the other two get 0. Without a selection shape is -1, which matches none of them, so the three
// get 0.
void AM_View_SegmentEnvelope::updateShapePorts()
{
    // Setting a port's owner may lead back into listenerPortChanged. That method returns while
    // this flag is set; otherwise the update would be taken for an edit by the user.
    updatingPorts = true;
    const std::int32_t shape =
        selectedSegment >= 0 && selectedSegment < kN ? shown->shape[selectedSegment] : -1;
    for (std::int32_t i = 0; i < 3; ++i)
        if (AM_ParameterPort* port = getListenerPort(i))
            if (port->owner)
            {
                const float v = shape == i ? 1.0f : 0.0f;
                port->owner->setParameterValue(port->port, &v);
            }
    updatingPorts = false;
}

// A value other than 0 gives the selected segment the shape with the port's index. A 0 or a null
// value changes no data, and the update at the end puts the port of the current shape back to 1.
void AM_View_SegmentEnvelope::listenerPortChanged(std::int32_t index, const void* value)
{
    if (updatingPorts || index < 0 || index > 2) return;
    const float v = value ? *static_cast<const float*>(value) : 0.0f;
    if (v != 0.0f)
    {
        if (selectedSegment >= 0 && selectedSegment < kN)
        {
            // Has to come before the write, while the block still holds the old shape.
            pushUndo();
            shown->shape[selectedSegment] = index;
            send();
            redrawPair();
        }
        else
            AM_STD::logPrintf("AM_View_SegmentEnvelope::listenerValueChanged but selectedSegment is -1");
    }
    updateShapePorts();
}

void AM_View_SegmentEnvelope::pushUndo()
{
    if (viewMan && getParamInfo(0))
        viewMan->addUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", getParamInfo(0), this));
}

void AM_View_SegmentEnvelope::showInfo(const char* name, float value)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    const AM_ParamInfo* p = getParamInfo(0);
    if (!line || !p) return;
    line->module = p->ownerIndex;
    line->setNameText(name);
    char text[48];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    line->setValueText(text);
    viewMan->setInfoLineState(0, 1);
}

void AM_View_SegmentEnvelope::setMagnifyStep(AM_View_SegmentEnvelope* mag, AM_View_SegmentEnvelope* src,
                                             std::int32_t step)
{
    AM_STD::logPrintf("AM_View_SegmentEnvelope::setMagnifyStep %d", step);
    // Links mag to src and turns it to step. A further call with the same pair just moves the
    // magnifier to another step. A negative step links the two without opening or redrawing the
    // magnifier.
    if (!mag || !src || mag == src) return;
    // A former source has to let go of mag, or it would keep steering a magnifier that now shows
    // another block.
    if (mag->source && mag->source != src && mag->source->magnifier == mag) mag->source->magnifier = nullptr;
    mag->source = src;
    src->magnifier = mag;
    // From here on, edits made in the magnifier go to the source's block, and mag's own block
    // stays as it was.
    mag->shown = &src->own;
    mag->magnifyStep = step;
    mag->selectedSegment = step;
    if (step >= 0)
    {
        if (!mag->isVisible(false)) mag->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        mag->invalidate();
        mag->updateShapePorts();
    }
}

// --- geometry --------------------------------------------------------------------------------

void AM_View_SegmentEnvelope::stepGeometry(float& u, float& x0) const
{
    const AM_Rect& b = bounds;
    if (magnifyStep < 0)
    {
        u = b.width / static_cast<float>(kN);
        x0 = b.x;
        return;
    }
    // A magnifier shows one group of four steps between two margins of width m. Width 400 and
    // inset 40 give q = 100, m = 40 and u = 80. For step 5, in the second group, x0 is b.x - 320 +
    // 40, so step 4 starts 40 pixels from the left edge and step 7 ends at 360. The neighbouring
    // groups reach into the margins.
    const float q = b.width / 4.0f;
    // Held to a quarter of the width, so that u does not fall below q / 2.
    const float m = std::min(q, magnifyInset);
    u = static_cast<float>(static_cast<double>(q) - static_cast<double>(m) / 2.0);
    x0 = b.x - 4.0f * u * static_cast<float>(magnifyStep / 4) + m;
}

AM_Rect AM_View_SegmentEnvelope::segmentRect(std::int32_t step)
{
    float u = 0, x0 = 0;
    stepGeometry(u, x0);
    if (!shown->segmentActive(step)) AM_STD::logPrintf("!Envelope->segmentActive( inSegment ) %d", step);
    const std::int32_t n = step >= 0 && step < kN ? shown->segmentLength(step) : 1;
    return {x0 + static_cast<float>(step) * u, bounds.y, static_cast<float>(n) * u, bounds.height};
}

std::int32_t AM_View_SegmentEnvelope::segmentAt(const vec2& p, bool xAlone) const
{
    float u = 0, x0 = 0;
    stepGeometry(u, x0);
    // The owner of a step is the last active step at or before it, and 0 ahead of the first active
    // one. With steps 0 and 2 active, a point over step 3 gives 2.
    std::int32_t owner = 0;
    float e = x0;
    for (std::int32_t i = 0; i < kN; ++i)
    {
        if (shown->active[i] > 0) owner = i;
        // By x alone a right edge belongs to the next step, and the height is ignored so that a
        // drag may stray above or below the control. The full test includes both edges; a shared
        // edge then goes to the left step, which is tested first.
        const bool hit =
            xAlone ? (e <= p.x && p.x < e + u)
                   : (e <= p.x && p.x <= e + u && bounds.y <= p.y && p.y <= bounds.y + bounds.height);
        if (hit) return owner;
        e += u;
    }
    return -1;
}

AM_Rect AM_View_SegmentEnvelope::toolRect(std::int32_t step, std::int32_t tool)
{
    const AM_Rect r = segmentRect(step);
    // Three boxes leave four equal gaps: height 400 and tool size 80 give g = 40 and tops at 40,
    // 160 and 280. If the boxes are taller than the segment together, g turns negative and they
    // overlap.
    const float t = toolSize, g = (r.height - 3 * t) / 4;
    const float x = r.x + (r.width - t) / 2;
    const float y = tool == kShapeTool ? r.y + g : tool == kCurveTool ? r.y + 2 * g + t : r.y + 3 * g + 2 * t;
    return {x, y, t, t};
}

namespace
{
bool inside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
} // namespace

// The order of the tests decides overlaps: maximum handle, minimum handle, then the shape, curve
// and ratchet boxes. The maximum handle sits at the left edge of the segment, the minimum handle
// at the right.
std::int32_t AM_View_SegmentEnvelope::hitTest(const vec2& p, std::int32_t step)
{
    if (step < 0 || step >= kN) return kNone;
    const AM_Rect r = segmentRect(step);
    if (!inside(r, p)) return kNone;
    if (levelHandles)
    {
        // The handle travels over the height less its own, by the same formula as in
        // handlePolygon, so that the target lies on what is drawn. Another 4 pixels above and
        // below make it easier to catch.
        const float tmax = r.y + (1 - shown->maxLevel[step]) * (r.height - handleHeight);
        const float tmin = r.y + (1 - shown->minLevel[step]) * (r.height - handleHeight);
        if (r.x <= p.x && p.x <= r.x + handleWidth && tmax - 4 <= p.y && p.y <= tmax + handleHeight + 4)
            return kMaxHandle;
        if (r.x + r.width - handleWidth <= p.x && p.x <= r.x + r.width && tmin - 4 <= p.y &&
            p.y <= tmin + handleHeight + 4)
            return kMinHandle;
    }
    if (toolBoxes)
        for (std::int32_t tool : {kShapeTool, kCurveTool, kRatchetTool})
            if (inside(toolRect(step, tool), p)) return tool;
    return kNone;
}

std::vector<vec2> AM_View_SegmentEnvelope::handlePolygon(std::int32_t step, std::int32_t handle)
{
    const AM_Rect r = segmentRect(step);
    const float hw = handleWidth, hh = handleHeight;
    if (handle == kMaxHandle)
    {
        // The first corner is the tip, on the segment's edge at the exact level, while the body
        // stays within the height. At height 100, handle height 10 and level 0.5 the tip is at 50
        // and the body spans 45 to 55; at level 1 both begin at 0.
        const float mx = shown->maxLevel[step], t = r.y + (1 - mx) * (r.height - hh);
        return {{r.x, r.y + (1 - mx) * r.height},
                {r.x + hh, t + hh},
                {r.x + hw, t + hh},
                {r.x + hw, t},
                {r.x + hh, t}};
    }
    const float mn = shown->minLevel[step], t = r.y + (1 - mn) * (r.height - hh);
    const float x = r.x + r.width;
    return {{x, r.y + (1 - mn) * r.height}, {x - hh, t + hh}, {x - hw, t + hh}, {x - hw, t}, {x - hh, t}};
}

SplineArray AM_View_SegmentEnvelope::segmentPath(std::int32_t step)
{
    const AM_Rect r = segmentRect(step);
    SplineArray pieces =
        AM_SegmentEnvelopeCurve::build(shown->shape[step], shown->minLevel[step], shown->maxLevel[step],
                                       shown->curve[step], shown->ratchet[step]);
    // Scales the unit square to pixels and turns y over. At height 100, level 0 lands on y = 99
    // and level 1 on y = 1, which leaves room for the line at both edges.
    for (BezierSegment& s : pieces)
        for (P* p : {&s.p0, &s.p1, &s.p2, &s.p3})
            *p = {r.x + r.width * p->x, (r.y + r.height - 1) - (r.height - 2) * p->y};
    // Pieces that meet in x need not meet in y: a square jumps from mx to mn between its two
    // pieces, and a saw repeat starts again at mx.
    closeHolesInSplineArray(pieces);
    return pieces;
}

std::vector<vec2> AM_View_SegmentEnvelope::hexagonOutline(const AM_Rect& r) const
{
    // hexagonClip is a percentage of the width, cut from both ends of the top and bottom edges.
    const float c =
        static_cast<float>(static_cast<double>(hexagonClip) * 0.01 * static_cast<double>(r.width));
    const vec2 tl{r.x + c, r.y}, tr{r.x + r.width - c, r.y}, br{r.x + r.width - c, r.y + r.height},
        bl{r.x + c, r.y + r.height};
    const float cy = r.y + r.height / 2;
    // The angle is -150 degrees in radians, so dir is about (-0.5, 0.87): down and to the left, at
    // 60 degrees to the horizontal.
    const vec2 dir{static_cast<float>(std::sin(-2.617994)), static_cast<float>(-std::cos(-2.617994))};
    vec2 left{r.x, cy};
    // The side corner is where the slanted edge from tl meets the horizontal middle line. Width
    // 400, height 100 and a clip of 10 give c = 40; the edge runs 50 / tan 60° = 28.9 further
    // left, so the corner lies 11.1 inside the left side.
    if (vec2RayIntersect(tl, {tl.x + dir.x, tl.y + dir.y}, {r.x, cy}, {r.x + r.width, cy}, left) == 0)
        AM_STD::logPrintf("AM_ShapeHexaRect !vec2RayIntersect");
    // Mirrored about the vertical middle line, so that one intersection serves both sides.
    const vec2 right{2 * (r.x + r.width / 2) - left.x, left.y};
    if (left.x >= r.x) return {tl, tr, right, br, bl, left};
    // The slanted edges leave the rectangle: cut them at its sides.
    vec2 upperLeft{r.x, r.y}, lowerLeft{r.x, r.y + r.height};
    vec2RayIntersect(tl, left, {r.x, r.y}, {r.x, r.y + r.height}, upperLeft);
    vec2RayIntersect(bl, {left.x, left.y}, {r.x, r.y}, {r.x, r.y + r.height}, lowerLeft);
    const float mid = r.x + r.width / 2;
    const vec2 upperRight{2 * mid - upperLeft.x, upperLeft.y}, lowerRight{2 * mid - lowerLeft.x, lowerLeft.y};
    return {tl, tr, upperRight, lowerRight, br, bl, lowerLeft, upperLeft};
}

std::vector<std::int32_t> AM_View_SegmentEnvelope::drawnSegments() const
{
    std::vector<std::int32_t> steps;
    if (magnifyStep < 0)
    {
        for (std::int32_t i = 0; i < kN; ++i)
            if (shown->active[i] > 0) steps.push_back(i);
        return steps;
    }
    // A magnifier adds the steps four before and four after its own, where they exist. They hold
    // the same place in the neighbouring groups.
    if (magnifyStep - 4 >= 0) steps.push_back(magnifyStep - 4);
    steps.push_back(magnifyStep);
    if (magnifyStep + 4 <= 31) steps.push_back(magnifyStep + 4);
    return steps;
}

// --- drawing -------------------------------------------------------------------------------

void AM_View_SegmentEnvelope::drawSegment(AM_Context& context, std::int32_t step)
{
    const AM_Rect r = segmentRect(step);
    // Drops the neighbours of a magnified segment that do not reach into the margins.
    if (r.x > bounds.x + bounds.width || r.x + r.width < bounds.x) return;
    if (AM_Colour* c = getColour(kSeglineLeft))
    {
        context.setColour(c);
        context.drawLine({r.x + 0.5f, r.y}, {r.x + 0.5f, r.y + r.height}, 1.0f);
    }
    if (AM_Colour* c = getColour(kSeglineRight))
    {
        context.setColour(c);
        context.drawLine({r.x + r.width - 0.5f, r.y}, {r.x + r.width - 0.5f, r.y + r.height}, 1.0f);
    }
    AM_Colour* line = getColour(kLine);
    // Selection highlights in whatever profile is set. Hovering does so if the profile allows it
    // and no handle or tool box is under the pointer, as that one is then highlighted instead.
    const bool highlighted =
        step == selectedSegment || (step == hoveredSegment && hoverHighlight && hoveredHandle == kNone);
    if (highlighted && getColour(kLineSelected)) line = getColour(kLineSelected);
    SplineArray path = segmentPath(step);
    if (hexagonClip > 0)
    {
        const AM_Rect inner{bounds.x + 1, bounds.y + 1, bounds.width - 2, bounds.height - 2};
        std::vector<vec2> outline = hexagonOutline(inner);
        // The clip wants the inside on the right of each edge: the outline runs clockwise
        // on screen, which is the other way round in its y-down coordinates.
        std::reverse(outline.begin(), outline.end());
        clipSplineArrayToPolygon(path, outline);
    }
    if (line)
    {
        context.setColour(line);
        context.strokeCurve(path, 2.0f, false);
    }
    // Handles and tool boxes belong to the hovered segment, and in a magnifier to the magnified
    // one alone. playMouseDown resets hoveredSegment, which hides them as a drag starts.
    if (step != hoveredSegment || (isMagnifier() && step != magnifyStep)) return;
    AM_Colour* tool = getColour(kTool);
    AM_Colour* selected = getColour(kToolSelected);
    const auto pick = [&](std::int32_t which)
    { return which == hoveredHandle && selected ? selected : tool; };
    if (levelHandles)
        for (std::int32_t h : {kMaxHandle, kMinHandle})
            if (AM_Colour* c = pick(h))
            {
                std::vector<vec2> polygon = handlePolygon(step, h);
                context.setColour(c);
                context.fillPath(polygon);
            }
    if (toolBoxes)
        for (std::int32_t t : {kShapeTool, kCurveTool, kRatchetTool})
            if (AM_Colour* c = pick(t))
            {
                context.setColour(c);
                context.fillRect(toolRect(step, t));
            }
}

void AM_View_SegmentEnvelope::draw(AM_Context& context)
{
    // A magnifier can be shown before a step was chosen. It then takes step 0 and passes it to the
    // source, so that both agree on the selection and the shape ports.
    if (isMagnifier() && magnifyStep < 0)
    {
        AM_STD::logPrintf("magnifier opened and drawing without selection");
        AM_View_SegmentEnvelope* src = source;
        src->selectedSegment = 0;
        setMagnifyStep(this, src, 0);
        src->invalidate();
        updateShapePorts();
        src->updateShapePorts();
    }
    context.pushClip();
    context.intersectClip(bounds);
    // The property record holds the address of usageProfile, so the number may change without a
    // call of setProperty. The switches are therefore refreshed here.
    applyProfile();
    if (AM_Colour* c = getColour(kBackground))
    {
        context.setColour(c);
        if (hexagonClip > 0)
        {
            std::vector<vec2> outline = hexagonOutline(bounds);
            context.fillPath(outline);
        }
        else
            context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kBorder))
    {
        context.setColour(c);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    for (std::int32_t step : drawnSegments())
        drawSegment(context, step);
    if (hexagonClip > 0 && hasFlags(0x10000u))
    {
        std::vector<vec2> outline =
            hexagonOutline({bounds.x + 1, bounds.y + 1, bounds.width - 2, bounds.height - 2});
        context.setColourRGBA32(0xcc00ccaau);
        context.strokePath(outline, 2.0f, true);
    }
    context.popClip();
}

// --- mouse -----------------------------------------------------------------------------------

bool AM_View_SegmentEnvelope::mouseEnter(const vec2& previous, const vec2& point)
{
    applyProfile();
    mouseMoved(previous, point);
    return true;
}

void AM_View_SegmentEnvelope::mouseMoved(const vec2&, const vec2& point)
{
    const std::int32_t segment = segmentAt(point, false);
    std::int32_t handle = hoveredHandle;
    if (levelHandles || toolBoxes) handle = hitTest(point, segment);
    // Runs at pointer movements, so it asks for a redraw just when the segment or the handle under
    // the pointer has changed.
    if (segment != hoveredSegment || handle != hoveredHandle)
    {
        hoveredSegment = segment;
        hoveredHandle = handle;
        invalidate();
    }
}

void AM_View_SegmentEnvelope::mouseExited(const vec2&, const vec2&)
{
    hoveredSegment = -1;
    invalidate();
}

// Needs a control that is a magnifier, as source is used directly; the callers check isMagnifier()
// first. It moves the source's selection and the magnified step together.
void AM_View_SegmentEnvelope::select(std::int32_t step)
{
    AM_View_SegmentEnvelope* src = source;
    src->selectedSegment = step;
    setMagnifyStep(this, src, step);
    invalidate();
    src->invalidate();
    updateShapePorts();
    src->updateShapePorts();
}

bool AM_View_SegmentEnvelope::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    hoveredSegment = -1;
    mouseDownPoint = point;
    dragMode = kNone;
    const std::int32_t s = segmentAt(point, false);
    // In a magnifier, a press beside the magnified segment selects the segment there and starts no
    // drag.
    if (isMagnifier() && s != magnifyStep)
    {
        if (s >= 0) select(s);
        return false;
    }
    // Stays the target for the whole drag unless followMouse is set, and tells executeMenuCommand
    // which segment the shape menu was opened for.
    dragSegment = s;
    dragMode = hitTest(point, s);
    // With the secondary button the ratchet drag comes first, even over a handle. The shape menu
    // is next. Failing both, a press on an empty place edits the curve, as with the main button.
    if (modifiers & AM_Modifier::Secondary)
    {
        if (rightDragRatchet)
            dragMode = kRatchetTool;
        else if (rightClickShapeMenu)
            return openShapeMenu(point, s);
        else if (dragMode == kNone && emptyDragEditsCurve)
            dragMode = kCurveTool;
    }
    else if (dragMode == kNone && emptyDragEditsCurve)
        dragMode = kCurveTool;
    followMouse = false;
    const float h = bounds.height;
    // s is -1 when a ratchet or curve drag starts off the steps. The clamp keeps the reads below
    // within the arrays, and playMouseDrag then ignores the drag because dragSegment is -1.
    const std::int32_t i = std::clamp(s, 0, kN - 1);
    switch (dragMode)
    {
    case kMaxHandle:
        // Start values are kept as level times height: at height 200 a level of 0.5 is stored as
        // 100. playMouseDrag hands dragLevel this number together with the same height.
        dragStartValue = h * shown->maxLevel[i];
        followMouse = levelFollowsMouse;
        break;
    case kMinHandle:
        dragStartValue = h * shown->minLevel[i];
        followMouse = levelFollowsMouse;
        break;
    case kShapeTool:
        // Starts in the middle of the shape's band, 30 for shape 1, so that a small movement
        // either way does not change the shape yet.
        dragStartValue = static_cast<float>(shown->shape[i]) * kShapeBand + kShapeBand / 2;
        break;
    case kCurveTool:
        dragStartValue = h * shown->curve[i];
        // With the minimum above the maximum the curve is drawn upside down. The flag is taken at
        // the press and makes playMouseDrag ask dragLevel with its fourth argument set.
        curveInverted = shown->minLevel[i] > shown->maxLevel[i];
        break;
    case kRatchetTool:
        dragStartValue = h * shown->ratchet[i];
        break;
    default:
        // A press on an empty place steers the magnifier, if there is one. It is handled as the
        // first drag step, so a click without movement selects a segment too.
        if (!magnifier) return false;
        dragMode = kSelectionDrag;
        followMouse = true;
        playMouseDrag(point);
        return true;
    }
    hoveredSegment = -1;
    invalidate();
    if (source) source->invalidate();
    return true;
}

AM_DragResult AM_View_SegmentEnvelope::playMouseDrag(const vec2& point)
{
    const float h = bounds.height;
    if (h <= 0) return AM_DragResult::KeepPointer;
    const float v = dragValue(mouseDownPoint, dragStartValue, point, false);
    // With followMouse the target is the segment under the pointer, so one stroke can set the
    // levels of several segments. Off the steps nothing is changed, but the drag goes on.
    const std::int32_t d = followMouse ? segmentAt(point, true) : dragSegment;
    if (d < 0 || d >= kN) return AM_DragResult::KeepPointer;
    float q = dragLevel(mouseDownPoint, dragStartValue, point, false, h);
    switch (dragMode)
    {
    case kMaxHandle:
        shown->maxLevel[d] = std::clamp(q, 0.0f, 1.0f);
        showInfo("Max", shown->maxLevel[d] * 100);
        break;
    case kMinHandle:
        shown->minLevel[d] = std::clamp(q, 0.0f, 1.0f);
        showInfo("Min", shown->minLevel[d] * 100);
        break;
    case kShapeTool:
    {
        // One shape per band of 20 pixels, the start in the middle of the pressed one's.
        const float band = std::clamp(std::floor(v / kShapeBand), 0.0f, 2.0f);
        // v = 45 gives floor(2.25) = 2, the triangle. Values below 0 stay with shape 0 and values
        // from 60 up with shape 2.
        shown->shape[d] = static_cast<std::int32_t>(band);
        updateShapePorts();
        showInfo("Shape", band);
        break;
    }
    case kCurveTool:
        if (curveInverted) q = dragLevel(mouseDownPoint, dragStartValue, point, true, h);
        shown->curve[d] = std::clamp(q, -1.0f, 1.0f);
        showInfo("Curve", shown->curve[d] * 100);
        break;
    case kRatchetTool:
        // 1 is a single plain repeat, and 4 is the upper end of the ranges that planRatchet
        // blends.
        shown->ratchet[d] = std::clamp(q, 1.0f, 4.0f);
        showInfo("Ratchet", shown->ratchet[d]);
        break;
    case kSelectionDrag:
        if (magnifier)
        {
            selectedSegment = d;
            hoveredSegment = -1;
            setMagnifyStep(magnifier, this, d);
            updateShapePorts();
            invalidate();
            // Moving the selection changes no envelope data, so this returns before the block is
            // sent.
            return AM_DragResult::KeepPointer;
        }
        break;
    default:
        break;
    }
    send();
    redrawPair();
    return AM_DragResult::KeepPointer;
}

void AM_View_SegmentEnvelope::playMouseUp(const vec2& point)
{
    playMouseDrag(point);
}

void AM_View_SegmentEnvelope::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t modifiers,
                                         const vec2& point, bool)
{
    // One undo entry covers a run of wheel steps: while the view manager's flag is set, no further
    // entry is pushed.
    if ((wheelShape || wheelRatchet) && getParamInfo(0) && viewMan && !viewMan->isWheelUndoPending())
    {
        pushUndo();
        viewMan->setWheelUndoPending(true);
    }
    const std::int32_t s = segmentAt(point, false);
    if (s < 0) return;
    // A dy of 0 counts as a step down.
    const std::int32_t dir = dy > 0 ? 1 : -1;
    if (wheelShape)
    {
        std::int32_t& shape = shown->shape[s];
        // Goes round the three shapes. One step down from 0 gives -1, which + 3 and % 3 turn into
        // 2; one step up from 2 gives 0. The clamp first brings a stored number outside 0 to 2
        // into range.
        shape = ((std::clamp(shape, 0, 2) + dir) % 3 + 3) % 3;
        send();
        redrawPair();
        showInfo("Shape", static_cast<float>(dir));
        updateShapePorts();
    }
    if (wheelRatchet)
    {
        float& r = shown->ratchet[s];
        r = ratchetStep(r, dir, (modifiers & AM_Modifier::Shift) != 0);
        send();
        redrawPair();
        showInfo("Ratchet", r);
    }
}

void AM_View_SegmentEnvelope::playDoubleClick(const vec2& point, std::uint32_t)
{
    const std::int32_t s = segmentAt(point, false);
    if (isMagnifier() && s != magnifyStep)
    {
        if (s >= 0) select(s);
        return;
    }
    if (s < 0) return;
    recordParameterUndo(0);
    // In a magnifier a double click sets the curve back to 0. Elsewhere it swaps the two levels,
    // which turns the segment upside down.
    if (isMagnifier())
        shown->curve[s] = 0;
    else
        std::swap(shown->minLevel[s], shown->maxLevel[s]);
    send();
    redrawPair();
}

bool AM_View_SegmentEnvelope::keyUndo()
{
    // Works like the wheel's undo but with a flag of its own, so that repeated keys share one
    // entry.
    if (viewMan && !viewMan->isKeyUndoPending())
    {
        recordParameterUndo(0);
        viewMan->setKeyUndoPending(true);
    }
    return true;
}

bool AM_View_SegmentEnvelope::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    if (code == AM_KeyCode::Backspace || code == AM_KeyCode::Return) return keyUndo();
    if (code == '+' || code == '-')
    {
        keyUndo();
        invalidate();
        return true;
    }
    if ((code == AM_KeyCode::Left || code == AM_KeyCode::Right) && (modifiers & AM_Modifier::Control))
    {
        // Looks for the nearest active step in the key's direction. Left keeps the last match
        // before the selection, Right stops at the first one after it. With selectedSegment at -1,
        // Right begins at step 0 and Left finds nothing.
        std::int32_t found = -1;
        if (code == AM_KeyCode::Left)
        {
            for (std::int32_t i = 0; i < kN && i < selectedSegment; ++i)
                if (shown->active[i] > 0) found = i;
        }
        else
            for (std::int32_t i = std::max(selectedSegment + 1, 0); i < kN && found < 0; ++i)
                if (shown->active[i] > 0) found = i;
        // With no further active step the key still counts as handled.
        if (found < 0) return true;
        if (isMagnifier())
            select(found);
        else if (magnifier)
        {
            selectedSegment = found;
            setMagnifyStep(magnifier, this, found);
            invalidate();
            magnifier->invalidate();
            updateShapePorts();
            magnifier->updateShapePorts();
        }
        return true;
    }
    return AM_ViewControl::handleKeyEvent(code, modifiers);
}

// --- menus -----------------------------------------------------------------------------------

bool AM_View_SegmentEnvelope::openShapeMenu(const vec2& point, std::int32_t step)
{
    if (!viewMan) return false;
    viewMan->beginPopupMenu(this, point, AM_MenuType_ControlMenu);
    const std::int32_t shape = step >= 0 && step < kN ? shown->shape[step] : -1;
    const char* const names[] = {"Saw", "Square", "Triangle"};
    // Item numbers start at 1, and executeMenuCommand subtracts the 1 again to get the shape.
    for (std::int32_t k = 0; k < 3; ++k)
        viewMan->addPopupItem(0, AM_PopupEntries::command(kCmdShape, k + 1), names[k], nullptr,
                              shape == k ? (kCheckable | kChecked) : kCheckable, nullptr);
    return viewMan->runMenu(0);
}

bool AM_View_SegmentEnvelope::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                 std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    const std::int32_t command = AM_PopupEntries::kindOf(entry.id), item = AM_PopupEntries::itemOf(entry.id);
    if (kind == AM_MenuType_ControlMenu && command == kCmdShape)
    {
        // The menu acts on the segment that playMouseDown stored in dragSegment before opening it.
        // After a press off the steps that is -1, and the choice has no effect.
        if (dragSegment >= 0 && dragSegment < kN && item >= 1 && item <= 3)
        {
            shown->shape[dragSegment] = item - 1;
            updateShapePorts();
            send();
            redrawPair();
        }
        return true;
    }
    if (kind == kEditMenuKind && command == kCmdMagnifier)
    {
        auto* chosen = static_cast<AM_ViewControl*>(entry.payload);
        // Stores the choice and nothing more. The chosen control's source and shown are set when
        // setMagnifyStep runs next, for instance in a selection drag.
        magnifier = dynamic_cast<AM_View_SegmentEnvelope*>(chosen);
        if (magnifier == this) magnifier = nullptr;
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

bool AM_View_SegmentEnvelope::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    // A control that is itself a magnifier gets no submenu, so it cannot be given a magnifier from
    // this menu.
    if (!isMagnifier())
    {
        const std::int32_t sub = vm.addSubMenu(0, "Magnified View", nullptr, false);
        std::int32_t visited = 0, found = 0;
        // Depth first from the root, children before the next sibling.
        std::vector<AM_ViewControl*> pending;
        if (AM_ViewControl* root = vm.getRootControl()) pending.push_back(root);
        while (!pending.empty())
        {
            AM_ViewControl* c = pending.back();
            pending.pop_back();
            ++visited;
            std::vector<AM_ViewControl*> children;
            for (AM_Tree* child = c->getFirstChild(); child; child = child->getNext())
                if (AM_ViewControl* cc = asControl(child)) children.push_back(cc);
            // Pushed in reverse, so that the first child ends on top of the stack and is visited
            // first. As this comes before the test below, the children of skipped controls are
            // visited too.
            pending.insert(pending.end(), children.rbegin(), children.rend());
            auto* other = dynamic_cast<AM_View_SegmentEnvelope*>(c);
            if (!other || other == this || c->isGenerated()) continue;
            ++found;
            vm.addPopupItem(sub, AM_PopupEntries::command(kCmdMagnifier, 0), other->getName(), nullptr,
                            other == magnifier ? (kCheckable | kChecked) : 0, other);
        }
        AM_STD::logPrintf("Palette_MenuMaker visitied %d controls, found %d Palettes", visited, found);
    }
    if (topLevel) return vm.runMenu(0);
    return true;
}

// --- skin text -------------------------------------------------------------------------------

std::int32_t AM_View_SegmentEnvelope::describeProperties(AM_View_Property* records)
{
    using Pr = AM_View_Property;
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(Pr::kInteger, "usage profile", &usageProfile, 0, 4, 2, 1);
    records[n - 1].nameList = kProfileNames;
    records[n++] = makePropertyRecord(Pr::kFloat, "handle width", &handleWidth, 8, 100, 20, 1);
    records[n++] = makePropertyRecord(Pr::kFloat, "handle height", &handleHeight, 4, 100, 10, 1);
    records[n++] = makePropertyRecord(Pr::kFloat, "tool size", &toolSize, 10, 100, 80, 1);
    records[n++] = makePropertyRecord(Pr::kFloat, "magnify inset", &magnifyInset, 0, 200, 40, 1);
    records[n++] = makePropertyRecord(Pr::kFloat, "hexagonClip", &hexagonClip, 0, 50, 0, 0.1f);
    return n;
}

void AM_View_SegmentEnvelope::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && value && std::strcmp(name, "magnifier") == 0)
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_GuiObject* found = root ? findGuiObjectByName(root, value) : nullptr;
        // The link can be made if the named control is already in the tree; otherwise the property
        // goes on to the base class. The name of this control or of another kind of control clears
        // magnifier.
        if (found)
        {
            auto* other = dynamic_cast<AM_View_SegmentEnvelope*>(found);
            magnifier = other != this ? other : nullptr;
            // With magnifyStep still negative this links the pair without opening the magnifier.
            if (magnifier) setMagnifyStep(magnifier, this, magnifyStep);
            return;
        }
    }
    AM_ViewControl::setProperty(name, id, value);
    // The base class may just have stored a new usageProfile, so the switches have to be derived
    // again.
    applyProfile();
    invalidate();
}

void AM_View_SegmentEnvelope::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    // Writes the name that setProperty looks up when the text is read back. Without a magnifier
    // the line is left out.
    if (file && magnifier)
        std::fprintf(file, "\nPROPERTY control='%s' name='magnifier' id='%d' value='%s'", getName(), 0,
                     magnifier->getName());
}
