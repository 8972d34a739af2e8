// The module grid's geometry, drawing and inspector records.

#include <algorithm>
#include <cmath>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

namespace
{
// The position is the value of geo.textAlign. The inspector offers 0 to 2 and drawModuleText
// clamps to the same range.
const AM_Name32 kTextAligns[] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"), AM_Name32("")};
// The position is the value of gridMode, from 0 for Auto to 4 for All Lane Sorted. The entries
// must stay in step with the mode constants that updateClients switches on.
const AM_Name32 kGridModes[] = {AM_Name32("Auto"),
                                AM_Name32("All"),
                                AM_Name32("Selection"),
                                AM_Name32("Lane"),
                                AM_Name32("All Lane Sorted"),
                                AM_Name32("")};

// A graphic slot and the variant to look for in it (the module's name).
struct GraphicDescriptor
{
    std::int32_t slot = -1;
    // Only a view of the name, so a descriptor must not outlive the text it was made from. The
    // ones here are built and used within one drawing call.
    std::string_view name;
};
// Fill and frame colour slots (-1 for none) and the frame's line width.
struct ColourDescriptor
{
    std::int32_t fill = -1, frame = -1;
    float lineWidth = 1.0f;
};
} // namespace

// --- geometry --------------------------------------------------------------------------------

void AM_View_Grid::computeAutomaticGeometry()
{
    // A negative width asks for automatic sizes. Once a width of zero or more is computed, later
    // calls return here and the sizes stay as they are.
    if (geo.moduleWidth >= 0.0f) return;
    const std::int32_t lanes = std::clamp(columns, 0, kColumns), rowCount = std::clamp(rows, 0, kRows);
    // Avoids dividing by zero. The width stays negative, so a later call with rows and columns set
    // can still do the work.
    if (lanes < 1 || rowCount < 1) return;
    const AM_Rect b = getBounds();
    // One distance is taken off per lane. At 400 wide with 4 lanes, distance 8 and margin 0 going
    // in, a module is (400 - 32) / 4 = 92 wide. The margin set to 4 below then leaves 4 free on
    // both sides: 4 + 4 * 92 + 3 * 8 = 396.
    geo.moduleWidth = (b.width - 2.0f * geo.marginH - static_cast<float>(lanes) * geo.distanceH) /
                      static_cast<float>(lanes);
    geo.moduleHeight = (b.height - 2.0f * geo.marginV - static_cast<float>(rowCount) * geo.distanceV) /
                       static_cast<float>(rowCount);
    geo.pinDistance = geo.moduleWidth * 0.25f;
    geo.marginH = geo.marginV = 4.0f;
}

vec2 AM_View_Grid::cellOrigin(std::int32_t row, std::int32_t lane) const
{
    const AM_Rect b = getBounds();
    const float x = b.x + geo.marginH + static_cast<float>(lane) * (geo.moduleWidth + geo.distanceH);
    // Row -1 and the row after the last are pseudo rows placed just outside the bounds. The pins
    // on their inner side thus fall on the top and bottom edges of the grid.
    if (row == -1) return {x, b.y - geo.moduleHeight};
    if (row == structure.rowCount()) return {x, b.y + b.height};
    // Rows repeat at module height plus gap plus two pin heights. With margin 4, pin 4, height 40
    // and gap 6, row 0 starts at 8 and row 1 at 62, relative to the top of the grid.
    return {x, b.y + geo.marginV + geo.pinHeight +
                   static_cast<float>(row) * (geo.moduleHeight + geo.distanceV + 2.0f * geo.pinHeight)};
}

AM_Rect AM_View_Grid::cellRect(std::int32_t row, std::int32_t lane) const
{
    const vec2 o = cellOrigin(row, lane);
    return {o.x, o.y, geo.moduleWidth, geo.moduleHeight};
}

vec2 AM_View_Grid::pinPosition(std::int32_t row, std::int32_t lane, std::int32_t pin, bool outputSide,
                               std::int32_t pinCount) const
{
    const vec2 o = cellOrigin(row, lane);
    // Shifts the first pin left so that the row of pins is centred on the module. At a pin
    // distance of 20, four pins lie at -30, -10, 10 and 30 from the centre. A count of one needs
    // no shift.
    float offset = 0.0f;
    if (pinCount == 2) offset = -geo.pinDistance / 2.0f;
    if (pinCount == 3) offset = -geo.pinDistance;
    if (pinCount == 4) offset = -1.5f * geo.pinDistance;
    const float x = o.x + geo.moduleWidth / 2.0f + static_cast<float>(pin) * geo.pinDistance + offset;
    // The y is the outer end of the pin: the lower end for an output and the upper end for an
    // input. Connections start there, and the drawing code works out the pin rectangle from it.
    return {x, outputSide ? o.y + geo.moduleHeight + geo.pinHeight : o.y - geo.pinHeight};
}

// Finds the nearest cell, not only one directly hit: points outside the cells are clamped to the
// first or last lane and row. Only a structure without lanes or rows gives no result.
std::optional<AM_View_Grid::CellIndex> AM_View_Grid::cellAtPoint(const vec2& point) const
{
    const std::int32_t lanes = structure.laneCount(), rowCount = structure.rowCount();
    if (lanes < 1 || rowCount < 1) return std::nullopt;
    const AM_Rect b = getBounds();
    const auto index = [](float offset, float step, std::int32_t count)
    {
        const float at = step > 0.0f ? std::floor(offset / step) : 0.0f;
        if (!(at >= 0.0f)) return 0; // NaN and negative offsets
        // The cap at 64 is applied while the value is still a float, because converting a float
        // too large for the integer is undefined.
        return std::min(static_cast<std::int32_t>(std::min(at, 64.0f)), count - 1);
    };
    // The borders lie in the middle of the gaps. With margin 4, width 92 and distance 8, the step
    // is 100 and the border offset 0, so x = 99 belongs to lane 0 and x = 100 to lane 1.
    const std::int32_t lane =
        index(point.x - b.x - (geo.marginH - geo.distanceH / 2.0f), geo.moduleWidth + geo.distanceH, lanes);
    const std::int32_t row = index(point.y - b.y - (geo.marginV - geo.distanceV / 2.0f),
                                   geo.moduleHeight + 2.0f * geo.pinHeight + geo.distanceV, rowCount);
    return CellIndex{row, lane};
}

std::int32_t AM_View_Grid::inputPinCount(const Cell& c)
{
    // The flags are tested in order, so no inputs beats two and two beats four. A cell with none
    // of them has one input. The result never exceeds 4, which drawConnections relies on for its
    // array.
    if (c.flags & GridObject::kNoInputs) return 0;
    if (c.flags & GridObject::kTwoInputs) return 2;
    if (c.flags & GridObject::kFourInputs) return 4;
    return 1;
}

std::int32_t AM_View_Grid::outputPinCount(const Cell& c)
{
    return (c.flags & GridObject::kNoOutputs) ? 0 : c.outputs();
}

// --- skin resources --------------------------------------------------------------------------

std::int32_t AM_View_Grid::moduleGroup(std::string_view name) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* module = vi && !name.empty() ? vi->getModuleByName(name) : nullptr;
    // The group is the low byte of the tag, so 0x0102 gives group 2. Empty or unknown names give
    // -1, and the callers give a look of their own only to groups 0 to 5.
    return module ? (module->tag & 0xFF) : -1;
}

AM_Graphic* AM_View_Grid::graphicFor(std::int32_t slot, std::string_view name) const
{
    AM_Graphic* g = getGraphic(slot);
    // A graphic without children serves any module. One with children must contain a variant named
    // after the module, otherwise null is returned and the caller moves on to its next choice.
    if (!g || !g->getFirstChild()) return g;
    for (AM_Tree* t = g->getFirstChild(); t; t = t->getNext())
        if (auto* variant = dynamic_cast<AM_Graphic*>(t); variant && name == variant->getName())
            return variant;
    return nullptr;
}

void AM_View_Grid::drawGraphic(AM_Context& context, std::int32_t slot, const AM_Rect& rect) const
{
    // Paints the graphic in the slot itself and does not search for a variant, unlike graphicFor.
    if (AM_Graphic* g = getGraphic(slot)) g->paint(context, rect, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
}

namespace
{
bool drawGraphicDescriptor(const AM_View_Grid& grid, AM_Context& context, const AM_Rect& rect,
                           const GraphicDescriptor& d)
{
    // The result tells whether something was painted, which is how the cell functions below choose
    // between a graphic and plain colours.
    if (d.slot < 0) return false;
    AM_Graphic* g = grid.graphicFor(d.slot, d.name);
    if (!g) return false;
    g->paint(context, rect, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    return true;
}

bool drawColourDescriptor(const AM_View_Grid& grid, AM_Context& context, const AM_Rect& rect,
                          const ColourDescriptor& d)
{
    bool drawn = false;
    // Slot -1 is filtered before getColour is asked. Fill and frame are independent, and either
    // one counts as drawn. The frame comes second so that the fill does not cover it.
    if (const AM_Colour* fill = d.fill >= 0 ? grid.getColour(d.fill) : nullptr)
    {
        context.setColour(fill);
        context.fillRect(rect);
        drawn = true;
    }
    if (const AM_Colour* frame = d.frame >= 0 ? grid.getColour(d.frame) : nullptr)
    {
        context.setColour(frame);
        context.strokeRect(rect, d.lineWidth);
        drawn = true;
    }
    return drawn;
}

// The first descriptor that draws wins; else the first of the two colours that is set fills.
bool drawCellPart3(const AM_View_Grid& grid, AM_Context& context, const AM_Rect& rect,
                   const GraphicDescriptor (&d)[3], std::int32_t colourA, std::int32_t colourB)
{
    for (const GraphicDescriptor& g : d)
        if (drawGraphicDescriptor(grid, context, rect, g)) return true;
    // The slots go to getColour as they are, so callers must pass real slot numbers here and not
    // -1.
    for (std::int32_t slot : {colourA, colourB})
        if (const AM_Colour* c = grid.getColour(slot))
        {
            context.setColour(c);
            context.fillRect(rect);
            return true;
        }
    return false;
}

bool drawCellPart2(const AM_View_Grid& grid, AM_Context& context, const AM_Rect& rect,
                   const GraphicDescriptor (&d)[2], const ColourDescriptor& colours)
{
    for (const GraphicDescriptor& g : d)
        if (drawGraphicDescriptor(grid, context, rect, g)) return true;
    // Unlike drawCellPart3, the fallback can paint a fill and a frame together.
    return drawColourDescriptor(grid, context, rect, colours);
}
} // namespace

// --- drawing ---------------------------------------------------------------------------------

void AM_View_Grid::draw(AM_Context& context)
{
    const AM_Rect b = getBounds();
    if (const AM_Colour* back = getColour(kColBackground))
    {
        context.setColour(back);
        context.fillRect(b);
    }
    if (const AM_Colour* border = getColour(kColBorder))
    {
        context.setColour(border);
        // The half-unit inset centres a line of width 1 within the outermost unit of the bounds,
        // so its outer half is not lost.
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
    }
    drawGraphic(context, kGrBackground, b);
    const vec2 o = cellOrigin(0, 0);
    // The slot is the cell widened by half the gaps and by its pins. Its height equals the
    // distance between two rows, which drawCells uses to shift rows by exactly one place.
    const AM_Rect slot{o.x - geo.distanceH / 2.0f, o.y - geo.distanceV / 2.0f - geo.pinHeight,
                       geo.moduleWidth + geo.distanceH,
                       geo.moduleHeight + geo.distanceV + 2.0f * geo.pinHeight};
    const std::int32_t lanes = structure.laneCount();
    for (std::int32_t lane = 0; lane < lanes; ++lane)
    {
        if (geo.isEffect)
        {
            // An effect grid also gets a pin per lane at its top edge. It is the output side of
            // pseudo row -1, since the signal enters there.
            const vec2 p = pinPosition(-1, lane, 0, true, 1);
            drawGraphic(context, kGrPinOutput,
                        {p.x - geo.pinWidth / 2.0f, p.y - geo.pinHeight, geo.pinWidth, geo.pinHeight});
        }
        const vec2 p = pinPosition(structure.rowCount(), lane, 0, false, 1);
        drawGraphic(context, kGrPinInput, {p.x - geo.pinWidth / 2.0f, p.y, geo.pinWidth, geo.pinHeight});
    }
    // Until the structure port is connected only the background and the edge pins are drawn.
    if (!portConnected(kPortStructure)) return;
    context.pushClip();
    context.intersectClip(b);
    // Cells come before connections, so the lines lie on top of the modules. Both are clipped to
    // the bounds, and the clip is popped before the dragged module is drawn.
    drawCells(context, slot);
    drawConnections(context);
    context.popClip();
    if (dragSource)
    {
        const Cell& source = cell(dragSource->first, dragSource->second);
        // The dragged module is 4 larger in each direction, and the 2 taken off the position below
        // keeps it centred on its real size.
        const float w = geo.moduleWidth + 4.0f, h = geo.moduleHeight + 4.0f;
        // Keeps the module inside the grid while the pointer leaves it. The inner max is needed
        // because std::clamp requires an upper limit not below the lower one, which would fail in
        // a grid narrower than a module.
        const float x = std::clamp(dragPoint.x - grabOffset.x - 2.0f, b.x, std::max(b.x, b.x + b.width - w));
        const float y = std::clamp(dragPoint.y - grabOffset.y - 2.0f, b.y, std::max(b.y, b.y + b.height - h));
        drawModuleBody(context, {x, y, w, h}, source.nameView(), kLookDragged, isSelected(source),
                       source.flags & 3u);
    }
}

void AM_View_Grid::drawCells(AM_Context& context, const AM_Rect& slot)
{
    const AM_Rect b = getBounds();
    const std::int32_t lanes = structure.laneCount(), rowCount = structure.rowCount();
    // In a grid of one lane a drag previews the insertion: the rows between shift a slot.
    const std::int32_t dragRow = dragSource ? dragSource->first : -1;
    const std::int32_t hoverRow = hoverCell ? hoverCell->first : -1;
    const auto shiftOf = [&](std::int32_t row)
    {
        if (lanes != 1 || !dragSource) return 0.0f;
        // Dragging row 3 over row 1 moves rows 1 and 2 down a slot, and dragging row 1 over row 3
        // moves rows 2 and 3 up. Either way the gap opens at the row under the pointer. With no
        // row hovered, nothing shifts.
        if (hoverRow != -1 && hoverRow < dragRow && row >= hoverRow && row < dragRow) return slot.height;
        if (dragRow != -1 && dragRow < hoverRow && row > dragRow && row <= hoverRow) return -slot.height;
        return 0.0f;
    };
    for (std::int32_t r = 0; r < rowCount; ++r)
        for (std::int32_t c = 0; c < lanes; ++c)
        {
            const AM_Rect rect = cellRect(r, c);
            if (rect.x > b.x + b.width || rect.y > b.y + b.height) continue;
            const CellIndex at{r, c};
            drawCell(context, {rect.x, rect.y + shiftOf(r), rect.width, rect.height}, at,
                     dragSource == at ? kLookEmptyPlace : kLookNormal);
            // The target frame uses the unshifted rectangle, so it marks the place where the
            // module will land and not the module that has moved aside.
            if (hoverCell == at)
                if (const AM_Colour* shade = getColour(kColModuleShade))
                {
                    context.setColour(shade);
                    context.strokeRect(rect, geo.targetFrameSize);
                }
        }
    // Drawn after the loop so that no neighbouring cell paints over it.
    if (focusCell) drawGraphic(context, kGrFocusOverlay, cellRect(focusCell->first, focusCell->second));
}

void AM_View_Grid::drawCell(AM_Context& context, const AM_Rect& rect, CellIndex position, std::int32_t mode)
{
    const Cell& c = cell(position.first, position.second);
    drawModuleBody(context, rect, c.nameView(), mode, isSelected(c), c.flags & 3u);
    // Inactive cells have no pins, nor does the empty place a dragged module leaves behind.
    if (!c.active() || mode != kLookNormal) return;
    // The pins follow the drawn rectangle, which a one-lane drag may have shifted.
    const float shift = rect.y - cellRect(position.first, position.second).y;
    const auto pinRect = [&](const vec2& p, float top) {
        return AM_Rect{p.x - geo.pinWidth / 2.0f, top + shift, geo.pinWidth, geo.pinHeight};
    };
    if (getGraphic(kGrPinInput))
    {
        const std::int32_t n = inputPinCount(c);
        for (std::int32_t i = 0; i < n; ++i)
        {
            const vec2 p = pinPosition(position.first, position.second, i, false, n);
            drawGraphic(context, kGrPinInput, pinRect(p, p.y));
        }
        // The side pin appears only when its lane really has a source. It uses the layout for
        // three pins, in which pin 0 is left of the centre and pin 2 right, and takes the side on
        // which the source lane lies.
        if (c.flags & GridObject::kSideInput)
            if (const GridStructure::Source f =
                    structure.findSource(position.first, position.second, c.inputLane(1), geo.isEffect);
                f.found)
            {
                const vec2 p =
                    pinPosition(position.first, position.second, position.second < f.lane ? 2 : 0, false, 3);
                drawGraphic(context, kGrPinInput, pinRect(p, p.y));
            }
    }
    if (getGraphic(kGrPinOutput) && !(c.flags & GridObject::kNoOutputs))
    {
        const std::int32_t n = c.outputs();
        for (std::int32_t i = 0; i < n; ++i)
        {
            const vec2 p = pinPosition(position.first, position.second, i, true, n);
            // The output position is the lower end of the pin, so the rectangle starts one pin
            // height above it.
            drawGraphic(context, kGrPinOutput, pinRect(p, p.y - geo.pinHeight));
        }
    }
}

void AM_View_Grid::drawModuleBody(AM_Context& context, const AM_Rect& rect, std::string_view name,
                                  std::int32_t look, bool selected, std::uint32_t state)
{
    const std::int32_t group = moduleGroup(name);
    const std::int32_t groupSlot = group >= 0 && group <= 5 ? kGrGroup1 + group : -1;
    // State 2 is drawn as empty, 1 as active, and 0 or 3 as switched off. A cell without a name
    // counts as empty whatever its flags say.
    const std::uint32_t effective = name.empty() ? 2u : state;
    const GraphicDescriptor none{};
    const GraphicDescriptor module{kGrModule, name}, groupLook{groupSlot, name};
    // The choices run from the most specific to the plainest: the selected graphic, the look of
    // the group, then the ordinary module. A skin that lacks one falls through to the next.
    const GraphicDescriptor activeSelected[3] = {{kGrModuleSelected, name}, groupLook, module};
    bool named = false;
    if (look == kLookEmptyPlace)
        drawCellPart2(*this, context, rect, {{kGrModuleEmpty, name}, none},
                      {kColBackground, kColModuleBorder});
    else if (look == kLookDragged)
    {
        // A dragged module looks active and selected even if it is neither, and its text colour
        // below is chosen the same way.
        drawCellPart3(*this, context, rect, activeSelected, kColModuleSelect, kColModuleBack);
        named = true;
    }
    else if (effective == 2)
        drawCellPart2(*this, context, rect,
                      {{selected ? kGrModuleEmptySelected : kGrModuleEmpty, name}, none},
                      {kColBackground, selected ? -1 : kColModuleBorder});
    else if (effective == 1 && selected)
    {
        drawCellPart3(*this, context, rect, activeSelected, kColModuleSelect, kColModuleBack);
        named = true;
    }
    else if (effective == 1)
    {
        drawCellPart2(*this, context, rect, {groupLook, module}, {kColModuleBack, kColModuleBorder});
        named = true;
    }
    else if (selected)
    {
        drawCellPart2(*this, context, rect, {{kGrModuleOffSelected, name}, {kGrModuleOff, name}},
                      {kColModuleBackOff, kColModuleShade});
        // The name is written for state 0 only. State 3 shares the switched-off body but stays
        // without text.
        named = effective == 0;
    }
    else
    {
        drawCellPart2(*this, context, rect, {{kGrModuleOff, name}, none},
                      {kColModuleBackOff, kColModuleBack});
        named = effective == 0;
    }
    if (!named) return;
    const bool asActiveSelected = look == kLookDragged;
    const AM_Colour* colour =
        textColour(asActiveSelected ? 1u : effective, asActiveSelected || selected, group);
    Cell shown{};
    // The cell is looked up for its flags, since drawModuleText needs to know whether the digit
    // stands apart. A name not found in the grid gets a blank cell, so no flag applies.
    if (const Cell* c = findCellByName(name))
        shown = *c;
    else
        shown.setName(name);
    drawModuleText(context, {rect.x, rect.y - 1.0f, rect.width, rect.height}, shown, colour);
}

const AM_Colour* AM_View_Grid::textColour(std::uint32_t state, bool selected, std::int32_t group) const
{
    const AM_Colour* groupText = group >= 0 && group <= 5 ? getColour(kColGroupText1 + group) : nullptr;
    // The candidates are tried in order and null entries skipped. An active selected module tries
    // the selection colour, then that of its group, then the general one. If none is set the
    // result is null, and the text keeps the current colour of the context.
    const AM_Colour* chain[3] = {};
    if (state == 1 && selected)
        chain[0] = getColour(kColTextSelect), chain[1] = groupText;
    else if (state == 1)
        chain[0] = groupText;
    else if (state == 0)
        chain[0] = getColour(kColTextOff), chain[1] = groupText;
    chain[2] = getColour(kColText);
    for (const AM_Colour* c : chain)
        if (c) return c;
    return nullptr;
}

void AM_View_Grid::drawModuleText(AM_Context& context, const AM_Rect& r, const Cell& c,
                                  const AM_Colour* colour)
{
    std::string name(c.nameView());
    std::string number = "1";
    const bool digitApart = (c.flags & GridObject::kDigitApart) != 0;
    // Splits off one final digit from 1 to 8: "VCA1" becomes "VCA" and "1", and "EQ12" becomes
    // "EQ1" and "2". A name ending otherwise, such as "Gran", stays whole and its number remains
    // "1".
    if ((digitApart || geo.numberFontSize > 1.0f) && !name.empty() && name.back() >= '1' &&
        name.back() <= '8')
    {
        number = name.substr(name.size() - 1);
        name.pop_back();
    }
    // The width of the number is reserved on the right even when no number is drawn, so names line
    // up across the modules.
    const AM_Rect nameBox{r.x + geo.textInsetX, r.y + geo.textInsetY,
                          r.width - geo.numberWidth - 2.0f * geo.textInsetX,
                          r.height - 2.0f * geo.textInsetY};
    const AM_Rect numberBox{r.x + r.width - geo.numberWidth, r.y, geo.numberWidth, r.height};
    if (colour) context.setColour(colour);
    // The context is shared with the rest of the drawing, so the font size is saved here and
    // restored at the end. A configured size of 1 or less means the font size of the control
    // itself.
    const float previous = context.getFontSize();
    context.setFontSize(geo.textFontSize > 1.0f ? geo.textFontSize : getFontSize());
    context.drawText(name.c_str(), nameBox, std::clamp(geo.textAlign, 0, 2), 1);
    if (geo.numberFontSize > 1.0f)
    {
        context.setFontSize(geo.numberFontSize);
        context.drawText(number.c_str(), numberBox, 1, 1);
    }
    context.setFontSize(previous);
}

// --- connections -----------------------------------------------------------------------------

const AM_Colour* AM_View_Grid::laneColour(std::int32_t lane) const
{
    // Lanes outside the table give null, which lets callers fall back to the general line colour
    // and never reads a neighbouring slot.
    return lane >= 0 && lane < kColumns ? getColour(kColLaneLine1 + lane) : nullptr;
}

const AM_Colour* AM_View_Grid::connectionColour(const Cell& feeder, const GridStructure::Source& source) const
{
    if (const AM_Colour* side = getColour(kColSideChainLine)) return side;
    // A feeder with several outputs is coloured by the pin used, so its lines can be told apart.
    // One with a single output takes the colour of its lane.
    if (const AM_Colour* lane = laneColour(outputPinCount(feeder) > 1 ? source.pin : source.lane))
        return lane;
    return getColour(kColLine);
}

void AM_View_Grid::drawConnections(AM_Context& context)
{
    AM_Rect r = cellRect(0, 0);
    r.y += 2.0f * geo.pinHeight;
    const std::int32_t lanes = structure.laneCount(), rowCount = structure.rowCount();
    // The loop runs one row past the last on purpose: the pseudo row there stands for the grid's
    // own outputs, and its inputs are the links that leave the bottom modules.
    for (std::int32_t row = 0; row <= rowCount; ++row)
        for (std::int32_t lane = 0; lane < lanes; ++lane)
        {
            const Cell& c = structure.cellAt(row, lane);
            if (!c.active()) continue;
            const std::uint32_t flags = c.flags;
            const std::int32_t inputs = inputPinCount(c);
            std::int32_t lanesOfInputs[4];
            // The input lanes are copied out before any drawing, because c is a reference and the
            // calls below look up cells again.
            for (std::int32_t k = 0; k < inputs; ++k)
                lanesOfInputs[k] = c.inputLane(k);
            const std::int32_t sideLane = c.inputLane(1);
            // The pseudo rows' cells live in a table that every look-up rewrites.
            for (std::int32_t k = 0; k < inputs; ++k)
                drawInputConnection(context, row, lane, k, lanesOfInputs[k]);
            if (flags & GridObject::kSideInput)
                if (const GridStructure::Source f = structure.findSource(row, lane, sideLane, geo.isEffect);
                    f.found)
                    drawSideConnection(context, r, row, lane, f);
        }
}

void AM_View_Grid::drawInputConnection(AM_Context& context, std::int32_t row, std::int32_t lane,
                                       std::int32_t pin, std::int32_t inputLane)
{
    const GridStructure::Source f = structure.findSource(row, lane, inputLane, geo.isEffect);
    if (!f.found) return;
    const std::uint32_t destination = structure.cellAt(row, lane).flags;
    // Copied by value, as a later look-up could change a pseudo row's cell under a reference.
    const Cell feeder = structure.cellAt(f.row, f.lane);
    const bool oneInput =
        !(destination & (GridObject::kNoInputs | GridObject::kTwoInputs | GridObject::kFourInputs));
    // A straight line is enough when one input meets one output in the same lane, even across
    // several rows. It runs from the top of the input pin to the bottom of the output pin. Any
    // other link is drawn as a curve.
    if (oneInput && feeder.outputs() == 1 && !(feeder.flags & GridObject::kNoOutputs) && f.lane == lane)
    {
        const AM_Colour* colour = laneColour(lane);
        if (!colour) colour = getColour(kColLine);
        if (!colour) return;
        const vec2 to = cellOrigin(row, lane), from = cellOrigin(f.row, f.lane);
        context.setColour(colour);
        context.drawLine({to.x + geo.moduleWidth / 2.0f, to.y - geo.pinHeight},
                         {from.x + geo.moduleWidth / 2.0f, from.y + geo.moduleHeight + geo.pinHeight}, 1.0f);
        return;
    }
    drawCurvedConnection(context, row, lane, pin, f);
}

void AM_View_Grid::drawCatmullRom(AM_Context& context, const vec2& p, const vec2& q, float k) const
{
    // The curve passes through p and q, while the outer points only set its direction. As p0 has
    // the x of q and p3 the x of p, the tangents at both ends are vertical, so the line leaves the
    // pins straight. A larger k makes it run straight for longer.
    const vec2 p0{q.x, p.y + k}, p1 = p, p2 = q, p3{p.x, q.y - k};
    const float dx = p.x - q.x, dy = p.y - q.y;
    // One segment for each 2 units of distance, so 50 units give 25 segments. Ends closer than 2
    // units give none and nothing is drawn.
    const auto n = static_cast<std::int32_t>(std::floor(0.5f * std::sqrt(dx * dx + dy * dy)));
    if (n <= 0) return;
    const auto at = [&](float t, float a0, float a1, float a2, float a3)
    {
        // At t = 0 this gives a1 and at t = 1 it gives a2, so the last segment ends exactly on q.
        return 0.5f * (2.0f * a1 + (a2 - a0) * t + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * t * t +
                       (3.0f * a1 - a0 - 3.0f * a2 + a3) * t * t * t);
    };
    vec2 last = p;
    for (std::int32_t i = 1; i <= n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const vec2 next{at(t, p0.x, p1.x, p2.x, p3.x), at(t, p0.y, p1.y, p2.y, p3.y)};
        context.drawLine(last, next, 1.0f);
        last = next;
    }
}

void AM_View_Grid::drawCurvedConnection(AM_Context& context, std::int32_t row, std::int32_t lane,
                                        std::int32_t pin, const GridStructure::Source& f)
{
    const std::int32_t inputs = inputPinCount(structure.cellAt(row, lane));
    const Cell feeder = structure.cellAt(f.row, f.lane);
    const vec2 p = pinPosition(row, lane, pin, false, inputs);
    const vec2 q = pinPosition(f.row, f.lane, f.pin, true, outputPinCount(feeder));
    const AM_Colour* colour = connectionColour(feeder, f);
    if (!colour) return;
    const bool directlyAbove = f.lane == lane && f.row == row - 1;
    // A wider detour gets a larger bend. At a module height of 40, a feeder directly above gives
    // 80, one further up in the same lane 200, and one in the next lane 280.
    const float tension =
        directlyAbove ? 2.0f * geo.moduleHeight
                      : geo.moduleHeight * (2.0f * static_cast<float>(std::abs(lane - f.lane)) + 5.0f);
    context.setColour(colour);
    drawCatmullRom(context, p, q, tension);
}

void AM_View_Grid::drawSideConnection(AM_Context& context, const AM_Rect& r, std::int32_t row,
                                      std::int32_t lane, const GridStructure::Source& f)
{
    const vec2 o = cellOrigin(row, lane);
    // The same spot where drawCell puts the side pin: one pin distance right of the centre if the
    // source lane is higher, otherwise left. The two must be changed together, or the line misses
    // its pin.
    const vec2 s{o.x + geo.moduleWidth / 2.0f + (lane < f.lane ? geo.pinDistance : -geo.pinDistance),
                 o.y - geo.pinHeight};
    const Cell feeder = structure.cellAt(f.row, f.lane);
    const vec2 q = pinPosition(f.row, f.lane, f.pin, true, outputPinCount(feeder));
    const AM_Colour* colour = connectionColour(feeder, f);
    if (!colour) return;
    context.setColour(colour);
    drawCatmullRom(context, s, q, 5.0f * r.height);
}

// --- inspector -------------------------------------------------------------------------------

std::int32_t AM_View_Grid::describeProperties(AM_View_Property* records)
{
    // The records continue after those of the base class. The array must have room for 17 more,
    // and the returned total includes both.
    std::int32_t n = AM_FontControl::describeProperties(records);
    const auto number = [&](const char* name, float* field, float listed)
    { records[n++] = floatProperty(name, field, 0.0f, 999.0f, listed, 1.0f); };
    records[n++] = yesNoProperty("Multiselection", &multiselection, false);
    number("ModuleWitdh", &geo.moduleWidth, 0.0f);
    number("ModuleHeight", &geo.moduleHeight, 0.0f);
    // The horizontal pin size is written as "PinHeight", the vertical one as "PinWidth".
    number("PinHeight", &geo.pinWidth, 0.0f);
    number("PinWidth", &geo.pinHeight, 0.0f);
    number("PinDistance", &geo.pinDistance, 0.0f);
    number("DistanceH", &geo.distanceH, 8.0f);
    number("DistanceV", &geo.distanceV, 6.0f);
    number("MarginH", &geo.marginH, 0.0f);
    number("MarginV", &geo.marginV, 0.0f);
    number("TextFontSize", &geo.textFontSize, 0.0f);
    records[n++] = integerProperty("TextAlign", &geo.textAlign, kTextAligns, 0.0f, 2.0f, 1.0f);
    number("NumberWidth", &geo.numberWidth, 0.0f);
    number("NumberFontSize", &geo.numberFontSize, 0.0f);
    records[n++] = yesNoProperty("Is Effect", &geo.isEffect, false);
    records[n++] = floatProperty("Target Frame Size", &geo.targetFrameSize, 0.0f, 10.0f, 1.0f, 0.1f);
    // The range 0 to 4 covers the five named modes and has to grow with the table.
    records[n++] = integerProperty("Grid Mode", &gridMode, kGridModes, 0.0f, 4.0f, 0.0f);
    return n;
}
