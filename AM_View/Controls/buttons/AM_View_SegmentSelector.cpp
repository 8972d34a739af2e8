/*
 * Keeps a grid of 4 x 8 cells in step with four mask parameters. Incoming values are unpacked into
 * cells by setParameterValue(); edits by mouse or digit key change cells first and then leave
 * through sendRow(), which packs the row again. cellRect() is the geometry for both sides: drawing
 * asks for it with the handle, hit tests without. allRows and selectedRow decide which row a click
 * edits, and validateRowSelect() copies them to the listener ports. timerTick() reads the meters
 * and moves levels, so with a fade on, a changed cell looks different only after the next tick.
 */
#include "AM_View/Controls/buttons/AM_View_SegmentSelector.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kSelectKinds[] = {kParamKind_Int};
const std::int32_t kMeterKinds[] = {kParamKind_Meter};
// Ports 0 to 3 are the row masks and 4 to 7 the meters of the same rows, so the meter of row r is
// port R + r. The counts passed to declareResources() are written by hand and must follow the
// length of these tables.
const AM_ViewPortDefinition kSelectorPorts[] = {
    {0, "Select A", 1, kSelectKinds}, {1, "Select B", 1, kSelectKinds}, {2, "Select C", 1, kSelectKinds},
    {3, "Select D", 1, kSelectKinds}, {4, "Meter A", 1, kMeterKinds},   {5, "Meter B", 1, kMeterKinds},
    {6, "Meter C", 1, kMeterKinds},   {7, "Meter D", 1, kMeterKinds}};
const AM_ViewPortDefinition kRowPorts[] = {
    {0, "Row 1", 0, nullptr}, {1, "Row 2", 0, nullptr}, {2, "Row 3", 0, nullptr}, {3, "Row 4", 0, nullptr}};
const AM_Name32 kSelectorColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("SelectFrame"),
                                      AM_Name32("Row1"),       AM_Name32("Row2"),   AM_Name32("Row3"),
                                      AM_Name32("Row4")};
const AM_Name32 kSelectorGraphics[] = {AM_Name32("Background"), AM_Name32("Row1"), AM_Name32("Row2"),
                                       AM_Name32("Row3"), AM_Name32("Row4")};
// Indexes into kSelectorColours, so both must keep the same order. Row r takes kRow1 + r, which
// makes row 2 index 5.
enum Colour
{
    kBackground,
    kBorder,
    kSelectFrame,
    kRow1
};
const AM_Name32 kLayoutNames[] = {AM_Name32("rows"), AM_Name32("2x2"), AM_Name32()};
const AM_Name32 kHandleShapeNames[] = {AM_Name32("square"), AM_Name32("circle"), AM_Name32()};
constexpr std::int32_t R = AM_View_SegmentSelector::kRows, C = AM_View_SegmentSelector::kColumns;

bool contains(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Exact comparison is enough: cellRect() computes the same floats for the same cell, so two points
// in one cell give equal rectangles.
bool sameRect(const AM_Rect& a, const AM_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
} // namespace

AM_View_SegmentSelector::AM_View_SegmentSelector(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    declareResources(0, 8, kSelectorPorts, 4, kRowPorts, 7, kSelectorColours, 5, kSelectorGraphics, true);
    setTakesMouseWheel(true);
}

AM_View_SegmentSelector::~AM_View_SegmentSelector() = default;

// --- rows ------------------------------------------------------------------------------------

std::int32_t AM_View_SegmentSelector::setParameterValue(std::int32_t port, const void* value)
{
    if (port >= 0 && port < R && value)
    {
        // Rounded, not cut off: 4.9999 becomes 5, which lights cells 0 and 2, where truncation
        // would give 4 and lose cell 0.
        const auto mask = static_cast<std::int32_t>(std::floor(*static_cast<const float*>(value) + 0.5f));
        bool changed = false;
        for (std::int32_t k = 0; k < C; ++k)
        {
            const std::int32_t on = (mask >> k) & 1;
            changed |= cells[port][k] != on;
            cells[port][k] = on;
        }
        if (changed) invalidate();
    }
    return AM_ViewControl::setParameterValue(port, value);
}

// Packs the cells into a mask, cell k as bit k: cells 0 and 3 on give 1 + 8 = 9. Callers must
// change the cells first, since the mask is read from them. A row without a parameter keeps its
// cells but sends nothing.
void AM_View_SegmentSelector::sendRow(std::int32_t row)
{
    if (row < 0 || row >= R) return;
    std::int32_t mask = 0;
    for (std::int32_t k = 0; k < C; ++k)
        if (cells[row][k] > 0) mask |= 1 << k;
    const auto v = static_cast<float>(mask);
    if (getParamInfo(row)) setAndSendParameterValue(row, &v);
}

void AM_View_SegmentSelector::listenerPortChanged(std::int32_t k, const void* value)
{
    // validateRowSelect() writes to the very switches this method listens to. The flag drops
    // changes that come back during those writes, which would otherwise be taken for clicks and
    // move the selection.
    if (updatingRows || k < 0 || k >= R) return;
    const float v = value ? *static_cast<const float*>(value) : 0.0f;
    if (v != 0.0f)
    {
        if (k == selectedRow)
            AM_STD::logPrintf("switching on the row that's switched on...");
        else
        {
            allRows = false;
            selectedRow = k;
        }
    }
    else if (k == selectedRow)
    {
        selectedRow = -1;
        allRows = true;
    }
    else
    {
        // In the all-rows state every switch shows on, so picking a row arrives as a switch going
        // off. With selectedRow at -1, switch 2 going off selects row 2; validateRowSelect() then
        // puts switch 2 back on and 0, 1 and 3 off.
        allRows = false;
        selectedRow = k;
    }
    // Runs even when the selection stayed as it was, so that a switch showing something else is
    // set back.
    validateRowSelect();
    invalidate();
}

void AM_View_SegmentSelector::validateRowSelect()
{
    AM_STD::logPrintf("validateRowSelect()");
    updatingRows = true;
    for (std::int32_t r = 0; r < R; ++r)
        if (AM_ParameterPort* port = getListenerPort(r))
            if (port->owner)
            {
                const float v = r == selectedRow || allRows ? 1.0f : 0.0f;
                port->owner->setParameterValue(port->port, &v);
            }
    updatingRows = false;
}

// --- geometry --------------------------------------------------------------------------------

AM_Rect AM_View_SegmentSelector::cellRect(std::int32_t c, std::int32_t r, bool withHandle) const
{
    const AM_Rect& b = bounds;
    float y0 = b.y, h0 = b.height;
    if (withHandle)
    {
        // pinchY takes half its percentage off the top and half off the bottom, so the rows stay
        // centred: at 20 and height 64, y0 moves down by 6.4 and h0 is 51.2.
        y0 = b.y + pinchY * 0.005f * b.height;
        h0 = b.height - pinchY * 0.01f * b.height;
    }
    AM_Rect cell{b.x, y0, b.width, h0};
    if (layout == kLayoutRows)
    {
        // The divisors here and below are the 8 columns and 4 rows written out; they have to
        // follow kColumns and kRows.
        const float w = b.width / 8, h = h0 / 4;
        cell = {b.x + static_cast<float>(c) * w, y0 + static_cast<float>(r) * h, w, h};
    }
    else if (layout == kLayout2x2)
    {
        // Rows 0 and 1 share the upper half, rows 2 and 3 the lower, and the cells of a pair take
        // turns in 16 slots. At 256 x 64, column 3 of row 1 is slot 7: x = 112, y = 0, 16 wide and
        // 32 high.
        const float w = b.width / 16, h = h0 / 2;
        cell = {b.x + static_cast<float>(2 * c + r % 2) * w, y0 + static_cast<float>(r / 2) * h, w, h};
    }
    if (!withHandle) return cell;
    const double f = static_cast<double>(0.01f);
    double p = pinchX;
    // Paired rows get opposite pinch, so one gains the width the other loses. With handle width 80
    // and pinch 20, handles in even rows fill 60 percent of the cell and those in odd rows 100.
    if (layout == kLayout2x2 && r % 2 == 1) p = -p;
    const double w = cell.width, h = cell.height;
    return {static_cast<float>(cell.x + ((100.0 - handleWidth + p) * 0.5 + handleXOff) * f * w),
            static_cast<float>(cell.y + ((100.0 - handleHeight) * 0.5 + handleYOff) * f * h),
            static_cast<float>((handleWidth - p) * f * w), static_cast<float>(handleHeight * f * h)};
}

bool AM_View_SegmentSelector::cellAt(const vec2& point, std::int32_t& row, std::int32_t& column) const
{
    // Neighbouring cells share an edge, so a point on it can match two; the lower row index wins,
    // then the lower column. On a miss, row and column keep what the caller put in.
    for (std::int32_t r = 0; r < R; ++r)
        for (std::int32_t c = 0; c < C; ++c)
            if (contains(cellRect(c, r, false), point))
            {
                row = r;
                column = c;
                return true;
            }
    return false;
}

// --- brightness ------------------------------------------------------------------------------

float AM_View_SegmentSelector::brightness(std::int32_t r, std::int32_t c) const
{
    if (softFade > 0) return levels[r][c];
    if (meterStep[r] == c) return 1.0f;
    return cells[r][c] > 0 ? valueHigh : valueLow;
}

bool AM_View_SegmentSelector::fadeStep()
{
    if (softFade == 0.0f) return false;
    bool changed = false;
    for (std::int32_t r = 0; r < R; ++r)
        for (std::int32_t c = 0; c < C; ++c)
        {
            // The meter cell outranks the on/off state. A step outside 0 to 7, such as the initial
            // -1, lights no cell.
            const float target = meterStep[r] == c ? 1.0f : cells[r][c] > 0 ? valueHigh : valueLow;
            float& level = levels[r][c];
            const float before = level;
            // Levels rise at once and fall by softFade per tick, stopping at the target: an off
            // cell at 0.15 with a fade of 0.1 drops to 0.05 and is lifted back to a valueLow of
            // 0.1. At the target nothing changes, so idle ticks ask for no repaint.
            if (level > target) level -= softFade;
            if (level < target) level = target;
            changed |= level != before;
        }
    return changed;
}

void AM_View_SegmentSelector::timerTick()
{
    bool changed = false;
    for (std::int32_t r = 0; r < R; ++r)
        if (getParamInfo(R + r))
        {
            const auto m = static_cast<std::int32_t>(std::floor(getValue(R + r) + 0.5f));
            if (m != meterStep[r])
            {
                meterStep[r] = m;
                changed = true;
            }
        }
    // The |= calls fadeStep() in every tick; a short-circuiting || would skip the fade whenever a
    // meter had moved.
    changed |= fadeStep();
    if (changed) invalidate();
}

// --- drawing ---------------------------------------------------------------------------------

void AM_View_SegmentSelector::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    if (AM_Colour* c = getColour(kBackground))
    {
        context.setColour(c);
        context.fillRect(b);
    }
    if (AM_Colour* c = getColour(kBorder))
    {
        context.setColour(c);
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (viewMan && viewMan->getActiveControl() == this && viewMan->getKeyControl() && selectedRow >= 0 &&
        selectedRow < R)
    {
        // The frame spans the row's first to last cell. In the 2x2 layout these lie in every
        // second slot, so it also encloses cells of the partner row.
        const AM_Rect first = cellRect(0, selectedRow, false), last = cellRect(C - 1, selectedRow, false);
        context.setColourRGBAf(1, 1, 1, 0.25f);
        context.strokeRect({first.x, first.y, last.x + last.width - first.x, first.height}, 1.0f);
    }
    for (std::int32_t r = 0; r < R; ++r)
        for (std::int32_t c = 0; c < C; ++c)
        {
            const AM_Rect shape = cellRect(c, r, true);
            const float a = brightness(r, c);
            if (AM_Graphic* g = getGraphic(1 + r))
            {
                g->paint(context, shape, 0.0f, 0.0f, a, nullptr, nullptr);
                continue;
            }
            AM_Colour* rowColour = getColour(kRow1 + r);
            // A gradient takes the brightness as a position, 1 - a, and is drawn even at 0. A
            // plain colour takes it as a factor on its alpha, so at 0 there is nothing to draw.
            if (rowColour && rowColour->isGradient())
                context.setColourBlend(rowColour, 1 - a, 1.0f);
            else
            {
                if (a == 0.0f) continue;
                if (rowColour)
                    context.setColourAlpha(rowColour, rowColour->getAlpha() * a);
                else
                    context.setColourRGBAf(1, 1, 1, a);
            }
            const float radius = std::min(shape.width, shape.height) / 2;
            const vec2 centre{shape.x + shape.width / 2, shape.y + shape.height / 2};
            if (handleShape == 0)
                context.fillRect(shape);
            else
                context.fillCircle(centre, radius);
            if (r != hoveredRow || c != hoveredColumn) continue;
            AM_Colour* frame = getColour(kSelectFrame) ? getColour(kSelectFrame) : rowColour;
            if (!frame) continue;
            context.setColour(frame);
            if (handleShape == 0)
                context.strokeRect({shape.x - 0.5f, shape.y - 0.5f, shape.width + 1, shape.height + 1}, 1.0f);
            else
                context.strokeCircle(centre, radius, 1.0f);
        }
}

// --- mouse -----------------------------------------------------------------------------------

bool AM_View_SegmentSelector::playMouseDown(const vec2& point, std::uint32_t)
{
    std::int32_t r = 0, c = 0;
    if (!cellAt(point, r, c)) return true;
    // With a single selected row the click counts by its column alone.
    const std::int32_t row = editedRow(r);
    if (row < 0 || row >= R) return true;
    // The whole stroke writes one value, the opposite of the pressed cell in the edited row: start
    // on a lit cell and the cells dragged over go off. It has to be set before playMouseDrag(),
    // which does the first write.
    paintValue = cells[row][c] == 0;
    playMouseDrag(point);
    return true;
}

AM_DragResult AM_View_SegmentSelector::playMouseDrag(const vec2& point)
{
    mouseMoved(lastMousePoint, point);
    std::int32_t r = 0, c = 0;
    if (!cellAt(point, r, c)) return AM_DragResult::KeepPointer;
    const std::int32_t row = editedRow(r);
    if (row < 0 || row >= R) return AM_DragResult::KeepPointer;
    const std::int32_t value = paintValue ? 1 : 0;
    // Only a changed cell is sent, so moving about inside one cell sends its row once.
    if (cells[row][c] != value)
    {
        cells[row][c] = value;
        sendRow(row);
        invalidate();
    }
    return AM_DragResult::KeepPointer;
}

void AM_View_SegmentSelector::playMouseUp(const vec2& point)
{
    // Paints the release point too, in case the pointer jumped there since the last drag; a cell
    // already painted sends nothing.
    playMouseDrag(point);
}

void AM_View_SegmentSelector::hover(const vec2& previous, const vec2& point)
{
    const auto rectAt = [this](const vec2& p)
    {
        std::int32_t r = 0, c = 0;
        if (!cellAt(p, r, c)) return AM_Rect{0, 0, 0, 0};
        if (!allRows && selectedRow >= 0) r = selectedRow;
        return cellRect(c, r, false);
    };
    hoveredRow = hoveredColumn = -1;
    std::int32_t r = 0, c = 0;
    if (cellAt(point, r, c))
    {
        // The highlight goes to the row a click would edit, which need not be the one under the
        // pointer.
        hoveredRow = allRows ? r : selectedRow;
        hoveredColumn = c;
    }
    lastMousePoint = point;
    if (!sameRect(rectAt(point), rectAt(previous))) invalidate();
}

bool AM_View_SegmentSelector::mouseEnter(const vec2& previous, const vec2& point)
{
    hover(previous, point);
    return true;
}

void AM_View_SegmentSelector::mouseMoved(const vec2& previous, const vec2& point)
{
    hover(previous, point);
}

void AM_View_SegmentSelector::mouseExited(const vec2& previous, const vec2& point)
{
    hover(previous, point);
}

// --- keys ------------------------------------------------------------------------------------

bool AM_View_SegmentSelector::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    if (code == AM_KeyCode::Backspace || code == '+' || code == '-')
    {
        if (viewMan && !viewMan->isKeyUndoPending())
        {
            for (std::int32_t port = 0; port < R; ++port)
                recordParameterUndo(port);
            viewMan->setKeyUndoPending(true);
        }
        if (code != AM_KeyCode::Backspace) invalidate();
        return true;
    }
    if (code >= '1' && code <= '8')
    {
        // The digit keys need one definite row even in the all-rows state, where selectedRow can
        // be -1; row 0 is taken then. Key '3' flips column 2, worth 4 in the mask.
        if (selectedRow < 0 || selectedRow >= R) selectedRow = 0;
        std::int32_t& cell = cells[selectedRow][code - '1'];
        cell = cell ? 0 : 1;
        sendRow(selectedRow);
        invalidate();
        return AM_ViewControl::handleKeyEvent(code, modifiers);
    }
    if (code >= 'a' && code <= 'd')
    {
        // Picks the row for the digit keys, 'c' giving row 2. allRows stays as it is, so in the
        // all-rows state clicks still edit the row under the pointer.
        selectedRow = code - 'a';
        invalidate();
        return true;
    }
    return AM_ViewControl::handleKeyEvent(code, modifiers);
}

// --- skin text -------------------------------------------------------------------------------

std::int32_t AM_View_SegmentSelector::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    // The caller's array must have room for twelve records. The record type has to match the
    // member whose address is passed: kInteger for std::int32_t, kFloat for float.
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(P::kInteger, "layout", &layout, 0, 1, 1, 1);
    records[n - 1].nameList = kLayoutNames;
    records[n++] = makePropertyRecord(P::kInteger, "handle shape", &handleShape, 0, 1, 0, 1);
    records[n - 1].nameList = kHandleShapeNames;
    records[n++] = makePropertyRecord(P::kFloat, "handle width", &handleWidth, 10, 100, 80, 1);
    records[n++] = makePropertyRecord(P::kFloat, "handle height", &handleHeight, 10, 100, 80, 1);
    records[n++] = makePropertyRecord(P::kFloat, "handle x off", &handleXOff, -50, 50, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "handle y off", &handleYOff, -50, 50, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "pinch X", &pinchX, -50, 50, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "pinch Y", &pinchY, -50, 50, 0, 1);
    records[n++] = makePropertyRecord(P::kFloat, "mouse over inset", &mouseOverInset, -2, 2, 0.5f, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "value high", &valueHigh, 0, 1, 0.7f, 0.01f);
    records[n++] = makePropertyRecord(P::kFloat, "value low", &valueLow, 0, 1, 0.1f, 0.01f);
    records[n++] = makePropertyRecord(P::kFloat, "soft fade", &softFade, 0, 0.3f, 0.1f, 0.01f);
    return n;
}
