/*
 * Shows up to eight integer parameters as one column of on/off cells, one cell for each bit set in
 * a parameter's maximum. A press goes from the point to a cell, from the cell to a port and a bit
 * within it, and sends the parameter with that bit flipped. Drawing goes the other way, packing
 * the port values into one word and reading each cell's state from it. Counting, packing and
 * searching all visit the ports in the same order and skip unconnected ones; they must stay in
 * step, or a press would change a different cell from the one shown.
 */
#include "AM_View/Controls/buttons/AM_View_Radio.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kRadioKinds[] = {kParamKind_Int};
const AM_ViewPortDefinition kRadioPorts[AM_View_Radio::kMaxPorts] = {
    {0, "Radio 1", 1, kRadioKinds}, {1, "Radio 2", 1, kRadioKinds}, {2, "Radio 3", 1, kRadioKinds},
    {3, "Radio 4", 1, kRadioKinds}, {4, "Radio 5", 1, kRadioKinds}, {5, "Radio 6", 1, kRadioKinds},
    {6, "Radio 7", 1, kRadioKinds}, {7, "Radio 8", 1, kRadioKinds}};
const AM_Name32 kRadioColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                   AM_Name32("BackgroundHilite"), AM_Name32("TextHilite")};
const AM_Name32 kRadioGraphics[] = {AM_Name32("RadioBackground"), AM_Name32("RadioForeGround")};
// These values index the colours declared in kRadioColours, so both lists must keep the same
// order.
enum RadioColour : std::int32_t
{
    kRadioBackground,
    kRadioBorder,
    kRadioText,
    kRadioBackgroundHilite,
    kRadioTextHilite,
};

// A maximum below 1, or one that is not a number, gives no bits and so no cells. A fraction is cut
// off.
std::uint32_t maximumBits(float maximum)
{
    return maximum >= 1.0f ? static_cast<std::uint32_t>(std::min(maximum, 4294967295.0f)) : 0u;
}
} // namespace

AM_View_Radio::AM_View_Radio(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, kMaxPorts, kRadioPorts, 0, nullptr, 5, kRadioColours, 2, kRadioGraphics, false);
    setDefaultName(getObjectId());
}

// Counts set bits, not values: a maximum of 7 gives three cells, and 5, binary 101, gives two.
std::int32_t AM_View_Radio::bitCount(float maximum)
{
    std::int32_t n = 0;
    for (std::uint32_t bits = maximumBits(maximum); bits; bits >>= 1)
        n += static_cast<std::int32_t>(bits & 1u);
    return n;
}

// Turns a cell's place inside its port into a mask, counting from the lowest set bit. For a
// maximum of 5, k 0 gives 1, k 1 gives 4 and k 2 gives 0, which means there is no such bit.
std::uint32_t AM_View_Radio::nthSetBit(float maximum, std::int32_t k)
{
    const std::uint32_t bits = maximumBits(maximum);
    for (std::int32_t bit = 0; bit < 32; ++bit)
        if ((bits >> bit) & 1u)
            if (k-- == 0) return 1u << bit;
    return 0;
}

std::int32_t AM_View_Radio::countCells()
{
    std::int32_t n = 0;
    // The parameter number is tested first, so the description is requested only for connected
    // ports.
    for (std::int32_t port = 0; port < kMaxPorts; ++port)
        if (const AM_ParamInfo* p = getPort(port)->parameter >= 0 ? getParamInfo(port) : nullptr)
            n += bitCount(p->maxValue);
    return n;
}

// Places each port's value above the cells of the ports before it. Two ports with maximum 3 and
// values 1 and 2 give 1 + (2 << 2) = 9, which lights cells 0 and 3.
std::uint32_t AM_View_Radio::combinedBits()
{
    std::uint32_t combined = 0;
    std::int32_t shift = 0;
    for (std::int32_t port = 0; port < kMaxPorts; ++port)
    {
        const AM_ParamInfo* p = getPort(port)->parameter >= 0 ? getParamInfo(port) : nullptr;
        if (!p) continue;
        // Negative values become 0 first, because converting them to an unsigned number is
        // undefined.
        const auto v = static_cast<std::uint32_t>(std::max(0.0f, getPort(port)->value));
        // Shifting a 32-bit word by 32 or more is undefined, so ports that start beyond bit 31 add
        // nothing.
        if (shift < 32) combined += v << shift;
        shift += bitCount(p->maxValue);
    }
    return combined;
}

// Subtracts the cells of each port passed until the rest fits: with ports of two and three cells,
// cell 3 gives port 1 and inside 1. The cell must not be negative. On false, port has run to
// kMaxPorts and must not be used.
bool AM_View_Radio::findPort(std::int32_t cell, std::int32_t& port, std::int32_t& inside)
{
    for (port = 0; port < kMaxPorts; ++port)
    {
        const AM_ParamInfo* p = getPort(port)->parameter >= 0 ? getParamInfo(port) : nullptr;
        if (!p) continue;
        const std::int32_t n = bitCount(p->maxValue);
        if (cell < n)
        {
            inside = cell;
            return true;
        }
        cell -= n;
    }
    return false;
}

std::int32_t AM_View_Radio::cellAt(const vec2& point)
{
    const std::int32_t cells = countCells();
    // Stops a bounds without height from leading to a division by zero below.
    if (cells <= 0 || bounds.height <= 0.0f) return -1;
    // The extra half row leaves a strip at the bottom that belongs to no cell. With height 90 and
    // four cells a row is 20, so 50 from the top is cell 2, while 85 gives 4 and is turned into
    // -1.
    const float row = bounds.height / (static_cast<float>(cells) + 0.5f);
    const auto index = static_cast<std::int32_t>((point.y - bounds.y) / row);
    return index >= 0 && index < cells ? index : -1;
}

bool AM_View_Radio::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    std::int32_t port = 0;
    std::int32_t inside = 0;
    const std::int32_t cell = cellAt(point);
    if (cell < 0 || !findPort(cell, port, inside)) return false;
    if (modifiers & AM_Modifier::Secondary)
    {
        // Remembered before the menu opens, as the control has several ports and the click picks
        // one of them.
        lastRightClickPort = port;
        AM_View_Button::showParameterMenu(*this, point);
        return false;
    }
    const AM_ParamInfo* p = getParamInfo(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!p || !vi) return false;
    // The bit is flipped in the value held by the interface, not in the port's copy. With maximum
    // 7 and value 5, cell 1 has mask 2 and sends 7; a second press sends 5 again.
    const auto current = static_cast<std::int32_t>(vi->getParameterValue(getPort(port)->parameter, false));
    const std::uint32_t mask = nthSetBit(p->maxValue, inside);
    // findPort keeps inside below the bit count, so a zero mask is not expected here; if it did
    // occur, the value would be sent unchanged.
    if (!mask) AM_STD::logText("can't flipBitForMaxValue");
    const auto next = static_cast<float>(static_cast<std::uint32_t>(current) ^ mask);
    setAndSendParameterValue(port, &next);
    return false;
}

void AM_View_Radio::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const std::uint32_t bits = combinedBits();
    cellCount = countCells();
    if (AM_Graphic* g = getGraphic(1))
    {
        // The foreground graphic gets the packed word as a fraction of all cells lit: four cells
        // make 15, so 9 gives 0.6. No cells give 0 instead of a division by zero.
        const double full = cellCount > 0 ? std::ldexp(1.0, cellCount) - 1.0 : 0.0;
        g->paint(context, bounds, full > 0.0 ? static_cast<float>(bits / full) : 0.0f, 0.0f, 1.0f, nullptr,
                 nullptr);
    }
    const float cellHeight = cellCount > 0 ? bounds.height / static_cast<float>(cellCount) : 0.0f;
    const auto cellRect = [&](std::int32_t i) {
        return AM_Rect{bounds.x, bounds.y + cellHeight * static_cast<float>(i), bounds.width, cellHeight};
    };
    // The packed word has 32 bits, so any cell from 32 on is drawn as off.
    const auto isSet = [bits](std::int32_t i) { return i < 32 && ((bits >> i) & 1u) != 0; };
    // Cells are filled one by one only when there is a highlight colour to tell them apart;
    // otherwise one fill covers the whole bounds.
    if (getColour(kRadioBackgroundHilite) && cellCount > 0)
    {
        for (std::int32_t i = 0; i < cellCount; ++i)
            if (AM_Colour* c = getColour(isSet(i) ? kRadioBackgroundHilite : kRadioBackground))
            {
                context.setColour(c);
                context.fillRect(cellRect(i));
            }
    }
    else if (AM_Colour* c = getColour(kRadioBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kRadioBorder))
    {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
        // The separators are spaced by one cell less than there are cells.
        for (std::int32_t i = 1; i < cellCount; ++i)
        {
            // With four cells the lines fall at one third, two thirds and the full inner height. A
            // single cell never enters the loop, so the divisor cannot be zero.
            const float y =
                bounds.y + 0.5f +
                (bounds.height - 1.0f) * static_cast<float>(i) / static_cast<float>(cellCount - 1);
            context.drawLine({bounds.x + 0.5f, y}, {bounds.x + bounds.width - 0.5f, y}, 1.0f);
        }
    }
    if (AM_Colour* text = getColour(kRadioText))
    {
        // The editor's default font, not the one the control drawn before left in the context.
        context.setFont(nullptr);
        context.setFontSize(textSize);
        for (std::int32_t i = 0; i < cellCount; ++i)
        {
            AM_Rect r = cellRect(i);
            r.y += textVOffset;
            AM_Colour* hilite = getColour(kRadioTextHilite);
            // A lit cell without a highlight colour uses the ordinary text colour, leaving the
            // word as the difference.
            context.setColour(isSet(i) && hilite ? hilite : text);
            context.drawText(isSet(i) ? "On" : "Off", r, textHAlign, textVAlign);
        }
    }
}
