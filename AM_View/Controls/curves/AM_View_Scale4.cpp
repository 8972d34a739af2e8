/*
 * Draws and edits a curve of four breakpoints kept in a 16-byte block, with the points packed as
 * 7-bit entries of 32-bit words. scaleMode picks the key words or the velocity words, and drawing,
 * hit tests and dragging follow that choice. A press stores the grabbed point's own position, and
 * drag steps move it by the pointer's travel. The result is turned back into an input and output
 * pair, put in order of input, packed and passed to sendBlock. Blocks from outside arrive in
 * setParameterValue, which writes to the same storage.
 */
#include "AM_View/Controls/curves/AM_View_Scale4.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
const std::int32_t kScaleKinds[] = {0x304};
const std::int32_t kMeterKinds[] = {kParamKind_Meter};
const AM_ViewPortDefinition kScalePorts[] = {{0, "Scale", 1, kScaleKinds}, {1, "Meter", 1, kMeterKinds}};
const AM_Name32 kScaleColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Dot"),
                                   AM_Name32("Line"),       AM_Name32("Text"),   AM_Name32("SelectDot"),
                                   AM_Name32("Meter"),      AM_Name32("Fill")};
const AM_Name32 kScaleGraphics[] = {AM_Name32("Background")};
const AM_Name32 kScaleDotShapes[] = {AM_Name32("square"), AM_Name32("circle"), AM_Name32()};
constexpr std::int32_t kSecondaryCommand = 1;
// Indexes into kScaleColours for getColour. kFill is set to 7 because Text, SelectDot and Meter
// take places 4 to 6; a name inserted in the list shifts the numbers after it.
enum ScaleColour : std::int32_t
{
    kBackground,
    kBorder,
    kDot,
    kLine,
    kFill = 7
};
} // namespace

Scale4Model::Breakpoint Scale4Model::breakpointAt(const vec2& at, const AM_Rect& plot, bool keys)
{
    const float across = AM_ValueDrag::Track{plot.x, plot.width}.share(at.x);
    const float down = AM_ValueDrag::Track{plot.y, plot.height}.share(at.y);
    // The middle of the plot gives velocity 63, or key 21 + 44 = 65, and output 127 - 63 = 64, as
    // the casts drop the fraction. Multiplying by -88 and subtracting comes to the same as adding
    // 88 times the share.
    return {.input = keys ? 21 - static_cast<std::int32_t>(across * -88.0f)
                          : static_cast<std::int32_t>(across * 127.0f),
            .output = 127 - static_cast<std::int32_t>(down * 127.0f)};
}

void Scale4Model::keyName(char* out, std::size_t size, std::int32_t key)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The double remainder keeps the index within 0 to 11 for a negative key too: -1 % 12 is -1 in
    // C++, and (-1 + 12) % 12 is 11. Key 60 gives note 0 and octave 60 / 12 - 3 = 2.
    std::snprintf(out, size, "%s%d", names[((key % 12) + 12) % 12], key / 12 - 3);
}

AM_View_Scale4::AM_View_Scale4(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    // The counts have to match the arrays: two ports, eight colours, one graphic.
    declareResources(0, 2, kScalePorts, 0, nullptr, 8, kScaleColours, 1, kScaleGraphics, false);
}

AM_View_Scale4::~AM_View_Scale4() = default;

std::int32_t AM_View_Scale4::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    records[0] = makePropertyRecord(P::kFloat, "line width", &lineWidth, 1, 10, 1, 0.1f);
    records[1] = makePropertyRecord(P::kFloat, "dot size", &dotSize, 3, 10, 5, 0.1f);
    records[2] = makePropertyRecord(P::kInteger, "dot shape", &dotShape, 0, 1, 0, 1);
    records[2].nameList = kScaleDotShapes;
    return 3;
}

std::int32_t AM_View_Scale4::setParameterValue(std::int32_t port, const void* value)
{
    if (port == kPortScale)
    {
        const AM_ParamInfo* info = getParamInfo(port);
        // When the control's own block comes back there is nothing to copy, and std::memcpy must
        // not be given overlapping ranges.
        if (value != &block && info && value)
        {
            // The copy never takes more than the scale block, whatever the parameter claims.
            const auto size = static_cast<std::size_t>(std::max(0.0f, info->maxValue));
            // A negative maxValue has been raised to 0 before the cast, as a negative float has no
            // valid conversion to size_t. A parameter of 8 bytes would replace the key words and
            // leave the velocity words as they were.
            std::memcpy(&block, value, std::min(size, sizeof block));
            invalidate();
        }
        return AM_ViewControl::setParameterValue(port, value);
    }
    if (port == kPortMeter) return AM_ViewControl::setParameterValue(port, value);
    return 0;
}

void AM_View_Scale4::sendBlock()
{
    setAndSendParameterValue(kPortScale, &block);
    showPointInfo(dragInput, dragOutput);
    invalidate();
}

// The text follows scaleMode: input 64 with output 100 reads "Vel64 -> 100" for velocities and "E2
// -> 100" for keys.
void AM_View_Scale4::showPointInfo(std::int32_t input, std::int32_t output)
{
    const AM_ParamInfo* info = getParamInfo(kPortScale);
    if (!info || !viewMan) return;
    AM_InfoLine* line = viewMan->getInfoLine(0);
    if (!line) return;
    line->owner = this;
    line->module = info->ownerIndex;
    char text[32];
    if (scaleMode)
    {
        line->setNameText("Velocity Scale");
        std::snprintf(text, sizeof text, "Vel%d -> %d", input, output);
    }
    else
    {
        line->setNameText("Key Scale");
        char key[16];
        Scale4Model::keyName(key, sizeof key, input);
        std::snprintf(text, sizeof text, "%s -> %d", key, output);
    }
    line->setValueText(text);
    viewMan->setInfoLineState(0, 1);
}

vec2 AM_View_Scale4::velocityPointPosition(std::uint32_t in, std::uint32_t out, std::int32_t i) const
{
    const AM_Rect p = plotRect();
    return {p.x + static_cast<float>(Scale4Model::entry(in, i)) / 127.0f * p.width,
            p.y + (1.0f - static_cast<float>(Scale4Model::entry(out, i)) / 127.0f) * p.height};
}

vec2 AM_View_Scale4::keyPointPosition(std::uint32_t in, std::uint32_t out, std::int32_t i) const
{
    const AM_Rect p = plotRect();
    // Keys are placed by key - 20 on a scale of 90, so key 65 gives 45 and sits in the middle.
    // Keys up to 20 are held at the left edge, keys from 110 at the right.
    const auto key = static_cast<float>(std::clamp(Scale4Model::entry(in, i) - 20, 0, 90));
    return {p.x + key / 90.0f * p.width,
            p.y + (1.0f - static_cast<float>(Scale4Model::entry(out, i)) / 127.0f) * p.height};
}

vec2 AM_View_Scale4::pointPosition(std::int32_t i) const
{
    return scaleMode ? velocityPointPosition(block.velocityInputs, block.velocityOutputs, i)
                     : keyPointPosition(block.keyInputs, block.keyOutputs, i);
}

// Compares squared distances, so the 49 at the end is a radius of 7 pixels. The start value just
// has to lie above 49. Of two points equally near, the strict comparison keeps the lower index; -1
// means that none is near enough.
std::int32_t AM_View_Scale4::nearestPoint(const vec2& point) const
{
    std::int32_t best = -1;
    float bestDistance = 1000.0f;
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const vec2 p = pointPosition(i);
        const float d = (p.x - point.x) * (p.x - point.x) + (p.y - point.y) * (p.y - point.y);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return bestDistance <= 49.0f ? best : -1;
}

bool AM_View_Scale4::playMouseDown(const vec2& point, std::uint32_t)
{
    lastPointer = point;
    // Cleared first, so that a press that misses leaves no old point for playMouseDrag to move.
    dragPoint = -1;
    const std::int32_t k = nearestPoint(point);
    if (k < 0) return false;
    dragPoint = k;
    // Starting from the point's position instead of the pointer's keeps the point from jumping
    // when it is grabbed a few pixels off its centre.
    dragPosition = pointPosition(k);
    dragInput = Scale4Model::entry(inputs(), k);
    dragOutput = Scale4Model::entry(outputs(), k);
    sendBlock();
    return true;
}

AM_DragResult AM_View_Scale4::playMouseDrag(const vec2& point)
{
    if (dragPoint < 0) return AM_DragResult::KeepPointer;
    const float moved = point.x - lastPointer.x;
    // This position is not held to the plot, just the value made from it. A pointer that ran 30
    // pixels past the edge has to come back 30 pixels before the point moves again.
    dragPosition.x += point.x - lastPointer.x;
    dragPosition.y += point.y - lastPointer.y;
    lastPointer = point;
    const AM_Rect p = plotRect();
    if (p.width <= 0 || p.height <= 0) return AM_DragResult::KeepPointer;
    const auto [input, output] = Scale4Model::breakpointAt(dragPosition, p, !scaleMode);
    std::int32_t in[4], out[4];
    for (std::int32_t i = 0; i < 4; ++i)
    {
        in[i] = Scale4Model::entry(inputs(), i);
        out[i] = Scale4Model::entry(outputs(), i);
    }
    std::int32_t k = dragPoint;
    in[k] = input;
    out[k] = output;
    // Keeps the inputs in ascending order by passing neighbours. With inputs 48, 64, 80 and 96 and
    // point 0 dragged to 70, the 64 moves to place 0, the dragged point lands in place 1 and the
    // loop stops at 80. Outputs are swapped along with the inputs so that the pairs stay together.
    // A neighbour with an equal input is not passed.
    if (moved > 0)
        while (k < 3 && in[k + 1] < input)
        {
            std::swap(in[k], in[k + 1]);
            std::swap(out[k], out[k + 1]);
            ++k;
        }
    else if (moved < 0)
        while (k > 0 && in[k - 1] > input)
        {
            std::swap(in[k], in[k - 1]);
            std::swap(out[k], out[k - 1]);
            --k;
        }
    // The next drag step has to follow the point to its new place.
    dragPoint = k;
    std::uint32_t wi = 0, wo = 0;
    for (std::int32_t i = 0; i < 4; ++i)
    {
        wi = Scale4Model::withEntry(wi, i, in[i]);
        wo = Scale4Model::withEntry(wo, i, out[i]);
    }
    inputs() = wi;
    outputs() = wo;
    dragInput = input;
    dragOutput = output;
    sendBlock();
    return AM_DragResult::KeepPointer;
}

void AM_View_Scale4::playMouseUp(const vec2& point)
{
    playMouseDrag(point);
}

bool AM_View_Scale4::mouseEnter(const vec2& point, const vec2&)
{
    mouseMoved(point, point);
    return true;
}

void AM_View_Scale4::mouseMoved(const vec2& point, const vec2&)
{
    const std::int32_t k = nearestPoint(point);
    if (k == hoverPoint) return;
    if (k >= 0) showPointInfo(Scale4Model::entry(inputs(), k), Scale4Model::entry(outputs(), k));
    invalidate();
    hoverPoint = k;
}

void AM_View_Scale4::mouseExited(const vec2&, const vec2&)
{
    if (hoverPoint == -1) return;
    hoverPoint = -1;
    invalidate();
}

bool AM_View_Scale4::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    // With topLevel false the entries join a menu that the caller has begun and will run.
    if (topLevel) AM_PopupEntries::beginNamedMenu(*viewMan, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(*viewMan);
    viewMan->addPopupItem(0, AM_PopupEntries::command(5, kSecondaryCommand), "secondary", nullptr,
                          AM_PopupEntries::checkFlags(scaleMode == 1), nullptr);
    return topLevel ? viewMan->runMenu(0) : true;
}

bool AM_View_Scale4::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    if (kind == kEditMenuKind && entry.id == AM_PopupEntries::command(5, kSecondaryCommand))
    {
        // The block holds both scales, so switching changes what is shown and edited but sends
        // nothing.
        scaleMode = scaleMode ? 0 : 1;
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_Scale4::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    // Written for velocity mode alone: setProperty reacts to "YES", and without the line scaleMode
    // keeps its initial 0.
    if (scaleMode && file)
        std::fprintf(file, "\nPROPERTY control='%s' name='scaleVal' id='0' value='YES'", getName());
}

void AM_View_Scale4::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_ViewControl::setProperty(name, id, value);
    if (name && value && std::strcmp(name, "scaleVal") == 0 && std::strcmp(value, "YES") == 0) scaleMode = 1;
}

void AM_View_Scale4::draw(AM_Context& context)
{
    if (AM_Colour* c = getColour(kBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kBorder))
    {
        context.setColour(c);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const AM_Rect p = plotRect();
    const float right = p.x + p.width, bottom = p.y + p.height;
    vec2 pts[4];
    for (std::int32_t i = 0; i < 4; ++i)
        pts[i] = pointPosition(i);
    if (AM_Colour* c = getColour(kFill))
    {
        // The curve runs on flat from the left edge to the first point and from the last point to
        // the right edge, then closes along the bottom.
        const vec2 poly[] = {{p.x, pts[0].y},   pts[0],          pts[1],       pts[2], pts[3],
                             {right, pts[3].y}, {right, bottom}, {p.x, bottom}};
        context.setColour(c);
        context.fillPoints(poly, 8, nullptr);
    }
    if (AM_Colour* c = getColour(kLine))
    {
        const vec2 line[] = {{p.x, pts[0].y}, pts[0], pts[1], pts[2], pts[3], {right, pts[3].y}};
        context.setColour(c);
        for (std::int32_t i = 0; i < 5; ++i)
            context.drawLine(line[i], line[i + 1], lineWidth);
    }
    if (AM_Colour* c = getColour(kDot))
    {
        context.setColour(c);
        const float h = dotSize / 2;
        for (std::int32_t i = 0; i < 4; ++i)
        {
            const vec2 q = pts[i];
            if (q.x + h < bounds.x || q.x - h > bounds.x + bounds.width || q.y + h < bounds.y ||
                q.y - h > bounds.y + bounds.height)
                continue;
            // At a dot size of 5, hovering takes the circle's radius from 2.5 to 3.75 and the
            // square's side from 5 to 7.5, so both grow alike.
            if (dotShape == 1)
                context.fillCircle(q, i == hoverPoint ? h + 1.25f : h);
            else
            {
                const float s = i == hoverPoint ? dotSize * 1.5f : dotSize;
                context.fillRect({q.x - s / 2, q.y - s / 2, s, s});
            }
        }
    }
}
