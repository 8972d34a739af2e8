/*
 * Shows a set of curves as dots on a horizontal line from 0 to 100, with a small preview of each
 * active curve below, and lets the user add, move, delete and select them. Positions and selection
 * live in the positions array, which arrives through setParameterValue and leaves through
 * sendPositions. Curve shapes come separately: timerTick asks fetchCurvePreview to bind the render
 * port to one slot, and the received curve is flattened into cache. layout derives dots and
 * preview targets from the positions, so input handlers and draw call it before using geometry.
 * timerTick also slides the previews towards their targets.
 */
#include "AM_View/Controls/curves/AM_View_UnoSplineSelect.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_CurvePaste.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/curves/spline/UNO_WaveTransfer.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The port table stores pointers to these arrays, so they have static lifetime. The position and
// curve kinds carry a further number in the bits from 8 up, which sets them apart from the plain
// descriptor kind.
const std::int32_t kDescriptorKinds[] = {kParamKind_Complex};
const std::int32_t kPositionKinds[] = {kParamKind_Complex | (10 << 8)};
const std::int32_t kCurveKinds[] = {kParamKind_Complex | (2 << 8)};
const std::int32_t kMorphKinds[] = {kParamKind_Float};

struct SelectPorts
{
    AM_ViewPortDefinition table[AM_View_UnoSplineSelect::kPortCount];
    SelectPorts()
    {
        // The index in these two lists is the port number, so names and kinds must stay in the
        // same sequence as the kPort constants and have kPortCount entries.
        const char* const names[] = {"Module Descriptor", "Curve Position", "RenderCurve", "CurveMorph"};
        const std::int32_t* kinds[] = {kDescriptorKinds, kPositionKinds, kCurveKinds, kMorphKinds};
        for (std::int32_t p = 0; p < AM_View_UnoSplineSelect::kPortCount; ++p)
        {
            table[p].number = static_cast<std::uint32_t>(p);
            // snprintf cuts a long name to the field's size and still ends it with a zero.
            std::snprintf(table[p].name, sizeof table[p].name, "%s", names[p]);
            table[p].numTypes = 1;
            table[p].types = kinds[p];
        }
    }
};
const SelectPorts kPorts;

// Resource names indexed by slot. A name's place in its list is the number later given to
// getColour or getGraphic, so inserting one in the middle shifts the slots after it.
struct SelectNames
{
    AM_Name32 colours[AM_View_UnoSplineSelect::kColourCount];
    AM_Name32 graphics[AM_View_UnoSplineSelect::kGraphicCount];
    SelectNames()
    {
        const char* const c[] = {"Background",
                                 "Border",
                                 "Legend",
                                 "SelectLine",
                                 "SelectDot",
                                 "SelectHighlight",
                                 "Connector",
                                 "PreviewBack",
                                 "PreviewLine",
                                 "PreviewHighlight",
                                 "SelectLineMouseOver",
                                 "SelectedCurveHighlight"};
        for (std::int32_t i = 0; i < AM_View_UnoSplineSelect::kColourCount; ++i)
            colours[i].assign(c[i]);
        const char* const g[] = {"Background",     "Indicator",    "IndicatorHighlight", "CurveBack",
                                 "CurveHighlight", "CurveBackSml", "CurveHighlightSml"};
        for (std::int32_t i = 0; i < AM_View_UnoSplineSelect::kGraphicCount; ++i)
            graphics[i].assign(g[i]);
    }
};
const SelectNames kNames;

// Slots into the colour name list above. Counting starts at 2 because the first two names,
// Background and Border, have no constant here; the sequence must match the list.
enum Colour : std::int32_t
{
    kLegend = 2,
    kSelectLine,
    kSelectDot,
    kSelectHighlight,
    kConnector,
    kPreviewBack,
    kPreviewLine,
    kPreviewHighlight,
    kSelectLineMouseOver,
    kSelectedCurveHighlight
};

// Picks the fallback when a colour slot has no resource: the highlight slots become white and the
// others grey, so a selection still stands out.
bool isWhite(std::int32_t slot)
{
    return slot == kSelectHighlight || slot == kPreviewHighlight || slot == kSelectedCurveHighlight;
}

} // namespace

AM_View_UnoSplineSelect::AM_View_UnoSplineSelect(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    declareResources(0, kPortCount, kPorts.table, 0, nullptr, kColourCount, kNames.colours, kGraphicCount,
                     kNames.graphics, true);
    // Two active curves at the ends of the line exist before a value arrives. The rest of the
    // class keeps at least two active, which deleteCurve and setParameterValue both enforce.
    positions[0] = {0.0f, CurvePositionEntry::kActive};
    positions[1] = {100.0f, CurvePositionEntry::kActive};
}

AM_View_UnoSplineSelect::~AM_View_UnoSplineSelect() = default;

// A preset change may replace the stored curves, so the cached previews are marked for refetching.
// The base class still gets the message.
std::int32_t AM_View_UnoSplineSelect::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                     std::int32_t argument, void* data)
{
    if (message == kMsg_PresetChanged)
    {
        for (Slot& s : slots)
            s.dirty = true;
        // timerTick decrements before it tests, so zero makes the very next tick do the fetching
        // instead of waiting out the current interval.
        countdown = 0;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

bool AM_View_UnoSplineSelect::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // The entry count must be known before the base class connects the port, because
    // setParameterValue uses it to limit how many entries it copies. A null parameter leaves the
    // old count in place.
    if (port == kPortPositions && parameter) entryCount = curvePositionCount(parameter->maxValue);
    return AM_ViewControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_UnoSplineSelect::activeCount() const
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < entryCount; ++i)
        n += (entry(i).flags & CurvePositionEntry::kActive) ? 1 : 0;
    return n;
}

// Takes in a value for one port: the descriptor is copied, positions are copied and repaired, and
// a render curve is flattened into the cache slot that fetchCurvePreview bound. The return value
// is 0 on all paths, so it does not tell a rejected value from an accepted one.
std::int32_t AM_View_UnoSplineSelect::setParameterValue(std::int32_t port, const void* value)
{
    if (!value) return 0;
    const AM_ParamInfo* info = getParamInfo(port);
    if (port == kPortDescriptor)
    {
        if (!isComplexRecord(info, value, sizeof(ModuleDescriptor), ModuleDescriptor::kTag,
                             "UnoSplineSelect"))
        {
            AM_STD::logPrintf("AM_View_UnoSplineSelect::setParameterValue Port %d is not an ModuleDescriptor",
                              port);
            return 0;
        }
        std::memcpy(&descriptor, value, sizeof descriptor);
    }
    else if (port == kPortPositions)
    {
        // For this port maxValue is a size in bytes and an entry takes 8, so a maxValue of 64
        // admits at most 8 entries. A missing info or a negative maxValue gives 0 and nothing is
        // copied.
        const std::size_t bytes = info ? static_cast<std::size_t>(std::max(info->maxValue, 0.0f)) : 0;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(entryCount), bytes / 8);
        // The value can be this control's own array, since sendPositions passes positions.data().
        // The test avoids a memcpy onto itself, which the language does not allow.
        if (value != positions.data()) std::memcpy(positions.data(), value, n * sizeof(CurvePositionEntry));
        // Too few active curves would leave the preview layout nothing to spread and morphing no
        // neighbours, so the first two entries are forced active.
        if (entryCount < 1 || activeCount() < 2)
        {
            positions[0].flags |= CurvePositionEntry::kActive;
            positions[1].flags |= CurvePositionEntry::kActive;
        }
        // Finds the last entry flagged as selected and how many carry the flag. With flags on
        // entries 1 and 3, marked is 3 and count is 2, so the block below keeps 3 and clears 1.
        // With none flagged, selected becomes -1.
        std::int32_t marked = -1, count = 0;
        for (std::int32_t i = 0; i < entryCount; ++i)
            if (entry(i).flags & CurvePositionEntry::kSelected)
            {
                marked = i;
                ++count;
            }
        if (count > 1) AM_STD::logPrintf("AM_View_UnoSplineSelect::setParameterValue numSelected > 1");
        if (marked != selected || count > 1)
        {
            selected = marked;
            for (std::int32_t i = 0; i < entryCount; ++i)
                if (i != marked) entry(i).flags &= ~CurvePositionEntry::kSelected;
        }
        // The curves may have changed along with the positions, so the previews are fetched again
        // on the next tick.
        for (Slot& s : slots)
            s.dirty = true;
        countdown = 0;
        invalidate();
    }
    else if (port == kPortRenderCurve)
    {
        // Cleared before the record is checked, so a rejected record does not make timerTick
        // request the same slot again on each round.
        if (boundSlot >= 0) slots[static_cast<std::size_t>(boundSlot)].dirty = false;
        if (!isComplexRecord(info, value, sizeof(UnoSpline::Array), UnoSpline::Array::kTag,
                             "UnoSplineSelect RenderCurve"))
            return 0;
        // Without a bound slot there is no way to tell which curve this is, so it is dropped.
        if (boundSlot < 0) return 0;
        auto curve = std::make_unique<UnoSpline::Array>();
        std::memcpy(static_cast<void*>(curve.get()), value, sizeof(UnoSpline::Array));
        std::vector<vec2> line = flattenCurve(*curve);
        // Appending is right only when boundSlot equals cache.size(). timerTick ensures this by
        // filling the cache strictly from slot 0 upwards before it refetches others.
        if (static_cast<std::size_t>(boundSlot) < cache.size())
            cache[static_cast<std::size_t>(boundSlot)] = std::move(line);
        else
            cache.push_back(std::move(line));
        invalidate();
    }
    return 0;
}

// Turns a curve into a polyline whose x is scaled by the curve's span, so drawPreview can fit the
// same points to any rectangle. Bent segments are sampled, straight ones contribute just their end
// point, and near-collinear points are then removed. An empty curve gives an empty line.
std::vector<vec2> AM_View_UnoSplineSelect::flattenCurve(const UnoSpline::Array& c)
{
    std::vector<vec2> line;
    const std::int32_t n = c.size();
    if (n < 1) return line;
    // A single point, or points that all share one x, has no span; 1 is used then to avoid
    // dividing by zero.
    const float extent = c.points[n - 1].x - c.points[0].x > 0.0f ? c.maxX() - c.points[0].x : 1.0f;
    const auto add = [&](float x, float y) { line.push_back({x / extent, y}); };
    add(c.points[0].x, c.points[0].y);
    for (std::int32_t k = 0; k + 1 < n; ++k)
    {
        const UnoSpline::Point &a = c.points[k], &b = c.points[k + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Handles are stored as fractions of the segment's width and height. Equal fractions, such
        // as 0.5 and 0.5, put both control points on the chord, so the cubic is a straight line
        // and needs no samples. Flat and vertical segments are treated the same way by the test
        // below.
        const bool straight = a.outX == a.outY && b.inX == b.inY;
        if (dx != 0.0f && dy != 0.0f && !straight)
        {
            // Between 6 and 16 steps depending on width: dx = 0.1 gives 3.2 and is raised to 6, dx
            // = 0.25 gives 8, and dx = 1 gives 32 and is capped at 16.
            const std::int32_t m =
                32.0f * dx > 6.0f ? static_cast<std::int32_t>(std::min(32.0f * dx, 16.0f)) : 6;
            // Scales the handle fractions into absolute control points. Both handles are measured
            // from point a, including the incoming handle of b.
            const vec2 p0{a.x, a.y}, p1{a.x + dx * a.outX, a.y + dy * a.outY},
                p2{a.x + dx * b.inX, a.y + dy * b.inY}, p3{b.x, b.y};
            // Runs over the inner samples only: the start was added by the previous round and the
            // end is added after the loop, so no point appears twice.
            for (std::int32_t j = 1; j < m; ++j)
            {
                const float t = static_cast<float>(j) / static_cast<float>(m), u = 1.0f - t;
                add(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                    u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y);
            }
        }
        add(b.x, b.y);
    }
    if (line.size() > 2)
    {
        std::int32_t write = 0;
        simplifyPolyline(line, 0.002f, 0, static_cast<std::int32_t>(line.size()) - 1, write);
        // write is the index of the last point kept, hence the extra one for the new size.
        line.resize(static_cast<std::size_t>(write) + 1);
    }
    return line;
}

// --- geometry ---------------------------------------------------------------------------------

void AM_View_UnoSplineSelect::layout()
{
    // The line's band is inset on both sides and sits under the legend. In bounds starting at 0
    // and 400 wide with a margin of 50, the band runs from 50 to 350, and a curve at position 25
    // gets its dot at x = 125.
    band = {bounds.x + lineMarginX, bounds.y + legendHeight, bounds.width - 2 * lineMarginX, lineY};
    cy = band.y + band.height / 2;
    // Inactive slots get a dot as well; users of the dots test the active flag or go through
    // order().
    for (std::int32_t i = 0; i < kMaxCurvePositions; ++i)
        slots[static_cast<std::size_t>(i)].dot = {band.x + band.width * entry(i).position / 100.0f, cy};
    layoutPreviews();
}

// Works out where each preview should end up and stores it as a target; timerTick does the moving.
// If the previews cannot fit side by side they are fanned out with overlap, otherwise they are
// centred under their dots and pushed apart.
void AM_View_UnoSplineSelect::layoutPreviews()
{
    const AM_Rect r{bounds.x, band.y + band.height + connectorsHeight, bounds.width, previewsHeight};
    const std::vector<std::int32_t> ord = order();
    const auto n = static_cast<std::int32_t>(ord.size());
    // The spacing below divides by n - 1, so at least two curves are needed.
    if (n < 2) return;
    const float even = r.width / static_cast<float>(n);
    float width = even, step = even;
    if (maxPreviewWidth > even)
    {
        // Fanned case: with a row 300 wide, 4 curves and a minimum and maximum of 100, even is 75,
        // so width becomes 100 and step (300 - 100) / 3 = 66.7. The last preview starts at 200 and
        // ends exactly at the row's edge.
        if (even < minPreviewWidth)
        {
            width = minPreviewWidth;
            step = (r.width - minPreviewWidth) / static_cast<float>(n - 1);
        }
    }
    else
        width = maxPreviewWidth;
    const float lo = bounds.x, hi = bounds.x + bounds.width - width;
    std::vector<float> xs(ord.size());
    // A step smaller than the width means overlap is unavoidable, so previews are spaced regularly
    // and ignore their dots.
    if (step < width)
        for (std::int32_t k = 0; k < n; ++k)
            xs[static_cast<std::size_t>(k)] = r.x + static_cast<float>(k) * step;
    else
    {
        // The ideal place is centred under the dot but inside the bounds. The max keeps the upper
        // limit from falling below the lower one, which std::clamp requires.
        for (std::int32_t k = 0; k < n; ++k)
            xs[static_cast<std::size_t>(k)] = std::clamp(
                slots[static_cast<std::size_t>(ord[static_cast<std::size_t>(k)])].dot.x - width / 2, lo,
                std::max(lo, hi));
        const auto overlapping = [&]
        {
            for (std::size_t k = 0; k + 1 < xs.size(); ++k)
                if (xs[k + 1] - width < xs[k]) return true;
            return false;
        };
        // Separates two neighbours by moving each half of the overlap, at most 50 pixels. At width
        // 100 with previews at 100 and 140, the overlap is -60, so they move to 70 and 170 and
        // just touch. The left one stops at the row's start.
        const auto push = [&](std::size_t k)
        {
            const float overlap = xs[k + 1] - width - xs[k];
            if (overlap >= 0.0f) return;
            const float s = std::min(std::fabs(overlap) / 2, 50.0f);
            xs[k] = std::max(lo, xs[k] - s);
            xs[k + 1] += s;
        };
        // One push can create a new overlap next door, so the pairs are swept from left to right
        // and back until none overlap. The limit of 50 rounds ends the loop when rounding or tight
        // space keeps an overlap alive.
        for (std::int32_t round = 0; round < 50 && overlapping(); ++round)
        {
            for (std::size_t k = 0; k + 1 < xs.size(); ++k)
                push(k);
            for (std::size_t k = xs.size() - 1; k-- > 0;)
                push(k);
            // push limits only the left side, so previews shoved past the right edge are brought
            // back here, and the next round resolves any overlap this causes.
            for (float& x : xs)
                x = std::clamp(x, lo, std::max(lo, hi));
        }
    }
    for (std::int32_t k = 0; k < n; ++k)
    {
        Slot& s = slots[static_cast<std::size_t>(ord[static_cast<std::size_t>(k)])];
        s.targetX = xs[static_cast<std::size_t>(k)];
        s.targetWidth = width;
        s.rect.y = r.y;
        s.rect.height = r.height;
        // Only keeps the shown rectangle within limits. Its x and width are otherwise left alone
        // so that the slide towards the targets stays visible; y and height take effect at once.
        s.rect.width = std::clamp(s.rect.width, minPreviewWidth, maxPreviewWidth);
        s.rect.x = std::clamp(s.rect.x, r.x, r.x + r.width);
    }
}

// Converts a pixel x to a whole position from 0 to 100, cutting off the fraction: in a band
// starting at 50 and 200 wide, x = 151 gives 50.5 and returns 50. Points outside the band go to
// the nearest end, and a band without width gives 0.
std::int32_t AM_View_UnoSplineSelect::linePosition(float x) const
{
    const float w = band.width;
    const float p = w > 0.0f ? std::clamp((x - band.x) / w, 0.0f, 1.0f) : 0.0f;
    return static_cast<std::int32_t>(p * 100.0f);
}

// Returns the slot under a point, or -1. Previews win over dots; where several previews overlap,
// the one with the nearest centre is taken, whichever is drawn on top.
std::int32_t AM_View_UnoSplineSelect::hitTest(const vec2& p, bool previewsOnly) const
{
    std::int32_t best = -1;
    float bestDistance = 0.0f;
    for (std::int32_t i = 0; i < entryCount; ++i)
    {
        if (!(entry(i).flags & CurvePositionEntry::kActive)) continue;
        const AM_Rect& r = previewRect(i);
        if (p.x < r.x || p.x > r.x + r.width || p.y < r.y || p.y > r.y + r.height) continue;
        const float d = std::hypot(p.x - (r.x + r.width / 2), p.y - (r.y + r.height / 2));
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    if (best >= 0 || previewsOnly) return best;
    for (std::int32_t i = 0; i < entryCount; ++i)
    {
        if (!(entry(i).flags & CurvePositionEntry::kActive)) continue;
        const float d = std::hypot(p.x - dotCentre(i).x, p.y - dotCentre(i).y);
        // Dots accept twice their drawn radius so they are easier to grab. best is still -1 when
        // this loop starts, so distances from the preview loop cannot interfere.
        if (d < 2 * pointRadius && (best < 0 || d < bestDistance)) best = i, bestDistance = d;
    }
    return best;
}

// --- the model -----------------------------------------------------------------------------------

UnoSpline::Array AM_View_UnoSplineSelect::readCurve(std::int32_t slot)
{
    UnoSpline::Array c;
    // Slots count from 0 but the module's curves count from 1, hence slot + 1 here and wherever
    // curveName is called.
    readEngineCurve(viewMan ? viewMan->getViewInterface() : nullptr, descriptor, slot + 1, c);
    return c;
}

// Passes the whole positions array on, but only when the port is bound to a parameter; a control
// without one keeps its changes to itself.
void AM_View_UnoSplineSelect::sendPositions()
{
    const AM_ParameterPort* p = getPort(kPortPositions);
    if (p && p->parameter >= 0) setAndSendParameterValue(kPortPositions, positions.data());
}

// Keeps selected and the flags in the entries in step. It covers all slots, so -1 clears the
// selection everywhere. Nothing is sent; callers that want the change published call sendPositions
// afterwards.
void AM_View_UnoSplineSelect::select(std::int32_t slot)
{
    selected = slot;
    for (std::int32_t i = 0; i < kMaxCurvePositions; ++i)
    {
        std::uint32_t& f = entry(i).flags;
        f = i == slot ? (f | CurvePositionEntry::kSelected) : (f & ~CurvePositionEntry::kSelected);
    }
}

// Builds a curve for the given mode, stores it in the first inactive slot, then activates and
// selects that slot. The default shape is prepared first, so a mode that finds no source, such as
// Duplicate without a selection or Paste without a session, still yields a usable curve.
void AM_View_UnoSplineSelect::addCurve(float position, AddMode mode)
{
    auto curve = std::make_unique<UnoSpline::Array>();
    const bool envelope = descriptor.curveKind == 1;
    UnoSpline::Array& c = *curve;
    if (!envelope)
    {
        // Plain default: two points falling from 1 at x = 0 to 0 at x = 1.
        c.pointCount = 2;
        c.points[0] = {0, 1, 0.1f, 0.7f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoInHandle, 0};
        c.points[1] = {1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoOutHandle, 1};
    }
    else
    {
        // Envelope default: x runs from 0 to 4, rising to 1, falling to 0.5 at x = 3 and ending at
        // 0. Loop start and end both lie on the third point.
        c.pointCount = 4;
        c.points[0] = {0, 0, 0.5f, 0.5f, 0.15f, 0.47f, 0, 0, UnoSpline::Flag::NoInHandle, 0};
        c.points[1] = {1, 1, 0.53f, 0.85f, 0.02f, 0.79f, 0, 0, 0, 1};
        c.points[2] = {3, 0.5f, 0.21f, 0.98f, 0.1f, 0.57f, 0, 0, 0, 2};
        c.points[3] = {4, 0, 0.43f, 0.9f, 0.33f, 0.33f, 0, 0, UnoSpline::Flag::NoOutHandle, 3};
        c.loopStartX = c.loopEndX = 3;
    }
    switch (mode)
    {
    case AddMode::Empty:
        break;
    case AddMode::Duplicate:
        if (selected >= 0) c = readCurve(selected);
        break;
    case AddMode::Paste:
        if (viewMan)
            if (const auto paste = viewMan->getPasteSession())
                classifyPastedCurveText(paste->clipboard().items, c);
        break;
    case AddMode::Morphed:
    {
        // Looks for the nearest active curve strictly on each side of the new position. When
        // several share a position, the one in the highest slot is taken. With a neighbour on one
        // side only, that curve is copied unchanged.
        std::int32_t left = -1, right = -1;
        for (std::int32_t i = 0; i < entryCount; ++i)
        {
            if (!(entry(i).flags & CurvePositionEntry::kActive)) continue;
            const float p = entry(i).position;
            if (p < position && (left < 0 || p >= entry(left).position)) left = i;
            if (p > position && (right < 0 || p <= entry(right).position)) right = i;
        }
        if (left < 0)
            c = readCurve(right);
        else if (right < 0)
            c = readCurve(left);
        else
        {
            AM_STD::logPrintf("between %d and %d", left, right);
            auto a = std::make_unique<UnoSpline::Array>(readCurve(left));
            auto b = std::make_unique<UnoSpline::Array>(readCurve(right));
            // Share of the way from left to right: a new curve at 30 between curves at 20 and 60
            // gets t = 0.25. Both comparisons above are strict, so the divisor cannot be zero.
            const float t =
                (position - entry(left).position) / (entry(right).position - entry(left).position);
            auto set = std::make_unique<UNO_WaveTransfer::MorphSet>();
            set->morph(*a, *b, t, c);
        }
        break;
    }
    }
    // A copied or pasted curve may carry the flag of the other kind, so it is set from the
    // descriptor regardless of the source.
    if (envelope)
        c.curveFlags |= UnoSpline::CurveFlag::Envelope;
    else
        c.curveFlags &= ~UnoSpline::CurveFlag::Envelope;
    c.cleanUp();
    std::int32_t slot = -1;
    for (std::int32_t i = 0; i < entryCount && slot < 0; ++i)
        if (!(entry(i).flags & CurvePositionEntry::kActive)) slot = i;
    // The context menu offers adding only while a slot is free, but a double click arrives here
    // without that check.
    if (slot < 0) return;
    // The curve itself goes straight to the module's parameter, found by module and curve name,
    // and not through a port. It is stored before the slot becomes active, so the activated entry
    // already refers to the new shape.
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
    {
        const std::string module =
            ModuleDescriptor::field(descriptor.curveModule, ModuleDescriptor::kNameField);
        const std::string name = descriptor.curveName(slot + 1);
        if (const AM_ParamInfo* p = name.empty() ? nullptr : vi->findParameter(module.c_str(), name.c_str()))
        {
            AM_STD::logPrintf("Storing curve %s with so many points: %d", name.c_str(), c.pointCount);
            vi->view_setParameter(p->ParamID, &c);
        }
    }
    entry(slot).position = position;
    entry(slot).flags |= CurvePositionEntry::kActive;
    select(slot);
    sendPositions();
    invalidate();
}

// Only clears the active flag; position and curve data stay in the slot until addCurve reuses it.
// Fewer than three active curves makes this a no-op, so two always remain.
void AM_View_UnoSplineSelect::deleteCurve(std::int32_t slot)
{
    if (slot < 0 || slot >= entryCount || activeCount() < 3) return;
    entry(slot).flags &= ~CurvePositionEntry::kActive;
    if (slot == selected) select(-1);
    sendPositions();
    invalidate();
}

// Moves a curve by delta and pushes neighbours closer than 1 by the same delta. With curves at 50
// and 51.5 and a delta of 1, the first goes to 51, the gap shrinks to 0.5, and the second goes to
// 52.5. A curve stopped at 0 or 100 pushes nobody. slot must be valid, since it is not checked.
void AM_View_UnoSplineSelect::nudgeCurve(std::int32_t slot, float delta)
{
    const float q = entry(slot).position + delta;
    if (q > 100.0f)
        entry(slot).position = 100.0f;
    else if (q < 0.0f)
        entry(slot).position = 0.0f;
    else
    {
        entry(slot).position = q;
        for (std::int32_t i = 0; i < entryCount; ++i)
            if (i != slot && (entry(i).flags & CurvePositionEntry::kActive) &&
                std::fabs(entry(i).position - q) < 1.0f)
                nudgeCurve(i, delta);
    }
    sendPositions();
    // The recursive calls have finished by now, so the info line ends up showing the curve the
    // user moved and not one it pushed.
    showCurveInfo(slot, nullptr);
}

// Puts a curve at target and moves curves closer than 1 out of its way, each one step further in
// direction. Dropping a curve on 60 with direction -1 sends one at 60.5 to 59, which may in turn
// displace another. A target beyond either end is clamped and stops the chain. Nothing is sent
// from here.
void AM_View_UnoSplineSelect::placeCurve(std::int32_t slot, float target, float direction)
{
    const float q = std::min(target, 100.0f);
    if (q < 0.0f)
    {
        entry(slot).position = 0.0f;
        return;
    }
    entry(slot).position = q;
    if (target > 100.0f) return;
    for (std::int32_t i = 0; i < entryCount; ++i)
        if (i != slot && (entry(i).flags & CurvePositionEntry::kActive) &&
            std::fabs(entry(i).position - q) < 1.0f)
            placeCurve(i, q + direction, direction);
}

void AM_View_UnoSplineSelect::distributeEvenly()
{
    const std::vector<std::int32_t> ord = order();
    if (ord.size() < 2) return;
    // Keeps the sequence and spreads the positions from 0 to 100; three curves land on 0, 50 and
    // 100. The early return for fewer than two also protects the division.
    for (std::size_t k = 0; k < ord.size(); ++k)
        entry(ord[k]).position = static_cast<float>(k) * 100.0f / static_cast<float>(ord.size() - 1);
    sendPositions();
    invalidate();
}

void AM_View_UnoSplineSelect::reverseOrder()
{
    // Mirrors the positions around 50, so 20 becomes 80. The curves stay in their slots and the
    // selection stays with its curve.
    for (std::int32_t i = 0; i < entryCount; ++i)
        if (entry(i).flags & CurvePositionEntry::kActive) entry(i).position = 100.0f - entry(i).position;
    sendPositions();
    invalidate();
}

void AM_View_UnoSplineSelect::showCurveInfo(std::int32_t slot, const char* name)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    // Accepts -1, so callers may pass the current selection without testing it.
    if (!line || slot < 0) return;
    char value[32];
    std::snprintf(value, sizeof value, "%f", static_cast<double>(entry(slot).position));
    line->setNameText(name ? name : "Curve");
    line->setValueText(value);
    viewMan->showInfoLine(0);
}

// Call before changing anything. While the view manager reports a key undo as pending, nothing
// more is recorded, so a run of repeated keys shares a single undo step.
void AM_View_UnoSplineSelect::recordUndo()
{
    if (!viewMan || viewMan->isKeyUndoPending()) return;
    recordParameterUndo(kPortDescriptor);
    viewMan->setKeyUndoPending(true);
}

// --- menus and input ---------------------------------------------------------------------------

void AM_View_UnoSplineSelect::fillContextMenu(AM_Menu::Menu& menu, const vec2& point, std::int32_t hit)
{
    // Decides whether the click is clear of the hit curve's dot, so that the add entries are not
    // offered right on top of an existing curve.
    const bool farFromHit =
        hit < 0 || std::hypot(point.x - dotCentre(hit).x, point.y - dotCentre(hit).y) > pointRadius;
    if (activeCount() < entryCount && point.y < cy + 2 * pointRadius && farFromHit)
    {
        // The position is fixed when the menu is built and captured by value, so the new curve
        // appears where the click was, however the mouse moves while the menu is open.
        const auto at = static_cast<float>(linePosition(point.x));
        menu.addAction("Add Empty Curve", [this, at] { addCurve(at, AddMode::Empty); });
        menu.addAction("Add Morphed Curve", [this, at] { addCurve(at, AddMode::Morphed); });
        menu.addAction("Duplicate Selected", [this, at] { addCurve(at, AddMode::Duplicate); });
        menu.addAction("Paste From Clipboard", [this, at] { addCurve(at, AddMode::Paste); });
        menu.addSeparator();
    }
    if (hit >= 0 && activeCount() > 2) menu.addAction("Delete Curve", [this, hit] { deleteCurve(hit); });
    menu.addAction("Distribute Evenly", [this] { distributeEvenly(); });
    menu.addAction("Reverse Order", [this] { reverseOrder(); });
}

bool AM_View_UnoSplineSelect::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    layout();
    // Remembered before it is reset, because the menu test below needs to know whether the press
    // was on the line.
    const bool zone = inZone;
    inZone = false;
    // Snapshot from which playMouseDrag recomputes the positions on each move.
    pressPositions = positions;
    // Asked twice on purpose: the first call tells whether a preview was pressed, which later
    // calls for a drag threshold; the second also accepts dots.
    std::int32_t hit = hitTest(point, true);
    pressOnPreview = hit >= 0;
    pastLimit = false;
    if (hit < 0) hit = hitTest(point, false);
    frontHover = false;
    // The menu opens on a secondary click, and also on a plain click on an empty part of the line.
    // Returning false leaves the press fields for dragging unset.
    if ((modifiers & AM_Modifier::Secondary) || (zone && hit < 0))
    {
        if (!viewMan) return false;
        AM_Menu::Menu menu(viewMan);
        fillContextMenu(menu, point, hit);
        viewMan->showMenuAt(point, modifiers, menu);
        return false;
    }
    if (hit >= 0)
    {
        select(hit);
        sendPositions();
        front = hit;
        showCurveInfo(hit, nullptr);
    }
    pressPoint = point;
    armed = front >= 0;
    return true;
}

AM_DragResult AM_View_UnoSplineSelect::playMouseDrag(const vec2& point)
{
    frontHover = false;
    if (selected < 0) return AM_DragResult::KeepPointer;
    // Starting again from the press state means curves pushed aside go back to their places once
    // the dragged curve has passed, and displacements do not add up over many moves.
    positions = pressPositions;
    if (point.x != pressPoint.x && armed)
    {
        // A press on a preview must travel 10 pixels sideways before the curve moves, so a click
        // that only selects does not shift it. Dots react at once. pastLimit then stays set, so
        // coming back near the start does not freeze the drag.
        if (pressOnPreview && !pastLimit && std::fabs(point.x - pressPoint.x) < 10.0f)
        {
            invalidate();
            return AM_DragResult::KeepPointer;
        }
        pastLimit = true;
        // Curves in the way step against the drag: dragging right passes -1, so they slip to the
        // left behind the moving curve.
        placeCurve(selected, static_cast<float>(linePosition(point.x)),
                   point.x < pressPoint.x ? 1.0f : -1.0f);
        showCurveInfo(selected, nullptr);
    }
    invalidate();
    return AM_DragResult::KeepPointer;
}

// Dragging changes only the local array, so the final positions are sent here.
void AM_View_UnoSplineSelect::playMouseUp(const vec2&)
{
    front = selected;
    frontHover = false;
    armed = false;
    sendPositions();
    invalidate();
}

// The target decides the action: a preview sends its position to the morph port, a dot deletes its
// curve, and an empty place adds a default curve there. Previews are tested first because the
// second hitTest would report them as well.
void AM_View_UnoSplineSelect::playDoubleClick(const vec2& point, std::uint32_t)
{
    layout();
    pressPositions = positions;
    const std::int32_t preview = hitTest(point, true);
    if (preview >= 0)
    {
        AM_STD::logPrintf("Now set CurveMorph Parameter to %f", static_cast<double>(entry(preview).position));
        const float v = entry(preview).position;
        const AM_ParameterPort* p = getPort(kPortMorph);
        if (p && p->parameter >= 0) setAndSendParameterValue(kPortMorph, &v);
        showCurveInfo(preview, "CurveMorph");
        return;
    }
    const std::int32_t dot = hitTest(point, false);
    if (dot >= 0)
    {
        AM_STD::logPrintf("removing point %df", dot);
        deleteCurve(dot);
        return;
    }
    addCurve(static_cast<float>(linePosition(point.x)), AddMode::Empty);
}

bool AM_View_UnoSplineSelect::mouseEnter(const vec2&, const vec2&)
{
    inside = true;
    return true;
}

void AM_View_UnoSplineSelect::mouseMoved(const vec2&, const vec2& point)
{
    layout();
    // Widens the sensitive strip when the band is thinner than the dots' grab area. With a radius
    // of 4 and a height of 4, m is 8 - 2 = 6 and the strip is 16 high; at a height of 20 it stays
    // as it is.
    const float m = std::max(0.0f, 2 * pointRadius - band.height / 2);
    inZone = point.x >= band.x - pointRadius && point.x <= band.x + band.width + pointRadius &&
             point.y >= band.y - m && point.y <= band.y + band.height + m;
    hoveredPreview = hitTest(point, true);
    if (hoveredPreview < 0)
    {
        if (inZone && viewMan)
            if (AM_InfoLine* line = viewMan->getInfoLine(0))
            {
                char value[32];
                std::snprintf(value, sizeof value, "%f", static_cast<double>(linePosition(point.x)));
                line->setNameText("Curve Morph");
                line->setValueText(value);
                viewMan->showInfoLine(0);
            }
        // Off the previews, the selected curve returns to the front. The test avoids a redraw on
        // moves that change nothing.
        if (selected != front || frontHover)
        {
            front = selected;
            frontHover = false;
            invalidate();
        }
    }
    else
    {
        front = hoveredPreview;
        frontHover = true;
        invalidate();
        showCurveInfo(hoveredPreview, nullptr);
    }
    const std::int32_t p = linePosition(point.x);
    // Compares whole positions, so moves within the same hundredth of the line do not cause a
    // redraw for the hover ring.
    if (p != hoveredPosition)
    {
        hoveredPosition = p;
        invalidate();
    }
}

void AM_View_UnoSplineSelect::mouseExited(const vec2&, const vec2&)
{
    if (front != selected || frontHover || inZone)
    {
        front = selected;
        frontHover = inZone = false;
        invalidate();
    }
    inside = false;
    hoveredPosition = hoveredPreview = -1;
    if (viewMan) viewMan->setCursor(nullptr);
}

// Keys act on the selected curve. Without a selection, or for a key not listed, the event goes to
// another control of the same module.
bool AM_View_UnoSplineSelect::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    if (selected >= 0)
    {
        const std::vector<std::int32_t> ord = order();
        const auto at = std::find(ord.begin(), ord.end(), selected);
        switch (code)
        {
        case AM_KeyCode::Backspace:
            // With only two curves left the key is still consumed, so it does not travel on to
            // another control.
            if (activeCount() >= 3)
            {
                recordUndo();
                deleteCurve(selected);
                // Deleting clears the selection, and without one the next key would be passed to
                // another control, so the first remaining curve is selected.
                if (selected < 0 && !order().empty()) select(order().front());
            }
            return true;
        case AM_KeyCode::Return:
        {
            recordUndo();
            const float v = pressPositions[static_cast<std::size_t>(selected)].position;
            const AM_ParameterPort* p = getPort(kPortMorph);
            if (p && p->parameter >= 0) setAndSendParameterValue(kPortMorph, &v);
            showCurveInfo(selected, "CurveMorph");
            return true;
        }
        case AM_KeyCode::Left:
        case AM_KeyCode::Right:
            // Control with an arrow steps the selection to the neighbour in order(). At either
            // end, or without Control, the base class gets the key.
            if ((modifiers & AM_Modifier::Control) && at != ord.end())
            {
                const bool left = code == AM_KeyCode::Left;
                if ((left && at != ord.begin()) || (!left && at + 1 != ord.end()))
                {
                    select(left ? *(at - 1) : *(at + 1));
                    sendPositions();
                    showCurveInfo(selected, nullptr);
                    return true;
                }
            }
            return AM_ViewControl::handleKeyEvent(code, modifiers);
        case '+':
        case '-':
            recordUndo();
            // One full position per key press, or 0.02 with Shift for fine adjustment.
            nudgeCurve(selected,
                       (code == '+' ? 1.0f : -1.0f) * ((modifiers & AM_Modifier::Shift) ? 0.02f : 1.0f));
            invalidate();
            return true;
        default:
            break;
        }
    }
    // Another control of the same module and parent takes the key.
    AM_ParameterPort* own = getPort(kPortDescriptor);
    if (!own || own->parameter < 0 || !parentControl()) return false;
    bool taken = false, found = false;
    // Siblings are compared by the parameter on their port 0 with the one on this control's
    // descriptor port. Only the first match is asked, and its answer becomes the result.
    for (AM_ViewControl* other = parentControl()->firstChildControl(); other && !found;
         other = other->nextControl())
    {
        if (other == this) continue;
        AM_ParameterPort* port = other->getPort(0);
        if (port && port->parameter == own->parameter)
        {
            found = true;
            taken = other->handleKeyEvent(code, modifiers);
        }
    }
    return taken;
}

// Slides the active previews towards their targets on each tick and, on a slower beat, fetches
// curves: first the slots never cached, then the dirty ones, and otherwise just the selected one.
void AM_View_UnoSplineSelect::timerTick()
{
    // The targets follow the positions even before the first draw.
    layout();
    bool moved = false;
    for (std::int32_t i = 0; i < entryCount; ++i)
    {
        if (!(entry(i).flags & CurvePositionEntry::kActive)) continue;
        Slot& s = slots[static_cast<std::size_t>(i)];
        for (auto [value, target] :
             {std::pair<float*, float>{&s.rect.x, s.targetX}, {&s.rect.width, s.targetWidth}})
        {
            // Halves the remaining distance and snaps when less than 0.5 is left. From 100 to 110
            // the steps are 105, 107.5, 108.75, 109.375, 109.6875 and then 110. Without the snap
            // the redraws would go on long after the movement can be seen.
            const float next = std::fabs(target - *value) < 0.5f ? target : *value + (target - *value) / 2;
            if (next != *value) moved = true;
            *value = next;
        }
    }
    if (moved) invalidate();
    if (--countdown >= 0) return;
    // A value of 5 lets five ticks pass, so this part runs on every sixth one.
    countdown = 5;
    if (static_cast<std::int32_t>(cache.size()) < entryCount)
    {
        // One new slot per round, always the next index, which is what the append in
        // setParameterValue depends on.
        fetchCurvePreview(static_cast<std::int32_t>(cache.size()));
        return;
    }
    bool any = false;
    for (std::int32_t i = 0; i < entryCount; ++i)
        if (slots[static_cast<std::size_t>(i)].dirty)
        {
            fetchCurvePreview(i);
            any = true;
        }
    // After a batch of refetches the pause is longer. When nothing is dirty, the selected curve is
    // read again so that its preview follows changes made to it elsewhere.
    if (any)
        countdown = 10;
    else if (selected >= 0)
        fetchCurvePreview(selected);
}

void AM_View_UnoSplineSelect::fetchCurvePreview(std::int32_t slot)
{
    // Leaves boundSlot untouched when it cannot proceed, as does an unknown curve name further
    // down.
    if (slot < 0 || slot >= entryCount || !viewMan || !viewMan->getViewInterface()) return;
    const std::string module = ModuleDescriptor::field(descriptor.curveModule, ModuleDescriptor::kNameField);
    const std::string name = descriptor.curveName(slot + 1);
    const AM_ParamInfo* p =
        name.empty() ? nullptr : viewMan->getViewInterface()->findParameter(module.c_str(), name.c_str());
    if (!p) return;
    // Has to be set before the port is connected, because setParameterValue files the curve it
    // receives under this slot.
    boundSlot = slot;
    connectParameterPort(kPortRenderCurve, p);
}

// --- drawing -----------------------------------------------------------------------------------------

std::string AM_View_UnoSplineSelect::legendLabel(std::int32_t i, std::int32_t divisions)
{
    const float v = static_cast<float>(i) * 100.0f / static_cast<float>(std::max(1, divisions));
    char text[32];
    if (v == std::floor(v))
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    else
        std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return text;
}

void AM_View_UnoSplineSelect::draw(AM_Context& ctx)
{
    layout();
    // Uses the skin's colour if the slot has one and a fixed white or grey otherwise, so the
    // control can be drawn without resources.
    const auto colour = [&](std::int32_t slot)
    {
        if (AM_Colour* c = getColour(slot))
            ctx.setColour(c);
        else
            ctx.setColourRGBA32(isWhite(slot) ? 0xFFFFFFFFu : 0x888888FFu);
    };
    if (AM_Graphic* g = getGraphic(0)) g->paintFill(ctx, bounds, 0.0f, nullptr, nullptr);
    colour(kLegend);
    ctx.setFontSize(legendFontSize);
    const std::int32_t divisions = std::max(1, legendDivisions);
    for (std::int32_t i = 0; i <= divisions; ++i)
    {
        const float v = static_cast<float>(i) * 100.0f / static_cast<float>(divisions);
        // The text box is 100 wide and starts 50 to the left of the mark, which puts its middle on
        // the mark.
        ctx.drawTextWithoutBitmap(legendLabel(i, divisions).c_str(),
                                  {band.x + band.width * v / 100.0f - 50.0f, bounds.y, 100.0f, legendHeight},
                                  1, 0);
    }
    const std::vector<std::int32_t> ord = order();
    colour(kConnector);
    // Drawn before the previews and up to their centres, so the previews cover the lower part of
    // the lines.
    for (std::int32_t i : ord)
    {
        const AM_Rect& r = previewRect(i);
        ctx.drawLine(dotCentre(i), {r.x + r.width / 2, r.y + r.height / 2}, connectorsLineWidth);
    }
    const std::int32_t lineColour =
        inside && getColour(kSelectLineMouseOver) ? kSelectLineMouseOver : kSelectLine;
    colour(lineColour);
    const float r = lineRadius, w = lineWidth;
    const auto xOf = [&](float v) { return band.x + band.width * v / 100.0f; };
    const auto dots = [&]
    {
        for (std::int32_t i = 0; i <= 100; ++i)
            ctx.fillCircle({xOf(static_cast<float>(i)), cy}, r);
    };
    switch (lineStyle)
    {
    case 1:
        dots();
        break;
    case 2:
        for (std::int32_t i = 0; i <= divisions; ++i)
        {
            const float v = static_cast<float>(i) * 100.0f / static_cast<float>(divisions);
            // Ticks at 0, 50 and 100 are longer. With a radius of 2 they run from 6 to 16 pixels
            // off the line, the others from 6 to 12, which leaves a gap around the dots.
            const float l = (v == 0.0f || v == 50.0f || v == 100.0f) ? 8.0f : 6.0f;
            ctx.drawLine({xOf(v), cy - r * l}, {xOf(v), cy - 3 * r}, w);
            ctx.drawLine({xOf(v), cy + 3 * r}, {xOf(v), cy + r * l}, w);
        }
        dots();
        break;
    case 3:
    {
        float mark = 0.0f;
        for (std::int32_t i = 0; i <= 100; ++i)
        {
            // mark is the next division still to be reached. With 10 divisions it starts at 0,
            // becomes 10 when i is 1, and then 20 when i is 11, so rings fall on 0, 10, 20 and so
            // on, with filled dots between them.
            if (mark < static_cast<float>(i)) mark += 100.0f / static_cast<float>(divisions);
            if (i == static_cast<std::int32_t>(mark))
                ctx.strokeCircle({xOf(static_cast<float>(i)), cy}, 1.5f * r, w);
            else
                ctx.fillCircle({xOf(static_cast<float>(i)), cy}, r);
        }
        break;
    }
    default:
        ctx.drawLine({band.x, cy}, {band.x + band.width, cy}, w);
        break;
    }
    std::int32_t hovered = -1;
    // The hover mark belongs to the two dotted styles. If the hovered position is close to a
    // curve's dot, the ring goes around that dot instead, and is drawn later so that the dot does
    // not cover it.
    if ((lineStyle == 1 || lineStyle == 2) && hoveredPreview < 0 && inZone && hoveredPosition >= 0)
    {
        const vec2 at{xOf(static_cast<float>(hoveredPosition)), cy};
        hovered = hitTest(at, false);
        if (hovered < 0)
        {
            colour(kSelectedCurveHighlight);
            ctx.strokeCircle(at, w + r, w);
        }
    }
    for (std::int32_t i : ord)
    {
        colour(i == selected ? kSelectHighlight : kSelectDot);
        ctx.fillCircle(dotCentre(i), pointRadius);
    }
    if (hovered >= 0)
    {
        colour(kSelectedCurveHighlight);
        ctx.strokeCircle(dotCentre(hovered), pointRadius + 0.45f * w, w);
    }
    // The front curve may have been deleted or deactivated since it was set, so it falls back to
    // the selection.
    if (front < 0 || front >= entryCount || !(entry(front).flags & CurvePositionEntry::kActive))
        front = selected;
    const auto frontAt = std::find(ord.begin(), ord.end(), front);
    // Overlapping previews are stacked towards the front one: first from the right end inwards,
    // then from the left end inwards, and the front one last. For a sequence A, B, C, D with C in
    // front, the drawing order is D, A, B, C.
    for (auto it = ord.rbegin(); it != ord.rend() && *it != front; ++it)
        drawPreview(ctx, *it);
    for (auto it = ord.begin(); it != frontAt && it != ord.end(); ++it)
        drawPreview(ctx, *it);
    if (frontAt != ord.end()) drawPreview(ctx, front);
    if (!isEditMode()) return;
    // The skin editor's guides: the legend row, the line's 101 positions and its ends.
    ctx.setColourRGBA32(0x00FF0044u);
    ctx.strokeRect({bounds.x, bounds.y, bounds.width, legendHeight}, 1.0f);
    ctx.setColourRGBA32(0x00FF0088u);
    for (std::int32_t i = 0; i <= 100; ++i)
        ctx.fillCircle({xOf(static_cast<float>(i)), cy}, 1.0f);
    ctx.setColourRGBA32(0xFFFF0088u);
    for (const float x : {band.x, band.x + band.width})
        ctx.drawLine({x, cy}, {x, cy + 16.0f}, 1.0f);
    char text[128];
    std::snprintf(text, sizeof text, "< %d pixels wide from (%f/%f) to (%f/%f) >",
                  static_cast<int>(band.width), static_cast<double>(band.x - bounds.x),
                  static_cast<double>(cy - bounds.y), static_cast<double>(band.x + band.width - bounds.x),
                  static_cast<double>(cy - bounds.y));
    ctx.setFontSize(8.0f);
    ctx.drawTextWithoutBitmap(text, {bounds.x, cy + 2.0f, bounds.width, 12.0f}, 1, 0);
}

void AM_View_UnoSplineSelect::drawPreview(AM_Context& ctx, std::int32_t slot)
{
    AM_Rect p = previewRect(slot);
    if (slot == front && frontHover)
    {
        // Enlarges the hovered preview around its centre. A frontScale of 110 gives f = 0.1, which
        // adds a tenth on each side, so a width of 100 becomes 120.
        const float f = frontScale / 100.0f - 1.0f;
        p = {p.x - f * p.width, p.y - f * p.height, p.width * (1 + 2 * f), p.height * (1 + 2 * f)};
        // Shifts the enlarged preview back inside the control's width; the max keeps the clamp
        // range valid when it is wider than the control.
        p.x = std::clamp(p.x, bounds.x, std::max(bounds.x, bounds.x + bounds.width - p.width));
    }
    // The highlighted background is used only if it exists; otherwise the selected preview shares
    // the normal one. If that is missing too, a plain fill and frame are drawn.
    AM_Graphic* back = getGraphic(slot == selected && getGraphic(4) ? 4 : 3);
    if (back)
        back->paintFill(ctx, p, 0.0f, nullptr, nullptr);
    else
    {
        if (AM_Colour* fill = getColour(kPreviewBack))
        {
            ctx.setColour(fill);
            ctx.fillRect(p);
        }
        if (getColour(kPreviewLine))
            ctx.setColour(getColour(kPreviewLine));
        else
            ctx.setColourRGBA32(0x888888FFu);
        ctx.strokeRect({p.x + 1, p.y + 1, p.width - 2, p.height - 2}, 1.0f);
    }
    const auto index = static_cast<std::size_t>(slot);
    if (isEditMode())
    {
        ctx.setColourRGBA32(0x00FF0044u);
        ctx.strokeRect(p, 1.0f);
    }
    if (index < cache.size() && cache[index].size() >= 2)
    {
        std::vector<vec2> line;
        // Maps the cached unit coordinates into the preview inside its margins. Curve values grow
        // upwards and screen y grows downwards, hence the subtraction from the bottom edge.
        for (const vec2& q : cache[index])
            line.push_back({p.x + previewMarginX + q.x * (p.width - 2 * previewMarginX),
                            p.y + p.height - previewMarginY - q.y * (p.height - 2 * previewMarginY)});
        const std::int32_t c = slot == selected ? kPreviewHighlight : kPreviewLine;
        if (getColour(c))
            ctx.setColour(getColour(c));
        else
            ctx.setColourRGBA32(isWhite(c) ? 0xFFFFFFFFu : 0x888888FFu);
        ctx.strokePath(line, 1.0f, false);
    }
    else
    {
        // Until a curve with at least two points is cached, the slot number stands in for it.
        char text[16];
        std::snprintf(text, sizeof text, "%d", slot);
        ctx.setFontSize(12.0f);
        ctx.drawTextWithoutBitmap(text, p, 1, 0);
    }
}

bool AM_View_UnoSplineSelect::buildEditMenu(const vec2& point, bool topLevel)
{
    return AM_PopupEntries::buildNamedBaseEditMenu(*this, point, topLevel);
}

// Lists the adjustable settings and returns how many records were written. The caller's array must
// have room for all 17, as nothing is checked here. The records are given the addresses of the
// members themselves, and layout and draw read those members afresh on each call.
std::int32_t AM_View_UnoSplineSelect::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(P::kFloat, "Legend Height", &legendHeight, 0, 32, 10, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Legend FontSize", &legendFontSize, 6, 14, 8, 1);
    records[n++] = makePropertyRecord(P::kInteger, "Legend Divisions", &legendDivisions, 1, 10, 10, 1);
    records[n++] = makePropertyRecord(P::kFloat, "SelectLine Y", &lineY, 0, 50, 20, 1);
    records[n++] = makePropertyRecord(P::kFloat, "SelectLine Margin X", &lineMarginX, 10, 100, 50, 1);
    records[n++] = makePropertyRecord(P::kFloat, "SelectLine Radius", &lineRadius, 1, 8, 2, 0.02f);
    records[n++] = makePropertyRecord(P::kFloat, "SelectLine Width", &lineWidth, 1, 8, 2, 0.1f);
    records[n++] = makePropertyRecord(P::kInteger, "SelectLine Style", &lineStyle, 0, 3, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Curve Point Radius", &pointRadius, 1, 8, 4, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Connectors Height", &connectorsHeight, 0, 50, 20, 1);
    records[n++] =
        makePropertyRecord(P::kFloat, "Connectors Line Width", &connectorsLineWidth, 0, 4, 2, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Previews Height", &previewsHeight, 0, 100, 50, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Max Previews Width", &maxPreviewWidth, 50, 200, 100, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Min Previews Width", &minPreviewWidth, 10, 200, 100, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Front Preview Scale", &frontScale, 100, 200, 110, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Preview Margin X", &previewMarginX, 0, 10, 8, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Preview Margin Y", &previewMarginY, 0, 10, 8, 1);
    return n;
}
