/*
 * Runs a dial whose ball or meter mark is placed by an angle and a distance from the centre.
 * Values arriving through setParameterValue are kept in members, which drawing and hit testing
 * read; the two meter values are also polled by timerTick. A press on the ball drags both values
 * at once, while a press elsewhere turns only the angle by vertical movement. placeGraphic maps
 * values to pixels and playMouseDrag holds the inverse, so a change to one has to be matched in
 * the other.
 */
#include "AM_View/Controls/values/AM_View_RadiusDial.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kRadiusValueKinds[] = {kParamKind_Float, kParamKind_XYAxis};
const std::int32_t kRadiusMeterKinds[] = {kParamKind_Meter};
const AM_ViewPortDefinition kRadiusPorts[] = {{0, "RadiusDial Angle", 2, kRadiusValueKinds},
                                              {1, "RadiusDial Radius", 2, kRadiusValueKinds},
                                              {2, "RadiusDial AngleMeter", 1, kRadiusMeterKinds},
                                              {3, "RadiusDial RadiusMeter", 1, kRadiusMeterKinds}};
const AM_Name32 kRadiusGraphics[] = {AM_Name32("RadiusDialBackground"), AM_Name32("RadiusDialBall"),
                                     AM_Name32("RadiusDialMeter")};
constexpr float kRadiusPi = 3.14159265358979f;
} // namespace

AM_View_RadiusDial::AM_View_RadiusDial(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The counts 4 and 3 are the lengths of kRadiusPorts and kRadiusGraphics and have to change
    // with them.
    declareResources(0, 4, kRadiusPorts, 0, nullptr, 0, nullptr, 3, kRadiusGraphics, true);
    setDefaultName(getObjectId());
}

bool AM_View_RadiusDial::connectParameterPort(std::int32_t port, const AM_ParamInfo* p)
{
    // A null parameter leaves the range from the last connection in place.
    if (p && port == kPortAngle)
    {
        angleMin = p->minValue;
        angleMax = p->maxValue;
        angleDefault = p->defaultValue;
        const float r = angleMax - angleMin;
        // The tests run from the widest range down, then from the narrowest up, so their order
        // matters: a range of 10 must meet the test for 16 before the one for 75. A range of 360
        // gives 4, 100 gives 1, 10 gives 0.2 and 1 gives 0.04.
        angleDragScale = r > 320.0f   ? 4.0f
                         : r > 190.0f ? 3.0f
                         : r > 130.0f ? 2.0f
                         : r < 8.0f   ? 0.04f
                         : r < 16.0f  ? 0.2f
                         : r < 75.0f  ? 0.4f
                                      : 1.0f;
    }
    if (p && port == kPortRadius)
    {
        radiusMin = p->minValue;
        radiusMax = p->maxValue;
        radiusDefault = p->defaultValue;
    }
    return AM_ViewControl::connectParameterPort(port, p);
}

std::int32_t AM_View_RadiusDial::setParameterValue(std::int32_t port, const void* v)
{
    if (v && port >= 0 && port <= kPortRadiusMeter)
    {
        // The order of this list is the port numbering, so it must follow kRadiusPorts; the range
        // check above keeps the index inside it.
        float* const fields[] = {&angle, &radius, &angleMeter, &radiusMeter};
        *fields[port] = *static_cast<const float*>(v);
    }
    return AM_ViewControl::setParameterValue(port, v);
}

void AM_View_RadiusDial::sendValue(std::int32_t port, float v)
{
    setAndSendParameterValue(port, &v);
}

void AM_View_RadiusDial::timerTick()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    if (const AM_ParamInfo* p = getParamInfo(kPortAngleMeter))
    {
        const float v = vi->getParameterValue(p->ParamID, false);
        // The comparison is with the last stored value, not the last polled one, so a slow drift
        // still gets through once it adds up to more than the threshold.
        if (std::fabs(v - angleMeter) > 0.01f) setParameterValue(kPortAngleMeter, &v);
    }
    if (const AM_ParamInfo* p = getParamInfo(kPortRadiusMeter))
    {
        const float v = vi->getParameterValue(p->ParamID, false);
        if (std::fabs(v - radiusMeter) > 1.0f) setParameterValue(kPortRadiusMeter, &v);
    }
}

AM_Rect AM_View_RadiusDial::placeGraphic(AM_Graphic& g, float a, float d) const
{
    // The graphic keeps its own size, and its travel is half the width left over, so at full
    // radius it just reaches the dial's edge.
    const float gw = g.getWidth(), gh = g.getHeight();
    // An empty angle or radius range leaves the graphic on the top left of its circle
    // and at the centre.
    const float theta = (angleMax != 0.0f ? a / angleMax : 0.0f) * 2.0f * kRadiusPi - kRadiusPi / 4.0f;
    const float m = (bounds.width - gw) / 2.0f * (radiusMax != 0.0f ? d / radiusMax : 0.0f);
    // Angle 0 points to the upper left because of the eighth of a turn subtracted above. On a 100
    // pixel square dial at the origin with a 20 pixel graphic the travel is 40; angle 0 at full
    // radius shifts it by 28.3 both left and up, to about 11.7, 11.7.
    return {bounds.x + (bounds.width - gw) / 2.0f + std::sin(theta) * m,
            bounds.y + (bounds.height - gh) / 2.0f - std::cos(theta) * m, gw, gh};
}

void AM_View_RadiusDial::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Painted before the ball, so the ball stays visible where the two overlap.
    if (AM_Graphic* g = getGraphic(kGraphicMeter))
        g->paint(context, placeGraphic(*g, angleMeter, radiusMeter), 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Graphic* g = getGraphic(kGraphicBall))
        g->paint(context, placeGraphic(*g, angle, radius), 1.0f, 0.0f, 1.0f, nullptr, nullptr);
}

bool AM_View_RadiusDial::hidesPointer()
{
    return viewMan && viewMan->getHideMouseOnDrag(2) != 0;
}

bool AM_View_RadiusDial::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    pressPoint = p;
    if (modifiers & AM_Modifier::Secondary)
    {
        if (!viewMan) return false;
        AM_Menu::Menu menu(viewMan);
        addMidiLearnMenuEntries(menu);
        addAssignMenuItems(menu);
        if (!menu.empty()) viewMan->showMenuAt(p, 0, menu);
        return false;
    }
    AM_Graphic* ball = getGraphic(kGraphicBall);
    // The ball is hit by its whole rectangle, transparent corners included. Without a ball graphic
    // a press can only turn the angle.
    const AM_Rect r = ball ? placeGraphic(*ball, angle, radius) : AM_Rect{};
    if (ball && p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height)
    {
        sendParameterValue(kPortRadius, &radius);
        // The centre is tracked separately from the pointer, so a ball gripped off centre doesn't
        // jump.
        ballCentre = {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
        dragMode = 1;
        return true;
    }
    dragMode = 0;
    // turnAngle measures from this value, so it has to be stored before the first movement.
    startAngle = angle;
    sendParameterValue(kPortAngle, &angle);
    hidesPointer();
    return true;
}

void AM_View_RadiusDial::turnAngle(float t)
{
    // The scale per two pixels from the angle at the press, wrapped rather than held.
    const AM_ValueDrag turn{.startValue = startAngle, .step = angleDragScale};
    turn.endlessBy(t, angleMax, angle, [this](float a) { sendValue(kPortAngle, a); });
}

AM_DragResult AM_View_RadiusDial::playMouseDrag(const vec2& p)
{
    AM_Graphic* ball = getGraphic(kGraphicBall);
    if (dragMode == 1 && ball)
    {
        // The centre moves by the pointer's steps and isn't held at the rim. After the pointer
        // overshoots, the ball leaves the rim only when the pointer has come back by the same
        // distance.
        ballCentre.x += p.x - pressPoint.x;
        ballCentre.y += p.y - pressPoint.y;
        pressPoint = p;
        const float travel = (bounds.width - ball->getWidth()) / 2.0f;
        // A ball as wide as the dial has nowhere to go.
        if (travel <= 0.0f) return AM_DragResult::KeepPointer;
        const float dx = bounds.x + bounds.width / 2.0f - ballCentre.x;
        const float dy = bounds.y + bounds.height / 2.0f - ballCentre.y;
        // Only the radius is limited, so a pointer outside the dial still steers the angle while
        // the ball slides along the rim.
        const float r = std::min(radiusMax, radiusMax * std::sqrt(dx * dx + dy * dy) / travel);
        // Undoes the angle formula of placeGraphic. With angleMax 360, a ball straight above the
        // centre gives 45 and one to the right 135; one to the left gives -45, which is why the
        // result goes through aroundTurn.
        const float a = AM_ValueDrag::aroundTurn(
            (std::atan2(dx, dy) / (2.0f * kRadiusPi) - 0.125f) * -angleMax, angleMax);
        sendValue(kPortAngle, a);
        sendValue(kPortRadius, r);
        return AM_DragResult::KeepPointer;
    }
    // pressPoint isn't advanced in this mode, so the distance is the total since the press,
    // matching startAngle; moving up raises the angle.
    turnAngle(pressPoint.y - p.y);
    return AM_DragResult::HideBackToStart;
}

void AM_View_RadiusDial::playMouseUp(const vec2& p)
{
    // In angle mode with the pointer hidden, the release point is ignored and the angle from the
    // last drag stands.
    if (dragMode == 1 || !hidesPointer()) playMouseDrag(p);
}

void AM_View_RadiusDial::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    // The wheel can turn only the angle, so it is ignored on a dial that has a radius parameter or
    // a ball.
    if (getParamInfo(kPortRadius) || getGraphic(kGraphicBall)) return;
    // The axis with the larger movement decides, with the horizontal one reversed: dx 3 and dy -1
    // give -3. On a tie the vertical axis is used.
    const auto delta = static_cast<float>(std::abs(dx) > std::abs(dy) ? -dx : dy);
    // A wheel step has no press before it, so each one starts from the current angle.
    startAngle = angle;
    turnAngle(delta);
}

void AM_View_RadiusDial::playDoubleClick(const vec2& p, std::uint32_t)
{
    const float r = bounds.width / 2.0f;
    auto within = [&p](float x, float y, float distance) { return std::hypot(p.x - x, p.y - y) <= distance; };
    const float left = bounds.x, top = bounds.y, right = bounds.x + bounds.width,
                bottom = bounds.y + bounds.height;
    const float span = angleMax - angleMin;
    float a = 0.0f, d = radiusMax;
    // Each corner has a circle of half the dial's width and the centre one of a quarter; where
    // they overlap, the earlier test wins. With an angle range of 0 to 360 the corners give 0, 90,
    // 180 and 270 clockwise from the top left, at full radius, and the centre gives the minimum of
    // both values.
    if (within(left, top, r))
        a = angleMin;
    else if (within(left + r, top + bounds.height / 2.0f, r / 2.0f))
    {
        a = angleMin;
        d = radiusMin;
    }
    else if (within(right, top, r))
        a = angleMin + 0.25f * span;
    else if (within(right, bottom, r))
        a = angleMin + 0.5f * span;
    else if (within(left, bottom, r))
        a = angleMin + 0.75f * span;
    else
        return;
    if (!viewMan) return;
    // The undo entries are added before the values are sent and committed after, one for each
    // connected port; a double click outside the circles has already returned and leaves none.
    for (std::int32_t port : {kPortAngle, kPortRadius})
        if (getParamInfo(port))
            viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter",
                                                                  static_cast<std::uint32_t>(port), this));
    sendValue(kPortAngle, a);
    sendValue(kPortRadius, d);
    viewMan->commitUndo();
}
