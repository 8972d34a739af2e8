/*
 * Drives up to eight parameters from one pad, four along X and four along Y, and draws one of
 * several displays over it. A press records the starting value of each connected port; each drag
 * step then derives new values from that record and sends them through setPort, which clamps them.
 * The wheel and the double click write through setPort as well. The scan display also needs a lane
 * number, which scanChannel finds through a grid that it caches and timerTick keeps watching. Menu
 * commands change the display mode, the text converters and the port assignments.
 */
#include "AM_View/Controls/values/AM_View_MetaXY.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_ValueToString.h"

namespace
{
const std::int32_t kMetaKinds[] = {1, 2};
// Ports 0 to 3 belong to X and 4 to 7 to Y, so the Y partner of port i is i + kPairs. The loops
// below and isX depend on this layout.
const AM_ViewPortDefinition kMetaPorts[] = {
    {0, "MetaX Value1", 2, kMetaKinds}, {1, "MetaX Value2", 2, kMetaKinds},
    {2, "MetaX Value3", 2, kMetaKinds}, {3, "MetaX Value4", 2, kMetaKinds},
    {4, "MetaY Value1", 2, kMetaKinds}, {5, "MetaY Value2", 2, kMetaKinds},
    {6, "MetaY Value3", 2, kMetaKinds}, {7, "MetaY Value4", 2, kMetaKinds}};
const AM_Name32 kMetaColours[] = {AM_Name32("DisplayInfoColour"),
                                  AM_Name32("Scan 1"),
                                  AM_Name32("Scan 2"),
                                  AM_Name32("Scan 3"),
                                  AM_Name32("Scan 4"),
                                  AM_Name32("Frame"),
                                  AM_Name32("Nupsie")};
const AM_Name32 kMetaGraphics[] = {AM_Name32("MetaXYBackground"),   AM_Name32("MetaXYActiveState"),
                                   AM_Name32("MetaXYGrabFeedback"), AM_Name32("MetaXYIndicator1"),
                                   AM_Name32("MetaXYIndicator2"),   AM_Name32("MetaXYIndicator3"),
                                   AM_Name32("MetaXYIndicator4")};
// Positions in kMetaColours. The four scan colours occupy 1 to 4 and are reached as kScan1 plus an
// offset, hence the jump to 5 for kFrame.
enum Colour
{
    kInfoColour,
    kScan1,
    kFrame = 5,
    kNupsie
};
// Positions in kMetaGraphics. The four indicators are consecutive from kIndicator1, and drawGrab
// adds 0 to 3 to it.
enum Graphic
{
    kBackground,
    kActive,
    kGrabHandle,
    kIndicator1
};
const AM_Name32 kDisplayModeNames[] = {AM_Name32("None"), AM_Name32("Pan & Width"),
                                       AM_Name32("Grab Feedback"), AM_Name32("Scan Mix"), AM_Name32()};
// X1, Y1, X2, Y2 …: the order presses and double clicks visit the ports in.
constexpr std::int32_t kPairOrder[] = {0, 4, 1, 5, 2, 6, 3, 7};

bool isX(std::int32_t port)
{
    return port < AM_View_MetaXY::kPairs;
}

// Value change per pixel for a parameter range r; the two axes part above 130.
float dragScaleFor(float r, bool y)
{
    // The rows run from the widest range down and the first one exceeded wins, so their order
    // matters. A range of 6000 gives 100 for X but 20 for Y, as it exceeds 5000 in one table and
    // only 1500 in the other. A range of 127 exceeds no row and ends at 1.
    struct Step
    {
        float over, scale;
    };
    static constexpr Step kX[] = {{10000, 200}, {5000, 100}, {2500, 50}, {500, 10}, {190, 4}, {130, 2}};
    static constexpr Step kY[] = {{10000, 200}, {6400, 100}, {1500, 20}, {640, 10}, {190, 4}, {130, 2}};
    for (const Step& s : y ? kY : kX)
        if (r > s.over) return s.scale;
    if (r < 8) return 0.04f;
    if (r < 16) return 0.2f;
    if (r < 75) return 0.4f;
    return 1.0f;
}

// A range of no width reads as its start.
float fraction(float v, float lo, float hi)
{
    return hi != lo ? (v - lo) / (hi - lo) : 0.0f;
}

// An axis' drag from the press: its scale per two pixels (and per wheel notch), a hundredth
// of it (at least 0.01) finely.
AM_ValueDrag axisDrag(AM_ValueDrag::Orientation orientation, float scale, const vec2& press, bool fine)
{
    AM_ValueDrag drag{
        .orientation = orientation, .step = scale, .fineFactor = AM_ValueDrag::fineFactorFor(scale)};
    // The drag starts at value 0 because it measures only a change; the callers add that to each
    // port's own starting value.
    drag.begin(press, 0.0f, fine);
    return drag;
}
} // namespace

// Until a parameter is connected, each port has a range of -100 to 100, so setPort always has
// limits to clamp to.
AM_View_MetaXY::AM_View_MetaXY(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, kPorts, kMetaPorts, 0, nullptr, 7, kMetaColours, 7, kMetaGraphics, false);
    std::fill(std::begin(portMin), std::end(portMin), -100.0f);
    std::fill(std::begin(portMax), std::end(portMax), 100.0f);
    setDefaultName(getObjectId());
    setTakesMouseWheel(true);
}

AM_View_MetaXY::~AM_View_MetaXY() = default;

std::int32_t AM_View_MetaXY::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                            void* data)
{
    // A grid deleted in edit mode must not be read again; compared as objects, since the
    // notice comes while the grid is being torn down.
    if (message == kMsg_ControlDeleted && sender && sender == static_cast<AM_Object*>(cachedGrid))
        cachedGrid = nullptr;
    // The asking pad's own query and the answers to it stop there: passed on, a selected
    // pad would answer itself again and again. Other pads answer as any control does.
    if (message == kMsg_QuerySelected && argument == kAssignQuery && this == assigningPad)
    {
        // The sender offers the parameter of its port 0. A sender that is no view control, is this
        // pad itself or has no such parameter is passed over.
        auto* other = dynamic_cast<AM_ViewControl*>(sender);
        const AM_ParamInfo* p = other && other != this && assignMode != 0 ? other->getParamInfo(0) : nullptr;
        if (!p) return 0;
        const std::int32_t first = assignMode == 1 ? 0 : kPairs;
        // Each answer takes the first free port of the chosen axis, so the ports fill in the order
        // in which the answers arrive. Once all four are taken, further answers are dropped.
        for (std::int32_t port = first; port < first + kPairs; ++port)
            if (!connected(port))
            {
                connectParameterPort(port, p);
                invalidate();
                break;
            }
        return 0;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Keeps the parameter's range for clamping and drawing. The drag scale is held per axis and not
// per port, so the parameter connected last sets the speed of all four ports on its axis. A null
// parameter leaves range and scale unchanged.
bool AM_View_MetaXY::connectParameterPort(std::int32_t port, const AM_ParamInfo* p)
{
    if (p && port >= 0 && port < kPorts)
    {
        portValue[port] = 0.0f;
        portMin[port] = p->minValue;
        portMax[port] = p->maxValue;
        const float r = p->maxValue - p->minValue;
        (isX(port) ? dragScaleX : dragScaleY) = dragScaleFor(r, !isX(port));
    }
    return AM_ViewControl::connectParameterPort(port, p);
}

// Reads a port's value through its parameter curve. Drags and wheel steps are added to this
// result, and the double click sends its defaults through the same curve before calling setPort.
float AM_View_MetaXY::engineValue(std::int32_t port)
{
    return applyParameterCurve(port, 1, getValue(port));
}

float AM_View_MetaXY::setPort(std::int32_t port, float value)
{
    // A parameter may have its minimum above its maximum, and std::clamp requires ordered limits,
    // hence the min and max. The clamped value is returned so that the drag text shows what was
    // really sent.
    const float v =
        std::clamp(value, std::min(portMin[port], portMax[port]), std::max(portMin[port], portMax[port]));
    setAndSendParameterValue(port, &v);
    return v;
}

// Begins a drag and freezes what it depends on: the press point, the starting values and the fine
// flag. The scan display refuses the press, so the pad can't be dragged in that mode.
bool AM_View_MetaXY::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (displayMode == kDisplayScan) return false;
    if (displayMode == kDisplayGrab)
    {
        AM_Graphic* handle = getGraphic(kGrabHandle);
        const float half = (handle ? handle->getWidth() : 60.0f) * 0.5f;
        const float cx = bounds.x + bounds.width * 0.5f, cy = bounds.y + bounds.height * 0.5f;
        // Only a press on the round handle starts a drag, with a radius of 30 when there is no
        // graphic. A press elsewhere is still accepted, but dragging stays false and later
        // movement has no effect.
        if (std::hypot(point.x - cx, point.y - cy) > half) return true;
    }
    dragging = true;
    pressPos = mousePos = point;
    // Every later step counts from these values and not from the previous step, so rounding
    // doesn't add up, and a port held at its limit comes back when the pointer returns.
    for (std::int32_t port : kPairOrder)
        if (connected(port)) portValue[port] = engineValue(port);
    if (displayMode == kDisplayNone) alternateInvert = (modifiers & AM_Modifier::Alt) != 0;
    fineDrag = (modifiers & AM_Modifier::Shift) != 0;
    invalidate();
    return true;
}

// Applies the whole distance from the press to every connected port. A port that started at 20,
// with a change of 10 and a sensitivity of 0.5, is set to 25, however many steps led there.
void AM_View_MetaXY::dragStep(const vec2& point)
{
    mousePos = point;
    const AM_ValueDrag across =
        axisDrag(AM_ValueDrag::Orientation::Horizontal, dragScaleX, pressPos, fineDrag);
    const AM_ValueDrag up = axisDrag(AM_ValueDrag::Orientation::Vertical, dragScaleY, pressPos, fineDrag);
    const float dx = across.distance(point), dy = up.distance(point);
    for (std::int32_t i = 0; i < kPairs; ++i)
    {
        // With the Alt flag set, the second and fourth pairs move against the first and third.
        const float sign = alternateInvert && (i & 1) ? -1.0f : 1.0f;
        const std::int32_t px = i, py = i + kPairs;
        if (connected(px))
            showDragInfo(px, setPort(px, portValue[px] + across.change(sign * dx) * controlSensitivityX));
        if (connected(py))
            showDragInfo(py, setPort(py, portValue[py] + up.change(sign * dy) * controlSensitivityY));
    }
    invalidate();
}

// Shows the dragged value in the view manager's info line, with the name and module of the port's
// own parameter. All ports of a step share that one line, so a later port replaces the text of an
// earlier one.
void AM_View_MetaXY::showDragInfo(std::int32_t port, float value)
{
    // The axis' first port chooses the text; while it has no converter nothing shows.
    const AM_ParameterPort* first = getPort(isX(port) ? 0 : kPairs);
    const AM_ParamInfo* p = getParamInfo(port);
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!first || !first->converter || !p || !line) return;
    line->owner = this;
    line->parameter = p;
    line->module = p->ownerIndex;
    line->setNameText(p->longName);
    line->setValueText(converterValueText(*first->converter, *p, value, false).c_str());
    viewMan->showInfoLine(0);
}

AM_DragResult AM_View_MetaXY::playMouseDrag(const vec2& point)
{
    if (displayMode == kDisplayGrab && !dragging) return AM_DragResult::KeepPointer;
    if (dragging) dragStep(point);
    return AM_DragResult::KeepPointer;
}

void AM_View_MetaXY::playMouseUp(const vec2& point)
{
    if (!dragging) return;
    // The release point may differ from that of the last drag step, so it is applied before the
    // drag ends.
    dragStep(point);
    dragging = false;
    invalidate();
}

// Moves only the Y ports, by one notch of the Y scale for each unit of dy. No press comes before
// it, so it starts from the present values. With a step of 1 and dy of -2 a port falls by 2, or
// rises by 2 in the second and fourth pair while Alt is held.
void AM_View_MetaXY::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t modifiers, const vec2&, bool)
{
    const float step =
        axisDrag(AM_ValueDrag::Orientation::Vertical, dragScaleY, {}, (modifiers & AM_Modifier::Shift) != 0)
            .notch();
    for (std::int32_t i = 0; i < kPairs; ++i)
    {
        const std::int32_t port = i + kPairs;
        if (!connected(port)) continue;
        const float sign = (modifiers & AM_Modifier::Alt) && (i & 1) ? -1.0f : 1.0f;
        setPort(port, engineValue(port) + sign * static_cast<float>(dy) * step);
    }
    invalidate();
}

void AM_View_MetaXY::playDoubleClick(const vec2&, std::uint32_t)
{
    auto toDefault = [this](std::int32_t port)
    {
        // The undo record has to be made before setPort overwrites the value.
        recordParameterUndo(port);
        setPort(port, applyParameterCurve(port, 1, getParamInfo(port)->defaultValue));
    };
    if (displayMode == kDisplayNone || displayMode == kDisplayGrab)
    {
        for (std::int32_t port : kPairOrder)
            if (connected(port)) toDefault(port);
    }
    else
    {
        // In the remaining modes Y switches between its two ends. If one Y port has reached its
        // maximum, all go to their minimum, otherwise all go to their maximum. This pass ends
        // before anything is written, so that the decision rests on the values before the click.
        bool anyAtMax = false;
        for (std::int32_t port = kPairs; port < kPorts; ++port)
            if (connected(port))
            {
                recordParameterUndo(port);
                anyAtMax = anyAtMax || getValue(port) >= getParamInfo(port)->maxValue;
            }
        for (std::int32_t i = 0; i < kPairs; ++i)
        {
            if (connected(i)) toDefault(i);
            const std::int32_t y = i + kPairs;
            if (!connected(y)) continue;
            const AM_ParamInfo* p = getParamInfo(y);
            setPort(y, applyParameterCurve(y, 1, anyAtMax ? p->minValue : p->maxValue));
        }
    }
    // A single commit follows the records of all ports changed by this double click.
    if (viewMan) viewMan->commitUndo();
    invalidate();
}

void AM_View_MetaXY::timerTick()
{
    if (displayMode == kDisplayGrab && !dragging && grabGlow < 1.0f)
    {
        // The handle returns over several ticks after a drag has left grabGlow at 0: the first
        // tick gives 0.58, the next 0.66, and the seventh reaches 1, after which no more redraws
        // are asked for.
        grabGlow = std::min(1.0f, std::max(grabGlow, 0.5f) + 0.08f);
        invalidate();
    }
    else if (displayMode == kDisplayScan)
    {
        const std::int32_t channel = scanChannel();
        // The lane can change without any call to this pad, so it is looked up on each tick, with
        // a redraw only when the answer differs.
        if (channel != shownChannel)
        {
            shownChannel = channel;
            invalidate();
        }
    }
}

// Returns the zero-based lane of the module that owns X port 1's parameter, or -1 if none is
// known. A manual channel counts from 1 and overrides the search, so a setting of 3 returns 2.
std::int32_t AM_View_MetaXY::scanChannel()
{
    if (manualChannel > 0) return manualChannel - 1;
    const AM_ParamInfo* p = getParamInfo(0);
    if (!p || !viewMan) return -1;
    AM_ViewControl* root = viewMan->getSkinRoot();
    if (cachedGrid)
    {
        // The cached grid is asked first, which avoids collecting controls on every tick. If it no
        // longer holds the module it is forgotten and all grids are searched again.
        const std::int32_t lane = cachedGrid->laneOfModule(p->ownerIndex);
        if (lane >= 0) return lane;
        cachedGrid = nullptr;
    }
    std::vector<AM_ViewControl*> grids;
    if (root) root->collectControlsOfType(AM_View_Grid::typeRecord.typeName, grids);
    for (AM_ViewControl* c : grids)
    {
        auto* grid = static_cast<AM_View_Grid*>(c);
        const std::int32_t lane = grid->laneOfModule(p->ownerIndex);
        AM_STD::logPrintf("Grid %s channel %d", grid->getName(), lane);
        if (lane >= 0)
        {
            cachedGrid = grid;
            return lane;
        }
    }
    return -1;
}

// Gives the two edges of the stereo band as fractions of the display width. A pan of 0.5 and a
// width of 0.4 give a band from 0.1 to 0.9 on the scale of -1 to 1, so a = 0.55 and b = 0.95.
void AM_View_MetaXY::panWidthFractions(float& a, float& b)
{
    float pan = 0.0f, width = 0.0f;
    auto norm = [this](std::int32_t port, bool isPan)
    {
        const float v = engineValue(port), lo = portMin[port], hi = portMax[port];
        // A range that starts at zero or above is read as a fraction from 0 to 1. A range that
        // starts below zero keeps the sign of the value, so a pan of -50 within -100 to 100 gives
        // -0.5.
        if (lo >= 0.0f) return fraction(v, lo, hi);
        if (hi == lo) return 0.0f;
        return isPan ? v / ((hi - lo) * 0.5f) : v / (hi - lo) * 0.5f;
    };
    for (std::int32_t i = 0; i < kPairs; ++i)
    {
        // The loop overwrites the earlier results, so the highest connected port of each axis
        // decides.
        if (connected(i)) pan = norm(i, true);
        if (connected(i + kPairs)) width = norm(i + kPairs, false);
    }
    // The width is limited to the room left beside the pan position, so the band stays centred on
    // it and is not cut off on one side.
    const float w = std::min(width, 1.0f - std::fabs(pan));
    const float left = std::max(-1.0f, pan - w), right = std::min(1.0f, pan + w);
    a = left * 0.5f + 0.5f;
    b = right * 0.5f + 0.5f;
}

void AM_View_MetaXY::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    if (AM_Graphic* g = getGraphic(kBackground)) g->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (dragging)
        if (AM_Graphic* g = getGraphic(kActive)) g->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (displayMode == kDisplayPanWidth) drawPanWidth(context);
    if (displayMode == kDisplayGrab) drawGrab(context);
    if (displayMode == kDisplayScan) drawScan(context);
}

void AM_View_MetaXY::drawPanWidth(AM_Context& context)
{
    float fa = 0, fb = 0;
    panWidthFractions(fa, fb);
    const AM_Rect& r = bounds;
    const float L = displayLineWidth, S = displayPaddingSides, H = displayPaddingHigh;
    auto lineX = [&](float f)
    {
        const float x = r.x + S + (r.width - 2 * S) * f;
        // Keeps the full thickness of the line inside the padding. The inner max matters when the
        // padding is wider than the pad: the upper limit would fall below the lower one, which
        // std::clamp does not allow.
        return std::clamp(x, r.x + S + L / 2, std::max(r.x + S + L / 2, r.x + r.width - S - L / 2));
    };
    AM_Colour* colour = getColour(kInfoColour);
    if (colour) context.setColour(colour);
    const float xa = lineX(fa), xb = lineX(fb), top = r.y + H, bottom = r.y + r.height - H;
    context.drawLine({xa, top}, {xa, bottom}, L);
    // Edges no further apart than one line width would overlap, so a single line stands for the
    // whole band.
    if (std::fabs(xb - xa) <= L) return;
    context.drawLine({xb, top}, {xb, bottom}, L);
    if (colour)
    {
        if (colour->isGradient() && colour->getNumChildren() >= 2)
            context.setColourBlend(colour, fb - fa, 1.0f);
        else
            context.setColourAlpha(colour, 0.4f);
    }
    // The left edge is the smaller of the two because a negative width makes fb smaller than fa.
    context.fillRect({std::min(xa, xb), top, std::fabs(xb - xa), bottom - top});
}

void AM_View_MetaXY::drawGrab(AM_Context& context)
{
    const AM_Rect& r = bounds;
    if (AM_Graphic* handle = getGraphic(kGrabHandle))
    {
        const float s = handle->getWidth();
        if (!dragging)
        {
            if (grabGlow > 0.0f)
                handle->paint(context, {r.x + (r.width - s) / 2, r.y + (r.height - s) / 2, s, s}, 1.0f, 0.0f,
                              grabGlow, nullptr, nullptr);
        }
        else
        {
            // The handle follows the pointer and fades with the distance from the press: half
            // opaque at 25 pixels and gone from 50 on.
            const float d = std::hypot(mousePos.x - pressPos.x, mousePos.y - pressPos.y);
            handle->paint(context, {mousePos.x - s / 2, mousePos.y - s / 2, s, s}, 0.0f, 0.0f,
                          1.0f - std::min(d, 50.0f) / 50.0f, nullptr, nullptr);
            // Drawing resets the glow so that timerTick fades the handle in from the start once
            // the drag is over.
            grabGlow = 0.0f;
        }
    }
    // Finds the axis value furthest from the middle of its range, with its sign, scaled to -1 to
    // 1. An axis with no connected port gives 0.
    auto strongest = [this](std::int32_t from)
    {
        float best = 0.0f;
        for (std::int32_t port = from; port < from + kPairs; ++port)
            if (connected(port))
            {
                const float v = 2.0f * (fraction(engineValue(port), portMin[port], portMax[port]) - 0.5f);
                if (std::fabs(v) > std::fabs(best)) best = v;
            }
        return best;
    };
    const float X = strongest(0), Y = strongest(kPairs);
    const float hw = r.width / 2, hh = r.height / 2;
    // One indicator for each quarter, in the order top left, top right, bottom left, bottom right.
    // X = 1 with Y = 0 lights both right quarters fully, while X = 0.5 with Y = 0.5 lights only
    // the top right one, as a result of zero or less is not painted.
    const struct
    {
        float opacity;
        AM_Rect quarter;
    } indicators[] = {{std::min(1.0f, Y - X), {r.x, r.y, hw, hh}},
                      {std::min(1.0f, Y + X), {r.x + hw, r.y, hw, hh}},
                      {std::min(1.0f, -X - Y), {r.x, r.y + hh, hw, hh}},
                      {std::min(1.0f, X - Y), {r.x + hw, r.y + hh, hw, hh}}};
    for (std::int32_t i = 0; i < 4; ++i)
        if (AM_Graphic* g = getGraphic(kIndicator1 + i))
            if (indicators[i].opacity > 0.0f)
                g->paint(context, indicators[i].quarter, 0.0f, 0.0f, indicators[i].opacity, nullptr, nullptr);
}

// Draws a fan from a row of small squares on one side to a single square on the other. The range
// of X port 1 sets the number of squares, its value the fan's centre, and Y port 1 the fan's width
// in steps. A range below 2 draws nothing.
void AM_View_MetaXY::drawScan(AM_Context& context)
{
    const AM_ParamInfo* px = getParamInfo(0);
    if (!px) return;
    const float N = px->maxValue - px->minValue;
    if (N < 2.0f) return;
    const AM_Rect& r = bounds;
    const float p = getValue(0);
    const float q = connected(kPairs) ? getValue(kPairs) : 1.0f;
    const float step = r.width / N, h = nupsieHeight;
    const std::int32_t channel = scanChannel();
    context.pushClip();
    context.intersectClip(r);
    if (AM_Colour* frame = getColour(kFrame))
    {
        context.setColour(frame);
        context.strokeRect({r.x + 0.5f, r.y + h + 0.5f, r.width - 1, r.height - 2 * h - 1}, 1.0f);
    }
    if (AM_Colour* nupsie = getColour(kNupsie))
    {
        context.setColour(nupsie);
        const float strip = inverseFan ? r.y + r.height - h : r.y;
        const float other = inverseFan ? r.y : r.y + r.height - h;
        const std::int32_t count = static_cast<std::int32_t>(N);
        for (std::int32_t k = 0; k < count; ++k)
            context.fillRect({r.x + step / 2 - h / 2 + k * step, strip, h, h});
        // The single square marks the lane found by scanChannel, or the middle when the lane is
        // unknown. On a pad at x = 0 with a step of 40, a height of 8 and channel 2, it starts at
        // 20 - 4 + 80 = 96.
        const float single = channel < 0 || centeredSingleNupsie ? r.x + r.width / 2 - h / 2
                                                                 : r.x + step / 2 - h / 2 + channel * step;
        context.fillRect({single, other, h, h});
    }
    // With a step of 40, p = 1 centres the fan at 60 and q = 2 makes it 80 wide. The fan is at
    // least 2 pixels wide, so it stays visible at q = 0.
    const float c = step * p + step / 2, m = std::max(2.0f, step * q);
    // The narrow end lies opposite the fan's own centre unless fanToSingleNupsie ties it to the
    // single square. With an unknown lane and no centring it stays at c.
    float apex = c;
    if (fanToSingleNupsie)
    {
        if (centeredSingleNupsie)
            apex = N / 2 * step;
        else if (channel >= 0)
            apex = channel * step + step / 2;
    }
    AM_Colour* first = getColour(kScan1);
    if (!first) context.setColourRGBA32(0xFFFF00FFu);
    float top = r.y + h, bottom = r.y + r.height - h;
    if (inverseFan) std::swap(top, bottom);
    const std::int32_t count = static_cast<std::int32_t>(N);
    // The fan is drawn three times, one pad width apart, so whatever leaves on one side comes back
    // on the other; the clip set above hides the rest.
    for (float shift : {-r.width, 0.0f, r.width})
        for (std::int32_t j = count; j >= 1; --j)
        {
            AM_Colour* colour = getColour(kScan1 + std::min(j, 4) - 1);
            if (!colour) colour = first;
            if (colour) context.setColour(colour);
            // The layers go from wide to narrow so that the inner ones remain visible on top. With
            // a step of 40 and m = 80, j = 4, 3 and 2 all have a half width of 40, and j = 1 has
            // 20.
            const float e = std::min(j * step, m) / 2;
            std::vector<vec2> quad{{r.x + shift + c - e, top},
                                   {r.x + shift + c + e, top},
                                   {r.x + shift + apex + 1, bottom},
                                   {r.x + shift + apex - 1, bottom}};
            context.fillPath(quad);
        }
    context.popClip();
}

// Takes the display settings by name and passes any other name to the base class. The text is read
// as a number, so a missing value counts as 0, and displayMode is limited to the four modes.
void AM_View_MetaXY::setProperty(const char* name, std::int32_t id, const char* value)
{
    const std::string key = name ? name : "";
    const float v = value ? static_cast<float>(std::atof(value)) : 0.0f;
    if (key == "displayMode")
        displayMode = std::clamp(static_cast<std::int32_t>(v), 0, 3);
    else if (key == "displayLineWidth")
        displayLineWidth = v;
    else if (key == "displayPaddingSides")
        displayPaddingSides = v;
    else if (key == "displayPaddingHigh")
        displayPaddingHigh = v;
    else if (key == "controlSensitivityX")
        controlSensitivityX = v;
    else if (key == "controlSensitivityY")
        controlSensitivityY = v;
    else
        AM_ViewControl::setProperty(name, id, value);
    invalidate();
}

void AM_View_MetaXY::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (displayMode == kDisplayNone) return;
    const char* n = getName();
    std::fprintf(file, "\nPROPERTY control='%s' name='displayMode' id='0' value='%d'", n, displayMode);
    // These keys must match the names that setProperty compares, or a written value would not be
    // recognised when it is read back.
    const struct
    {
        const char* key;
        float value;
    } rows[] = {{"displayLineWidth", displayLineWidth},
                {"displayPaddingHigh", displayPaddingHigh},
                {"displayPaddingSides", displayPaddingSides},
                {"controlSensitivityX", controlSensitivityX},
                {"controlSensitivityY", controlSensitivityY}};
    for (const auto& row : rows)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", n, row.key,
                     static_cast<double>(row.value));
}

// Fills the caller's array and returns the number written, so the array needs room for eleven
// records. Each record is given the address of the member it describes.
std::int32_t AM_View_MetaXY::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(P::kInteger, "displayMode", &displayMode, 0, 4, 0, 1);
    // This refers to the record just written, so it has to stay directly after the displayMode
    // entry.
    records[n - 1].nameList = kDisplayModeNames;
    records[n++] = makePropertyRecord(P::kFloat, "displayLineWidth", &displayLineWidth, 0.1f, 5, 1.5f, 0.01f);
    records[n++] = makePropertyRecord(P::kFloat, "displayPaddingSides", &displayPaddingSides, 0, 50, 0, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "displayPaddingHigh", &displayPaddingHigh, 0, 50, 0, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "sensitivityX", &controlSensitivityX, 0.1f, 10, 1, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "sensitivityY", &controlSensitivityY, 0.1f, 10, 1, 0.1f);
    records[n++] = makePropertyRecord(P::kFloat, "nupsiheight", &nupsieHeight, 0, 16, 8, 0.1f);
    records[n++] = makePropertyRecord(P::kYesNo, "inverseFan", &inverseFan, 0, 1, 0, 1);
    records[n++] = makePropertyRecord(P::kYesNo, "centeredSingleNupsie", &centeredSingleNupsie, 0, 1, 0, 1);
    records[n++] = makePropertyRecord(P::kYesNo, "fanToSingleNupsie", &fanToSingleNupsie, 0, 1, 0, 1);
    records[n++] = makePropertyRecord(P::kInteger, "manualChannel", &manualChannel, 0, 4, 0, 1);
    return n;
}

bool AM_View_MetaXY::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // Only the top-level call opens the menu and runs it at the end. A nested call just adds its
    // entries, and for the same reason the base class is called with false.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(vm);
    AM_PopupEntries::addSeparator(vm);
    const std::int32_t modes = vm.addSubMenu(0, "Display Mode", nullptr, false);
    const char* const names[] = {"no display", "pan width", "grab feedback", "scan mix"};
    for (std::int32_t m = 0; m < 4; ++m)
        vm.addPopupItem(modes, AM_PopupEntries::command(kCmdDisplayMode, kFirstDisplayModeEntry + m),
                        names[m], nullptr, AM_PopupEntries::checkFlags(displayMode == m), nullptr);
    vm.addPopupItem(0, AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, kEntrySelectionX),
                    "Selection 2 X", nullptr, 0, nullptr);
    vm.addPopupItem(0, AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, kEntrySelectionY),
                    "Selection 2 Y", nullptr, 0, nullptr);
    // The converter of each axis' first port names the values a drag shows.
    for (const std::int32_t axis : {0, 1})
    {
        AM_PopupEntries::addSeparator(vm);
        const AM_ParameterPort* first = getPort(axis == 0 ? 0 : kPairs);
        const AM_ValueToString::Converter* current = first ? first->converter : nullptr;
        const std::int32_t entry = axis == 0 ? kEntryValueToStringX : kEntryValueToStringY;
        const std::int32_t sub =
            vm.addSubMenu(0, axis == 0 ? "Value To String X" : "Value To String Y", nullptr, true);
        // All converter entries of an axis share this command word; what tells them apart in
        // executeMenuCommand is the converter pointer carried as payload.
        const std::int32_t word = AM_PopupEntries::command(kCmdDisplayMode, entry);
        vm.addPopupItem(sub, word, "None", nullptr, AM_MenuEntry::kOwnedText, nullptr);
        if (!vm.getRegistrar()) continue;
        for (const AM_ValueToString::Converter* c : vm.getRegistrar()->listConverters())
            vm.addPopupItem(sub, word, c->name().c_str(), nullptr,
                            AM_MenuEntry::kOwnedText | AM_PopupEntries::checkFlags(c == current),
                            const_cast<AM_ValueToString::Converter*>(c));
    }
    if (topLevel) return vm.runMenu(0);
    return true;
}

// Refills one axis from the selected controls. The four ports are released first, because
// receiveMessage gives each answer the first port that is not connected.
void AM_View_MetaXY::assignFromSelection(std::int32_t axis)
{
    AM_STD::logPrintf(axis == 0 ? "assign X from selection\n" : "assign Y from selection\n");
    const std::int32_t first = axis == 0 ? 0 : kPairs;
    for (std::int32_t port = first; port < first + kPairs; ++port)
        connectParameterPort(port, nullptr);
    // The mode, 1 for X and 2 for Y, and the asking pad must be set before the query goes out, as
    // receiveMessage checks both. They are cleared straight after it, so answers are accepted only
    // while notifyAllControls runs.
    assignMode = axis + 1;
    assigningPad = this;
    notifyAllControls(kMsg_QuerySelected, kAssignQuery, nullptr);
    assigningPad = nullptr;
    assignMode = 0;
}

bool AM_View_MetaXY::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    // The low 16 bits hold the command and the high 16 bits the item. The unsigned type keeps the
    // shift from copying a sign bit into the item number.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto command = static_cast<std::int32_t>(word & 0xFFFFu);
    const auto item = static_cast<std::int32_t>(word >> 16);
    if (kind == kEditMenuKind && entryNumber != 0 && command == kCmdDisplayMode &&
        item >= kFirstDisplayModeEntry && item < kFirstDisplayModeEntry + 4)
    {
        // The entries are numbered in mode order, so the third one, kFirstDisplayModeEntry + 2,
        // selects mode 2.
        displayMode = item - kFirstDisplayModeEntry;
        invalidate();
        return true;
    }
    if (kind == kEditMenuKind && entryNumber != 0 && command == AM_EditMenuCmd_ControlSpecific &&
        (item == kEntrySelectionX || item == kEntrySelectionY))
    {
        assignFromSelection(item == kEntrySelectionX ? 0 : 1);
        return true;
    }
    if (kind == kEditMenuKind && entryNumber != 0 && command == kCmdDisplayMode &&
        (item == kEntryValueToStringX || item == kEntryValueToStringY))
    {
        // "None" carries no converter and changes nothing.
        if (entry.payload)
            if (AM_ParameterPort* first = getPort(item == kEntryValueToStringX ? 0 : kPairs))
            {
                first->converter = static_cast<const AM_ValueToString::Converter*>(entry.payload);
                invalidate();
            }
        return true;
    }
    // The context menu's learn entries act on X port 1's parameter.
    if (AM_View_ModClient::runValueLearnCommand(*this, kind, entryNumber, entry)) return true;
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}
