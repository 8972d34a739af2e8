/*
 * Copies the modulation graph out of the parameter block at port 0 and draws it as a column of
 * cells with arrows. timerTick takes the block over, takeRecord stores it and asks for a redraw,
 * and draw works from that stored copy. cellRect gives the cell positions for drawing and hit
 * testing alike, so the two cannot drift apart. draw makes its two lane tables afresh on each
 * call, while the mouse methods change only hoveredCell, which tells draw whose lines to hold back
 * until the end.
 */
#include "AM_View/Controls/modulation/AM_View_ModGraphView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
const std::int32_t kGraphKinds[] = {kParamKind_Complex};
const AM_ViewPortDefinition kGraphPorts[] = {{0, "ModGraph Record", 1, kGraphKinds}};
// The order must match the Colour enum below, whose values serve as indices for getColour. The
// constructor passes the number of names separately, so a new colour means changing all three
// places.
const AM_Name32 kGraphColours[] = {AM_Name32("Background"), AM_Name32("CellBackground"),
                                   AM_Name32("CellBorder"), AM_Name32("Text"),
                                   AM_Name32("Arrow Down"), AM_Name32("Arrow Up")};
const AM_Name32 kGraphGraphics[] = {AM_Name32("ModGraphViewBackground")};
enum Colour
{
    kBackground,
    kCellBackground,
    kCellBorder,
    kText,
    kArrowDown,
    kArrowUp
};
} // namespace

// Tests and marks the positions from `from` up to, but not including, `to`, in either direction.
// With empty lanes, (2, 5) marks 2, 3 and 4 in lane 0; (5, 7) then still fits lane 0, while (3, 6)
// finds 3 taken and gets lane 1. Equal ends have no span and give kFull too.
std::int32_t ModGraphLanes::allocate(std::int32_t from, std::int32_t to)
{
    if (from == to) return kFull;
    const std::int32_t step = to > from ? 1 : -1;
    // Positions outside 0 to 63 count as free and are not marked, which keeps the table index in
    // range.
    const auto valid = [](std::int32_t p) { return p >= 0 && p < ModGraphRecord::kMaxCells; };
    for (std::int32_t lane = 0; lane < kLanes; ++lane)
    {
        bool free = true;
        for (std::int32_t p = from; p != to && free; p += step)
            free = !valid(p) || !taken[lane][p];
        if (!free) continue;
        for (std::int32_t p = from; p != to; p += step)
            if (valid(p)) taken[lane][p] = true;
        return lane;
    }
    return kFull;
}

AM_View_ModGraphView::AM_View_ModGraphView(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    declareResources(0, 1, kGraphPorts, 0, nullptr, 6, kGraphColours, 1, kGraphGraphics, true);
    setTakesMouseWheel(true);
}

AM_View_ModGraphView::~AM_View_ModGraphView() = default;

void AM_View_ModGraphView::timerTick()
{
    const AM_ParamInfo* p = getParamInfo(0);
    if (!p) return;
    // The parameter states the size of its block in maxValue. It has to equal the record's size
    // before memcpy reads that many bytes; on a mismatch the tick logs and the previous graph
    // stays.
    if (static_cast<std::size_t>(p->maxValue) != sizeof(ModGraphRecord))
    {
        AM_STD::logPrintf("wrong parameter type for ModGraphRecord? %s", p->longName);
        return;
    }
    if (const void* block = getPortComplexData(0))
    {
        ModGraphRecord copy;
        std::memcpy(&copy, block, sizeof copy);
        takeRecord(copy);
    }
}

void AM_View_ModGraphView::takeRecord(const ModGraphRecord& record)
{
    graph = record;
    invalidate();
}

std::int32_t AM_View_ModGraphView::cellCount() const
{
    // The count comes straight from the copied block; clamping it keeps the loops that use
    // cellCount inside the 64 entries.
    return std::clamp(graph.count, 0, ModGraphRecord::kMaxCells);
}

AM_Rect AM_View_ModGraphView::cellRect(std::int32_t i) const
{
    const float p = cellHeight + cellDistance;
    const float n = static_cast<float>(cellCount());
    const float x = std::floor(bounds.x + bounds.width / 2 - cellWidth / 2);
    // The column is centred on the middle of the bounds. With y 0, height 200, three cells of
    // height 20 and distance 10, p is 30 and the cells start at 60, 90 and 120, so the column runs
    // from 60 to 140. floor puts the corners on whole coordinates.
    const float y = std::floor(static_cast<float>(i) * p + (bounds.y + bounds.height / 2) - (n - 1) * p / 2 -
                               cellHeight / 2);
    return {x, y, cellWidth, cellHeight};
}

std::vector<std::int32_t> AM_View_ModGraphView::targetsOf(std::int32_t i) const
{
    std::vector<std::int32_t> list;
    if (i < 0 || i >= cellCount()) return list;
    // Mask bits name identifiers, not indices, so a set bit is looked up among the cells in use.
    // If cell 2 has id 7, bit 7 yields index 2; a bit that no cell's id matches is dropped. A cell
    // whose mask holds its own id lists itself.
    const std::uint64_t mask = graph.entries[i].targets;
    for (std::int32_t bit = 0; bit < 64; ++bit)
    {
        if (!((mask >> bit) & 1u)) continue;
        std::int32_t target = -1;
        for (std::int32_t k = 0; k < cellCount(); ++k)
            if (graph.entries[k].id == bit) target = k; // the last cell of that id
        if (target >= 0) list.push_back(target);
    }
    return list;
}

AM_Colour* AM_View_ModGraphView::colourOr(std::int32_t slot, const char* fallback)
{
    if (AM_Colour* c = getColour(slot)) return c;
    return viewMan ? viewMan->findColour(fallback) : nullptr;
}

// Draws one trunk from cell a to b, its farthest target below, and lets the nearer targets branch
// off it. Lane 0 lies one lineDistance left of the cells; lane 16, the full case, lies 17
// distances out.
void AM_View_ModGraphView::drawDown(AM_Context& context, std::int32_t a, std::int32_t b, std::int32_t lane,
                                    bool hovered)
{
    AM_Colour* c = hovered ? colourOr(kArrowUp, "white") : colourOr(kArrowDown, "black");
    if (c) context.setColour(c);
    const float d = lineDistance * static_cast<float>(lane + 1);
    const AM_Rect s = cellRect(a), e = cellRect(b);
    // A trunk leaves near the bottom of its cell and ends near the top of the target. That is why
    // one span may end at a cell and another start there in the same lane without touching.
    context.drawLine({s.x, s.y + s.height - 2}, {s.x - d, s.y + s.height - 2}, lineWidth);
    context.drawLine({s.x - d, s.y + s.height - 2}, {e.x - d, e.y + 2}, lineWidth);
    for (std::int32_t t : targetsOf(a))
    {
        // Targets above belong to drawUp, and a connection of the cell to itself is drawn by
        // neither method.
        if (t <= a) continue;
        const AM_Rect r = cellRect(t);
        context.drawLine({r.x - d, r.y + 2}, {r.x - 6, r.y + 2}, lineWidth);
        std::vector<vec2> arrow{{r.x, r.y + 2}, {r.x - 6, r.y + 5}, {r.x - 6, r.y - 1}};
        context.fillPath(arrow);
    }
}

// Mirrors drawDown on the right side: the trunk leaves near the top of cell a and ends near the
// bottom of b, its farthest target above.
void AM_View_ModGraphView::drawUp(AM_Context& context, std::int32_t a, std::int32_t b, std::int32_t lane,
                                  bool hovered)
{
    AM_Colour* c = hovered ? colourOr(kArrowUp, "white") : colourOr(kArrowUp, "black");
    if (c) context.setColour(c);
    const float d = lineDistance * static_cast<float>(lane + 1);
    const AM_Rect s = cellRect(a), e = cellRect(b);
    context.drawLine({s.x + s.width, s.y + 2}, {s.x + s.width + d, s.y + 2}, lineWidth);
    context.drawLine({s.x + s.width + d, s.y + 2}, {e.x + e.width + d, e.y + e.height - 2}, lineWidth);
    for (std::int32_t t : targetsOf(a))
    {
        if (t >= a) continue;
        const AM_Rect r = cellRect(t);
        const float right = r.x + r.width, low = r.y + r.height - 2;
        context.drawLine({right + d, low}, {right + 6, low}, lineWidth);
        std::vector<vec2> arrow{
            {right, low}, {right + 6, r.y + r.height - 5}, {right + 6, r.y + r.height + 1}};
        context.fillPath(arrow);
    }
}

void AM_View_ModGraphView::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0))
        g->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    else if (AM_Colour* c = getColour(kBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    const std::int32_t n = cellCount();
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_Rect r = cellRect(i);
        if (AM_Colour* c = getColour(kCellBackground))
        {
            context.setColour(c);
            context.fillRect(r);
        }
        const float b = cellBorder;
        if (b > 0)
            if (AM_Colour* c = colourOr(kCellBorder, "black"))
            {
                context.setColour(c);
                // Moving in by half the border and shrinking by a whole one keeps a stroke centred
                // on its path inside the cell; a border of 2 insets the rectangle by 1 on each
                // side.
                context.strokeRect({r.x + b / 2, r.y + b / 2, r.width - b, r.height - b}, b);
            }
        if (AM_Colour* c = colourOr(kText, "black")) context.setColour(c);
        context.setFont(getFont());
        context.setFontSize(getFontSize());
        char text[33];
        // The 32 bytes of the record need not contain a terminator, so the copy gets its own.
        std::memcpy(text, graph.entries[i].text, 32);
        text[32] = '\0';
        context.drawText(text, r, getFontAlignment(), getFontVAlignment());
    }
    ModGraphLanes down, up;
    std::int32_t hoveredDownLane = -1, hoveredHi = -1, hoveredUpLane = -1, hoveredLo = -1;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const std::vector<std::int32_t> targets = targetsOf(i);
        if (targets.empty()) continue;
        std::int32_t lo = i, hi = i;
        for (std::int32_t t : targets)
        {
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        if (hi != i)
        {
            // The hovered cell takes its lane in its normal turn even though it is drawn later.
            // Lanes therefore stay put while the pointer moves over the cells.
            const std::int32_t lane = down.allocate(i, hi);
            if (i == hoveredCell)
            {
                hoveredDownLane = lane;
                hoveredHi = hi;
            }
            else
                drawDown(context, i, hi, lane, false);
        }
        if (lo != i)
        {
            const std::int32_t lane = up.allocate(i, lo);
            if (i == hoveredCell)
            {
                hoveredUpLane = lane;
                hoveredLo = lo;
            }
            else
                drawUp(context, i, lo, lane, false);
        }
    }
    // hoveredCell is set by the mouse methods and not by takeRecord, so after a graph with fewer
    // cells arrives it can lie beyond the column. The lanes kept above stay -1 for a side with no
    // connection, and the tests below skip that side.
    if (hoveredCell >= 0 && hoveredCell < n && !targetsOf(hoveredCell).empty())
    {
        if (hoveredHi > hoveredCell) drawDown(context, hoveredCell, hoveredHi, hoveredDownLane, true);
        if (hoveredLo >= 0 && hoveredLo < hoveredCell)
            drawUp(context, hoveredCell, hoveredLo, hoveredUpLane, true);
    }
}

bool AM_View_ModGraphView::mouseEnter(const vec2& previous, const vec2& point)
{
    // Without this the cell under the pointer would stay unhighlighted until the next move.
    mouseMoved(previous, point);
    return true;
}

void AM_View_ModGraphView::mouseMoved(const vec2&, const vec2& point)
{
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < cellCount() && found < 0; ++i)
    {
        const AM_Rect r = cellRect(i);
        if (point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height)
            found = i;
    }
    // Redrawing only on a change keeps moves within one cell, or within the gaps, from causing a
    // redraw.
    if (found != hoveredCell)
    {
        hoveredCell = found;
        invalidate();
    }
}

void AM_View_ModGraphView::mouseExited(const vec2&, const vec2&)
{
    if (hoveredCell == -1) return;
    hoveredCell = -1;
    invalidate();
}

std::int32_t AM_View_ModGraphView::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    // The base fills its records first and returns their count; the array needs room for six more.
    // The third number of each record repeats the member's initial value in the class, so the two
    // have to be changed together.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = makePropertyRecord(P::kFloat, "Cell Height", &cellHeight, 10, 30, 20, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Cell Width", &cellWidth, 80, 300, 120, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Cell Border", &cellBorder, 0, 5, 2, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Cell Distance", &cellDistance, 1, 30, 10, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Line Width", &lineWidth, 0.1f, 5, 2, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "Line Distance", &lineDistance, 2, 30, 15, 1);
    return n;
}
