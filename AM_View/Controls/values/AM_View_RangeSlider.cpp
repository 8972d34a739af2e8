/*
 * Drives and draws a slider with two handles and a bar between them, which together set the lower
 * and upper end of a range. Mouse drags and the plus and minus keys go through moveHandles, which
 * counts from startMin and startMax. Client calls, wheel, double clicks, auto-slide and the polled
 * meters go through setMinMax, which checks the whole range at once. Both write the Min and Max
 * ports where connected and keep valueMin and valueMax, from which handles and bar are placed. The
 * range is also mirrored as zoom and scroll, with sendingZoomScroll stopping the echo of those
 * sends. Connected clients hear of changes through tellClients and lend their limits to the
 * slider.
 */
#include "AM_View/Controls/values/AM_View_RangeSlider.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kRangeFloatKinds[] = {kParamKind_Float};
const std::int32_t kRangeMeterKinds[] = {kParamKind_Meter};
// The first four ports carry floats and are written by this control. The last two are meters that
// timerTick polls.
const AM_ViewPortDefinition kRangePorts[] = {
    {0, "Min Value", 1, kRangeFloatKinds}, {1, "Max Value", 1, kRangeFloatKinds},
    {2, "Zoom", 1, kRangeFloatKinds},      {3, "Scroll", 1, kRangeFloatKinds},
    {4, "Fixed Max", 1, kRangeMeterKinds}, {5, "Fixed Bar", 1, kRangeMeterKinds}};
const AM_Name32 kRangeColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                                   AM_Name32("Bar"), AM_Name32("Shade")};
const AM_Name32 kRangeGraphics[] = {AM_Name32("SliderBackground"), AM_Name32("SliderMin"),
                                    AM_Name32("SliderMax"), AM_Name32("FixedMax")};

vec2 rangeCentre(const AM_Rect& r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// All four edges count as inside, so a point exactly on the border of a handle or the bar is a
// hit.
bool rangeInside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Takes two opposite corners in either order: (10, 2) and (4, 8) give x 4, y 2, width 6, height 6.
AM_Rect rangeFromPoints(vec2 a, vec2 b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}
} // namespace

// Takes the client out of its slider's slots so that no dead pointer stays there. Passing false
// stops after the release, which touches just the slider field and calls no method of the
// half-destroyed client.
iRangeSliderClient::~iRangeSliderClient()
{
    if (slider) slider->disconnectClient(this, false);
}

AM_View_RangeSlider::AM_View_RangeSlider(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    // The counts 6, 5 and 4 are the lengths of the port, colour and graphic tables above. A new
    // table entry needs its count raised here too.
    declareResources(0, 6, kRangePorts, 0, nullptr, 5, kRangeColours, 4, kRangeGraphics, true);
    setDefaultName(getObjectId());
}

// Clears the back pointer of the clients still connected, since their destructors would otherwise
// call into a deleted slider.
AM_View_RangeSlider::~AM_View_RangeSlider()
{
    for (std::size_t i = 0; i < kMaxClients; ++i)
        if (clients[i]) releaseSlot(i);
}

// Slot i must be filled; both callers check that first. The client's back pointer is cleared just
// when it points here, so a client that belongs to another slider keeps its link.
void AM_View_RangeSlider::releaseSlot(std::size_t i)
{
    AM_STD::logPrintf("disConnect!");
    if (clients[i]->slider == this)
    {
        AM_STD::logPrintf("RangeSlider %X -> NULL",
                          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
        clients[i]->slider = nullptr;
    }
    clients[i] = nullptr;
    clientControls[i] = nullptr;
}

// The sender is matched against clientControls, which holds each client as an AM_Object. An
// iRangeSliderClient pointer to the same object can have another address, so the two kinds must
// not be compared directly. The client itself is not touched; if its destructor later calls
// disconnectClient, no slot matches and nothing happens.
std::int32_t AM_View_RangeSlider::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                 std::int32_t argument, void* data)
{
    // A client control deleted in edit mode must not stay behind as a dangling slot.
    if (message == kMsg_ControlDeleted && sender)
        for (std::size_t i = 0; i < kMaxClients; ++i)
            if (clients[i] && clientControls[i] == sender)
            {
                AM_STD::logPrintf("disConnect!");
                clients[i] = nullptr;
                clientControls[i] = nullptr;
            }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// A port can exist without a parameter; a negative parameter index marks that state. Code that
// reads a parameter value or sends one asks here first.
bool AM_View_RangeSlider::portConnected(std::int32_t port) const
{
    const AM_ParameterPort* p = const_cast<AM_View_RangeSlider*>(this)->getPort(port);
    return p && p->parameter >= 0;
}

// A connected port gives the parameter's present value, which can differ from the local valueMin
// that the drawing uses. Without a port or an interface the local value is the range.
float AM_View_RangeSlider::currentMin()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi && portConnected(kPortMin)) return vi->getParameterValue(getPort(kPortMin)->parameter, false);
    return valueMin;
}

float AM_View_RangeSlider::currentMax()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi && portConnected(kPortMax)) return vi->getParameterValue(getPort(kPortMax)->parameter, false);
    return valueMax;
}

// Does nothing for an unconnected port, so callers also set valueMin or valueMax themselves. That
// keeps the slider working without any parameter.
void AM_View_RangeSlider::sendPort(std::int32_t port, float value)
{
    if (portConnected(port)) setAndSendParameterValue(port, &value);
}

// Each of the two range ports brings the limits of its own handle: the Min parameter sets lowerMin
// to upperMin, the Max parameter lowerMax to upperMax. The starting value comes from the interface
// if it can be asked, else from the parameter's default. A null parameter leaves limits and values
// as they were.
bool AM_View_RangeSlider::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    const bool result = AM_ViewControl::connectParameterPort(port, parameter);
    if (!parameter || (port != kPortMin && port != kPortMax)) return result;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParameterPort* p = getPort(port);
    const float engine =
        vi && p && p->parameter >= 0 ? vi->getParameterValue(p->parameter, false) : parameter->defaultValue;
    if (port == kPortMin)
    {
        lowerMin = parameter->minValue;
        upperMin = parameter->maxValue;
        valueMin = engine;
    }
    else
    {
        lowerMax = parameter->minValue;
        upperMax = parameter->maxValue;
        valueMax = engine;
    }
    return result;
}

// Values arrive as a pointer to one float, and null ends after the base call. Min and Max are
// stored directly, while zoom and scroll are turned back into a range by applyZoomScroll.
std::int32_t AM_View_RangeSlider::setParameterValue(std::int32_t port, const void* value)
{
    const std::int32_t result = AM_ViewControl::setParameterValue(port, value);
    if (!value) return result;
    const float v = *static_cast<const float*>(value);
    const AM_ParamInfo* info = getParamInfo(port);
    switch (port)
    {
    case kPortMin:
        valueMin = v;
        invalidate();
        break;
    case kPortMax:
        valueMax = v;
        invalidate();
        break;
    case kPortZoom:
        // A zero maximum would make the zoom infinite: such a port is left alone.
        if (!sendingZoomScroll && info && portConnected(kPortZoom) && info->maxValue != 0.0f)
        {
            // One unit of zoom is a twentieth of the parameter's maximum: with a maximum of 100, a
            // value of 5 gives zoom 1, which halves the visible range. sendZoomScroll uses the
            // same factor the other way, so the two must change together.
            zoom = v / (info->maxValue * 0.05f);
            applyZoomScroll();
        }
        break;
    case kPortScroll:
        if (!sendingZoomScroll && info && portConnected(kPortScroll) && info->maxValue != info->minValue)
        {
            // Scroll is normalised to 0..1 over the parameter's range; the test above keeps an
            // empty range from dividing by zero.
            scroll = (v - info->minValue) / (info->maxValue - info->minValue);
            applyZoomScroll();
        }
        break;
    default:
        break;
    }
    return result;
}

// The range's share of the span is 2 to the power of minus zoom, and scroll places it within what
// is left. Zoom 1 and scroll 0.5 give a = 0.5 and b = 0.25, so a span of 100 shows 25 to 75.
void AM_View_RangeSlider::applyZoomScroll()
{
    const double a = std::pow(2.0, -static_cast<double>(zoom));
    const double b = static_cast<double>(scroll) * (1.0 - a);
    valueMin = static_cast<float>(span() * b);
    valueMax = static_cast<float>(span() * (b + a));
    invalidate();
}

// The inverse of applyZoomScroll, needing both ports. It is called after the range has changed, so
// the zoom and scroll parameters follow the handles.
void AM_View_RangeSlider::sendZoomScroll()
{
    if (!portConnected(kPortZoom) || !portConnected(kPortScroll)) return;
    const float s = span();
    if (s <= 0.01f) return; // an empty range has no zoom
    // Squeezes the range by a hair and adds 0.01 to its width, so that a width of zero still has a
    // finite logarithm. For a span of 100 and a range of 25 to 75, b is 24.9975 and w is 50.005,
    // giving a zoom of about 1 and a position of 0.5.
    const double k = (s - 0.01) / s;
    const double b = valueMin * k;
    const double w = valueMax * k + 0.01 - b;
    if (w <= 0.0) return;
    const AM_ParamInfo* zoomInfo = getParamInfo(kPortZoom);
    const AM_ParamInfo* scrollInfo = getParamInfo(kPortScroll);
    // At full width there is no room left to scroll in, so the position is 0 instead of a division
    // by zero.
    const double position = std::fabs(w - s) < 1e-9 || s - w <= 0.0 ? 0.0 : b / (s - w);
    const float zoomValue = static_cast<float>(std::log2(s / w) * zoomInfo->maxValue * 0.05);
    const float scrollValue =
        static_cast<float>(position * (scrollInfo->maxValue - scrollInfo->minValue) + scrollInfo->minValue);
    // While this is set, setParameterValue ignores incoming zoom and scroll. Otherwise the first
    // send could rebuild the range from the new zoom and the old scroll.
    sendingZoomScroll = true;
    setAndSendParameterValue(kPortZoom, &zoomValue);
    setAndSendParameterValue(kPortScroll, &scrollValue);
    sendingZoomScroll = false;
}

// The null test matters because free slots hold null, so a search for a null client would find
// one.
bool AM_View_RangeSlider::hasClient(const iRangeSliderClient* client) const
{
    return client && std::find(clients.begin(), clients.end(), client) != clients.end();
}

// Leaves room for the client's smallest span at both ends. With a maximum of 200 and a minimum
// span of 10, the lower handle runs from 0 to 190 and the upper one from 10 to 200.
void AM_View_RangeSlider::takeLimitsFrom(iRangeSliderClient* client)
{
    minimumSpanOfClient = client->getMinimumSpan();
    lowerMin = 0.0f;
    upperMin = client->getRangeMaximum() - minimumSpanOfClient;
    upperMax = client->getRangeMaximum();
    lowerMax = minimumSpanOfClient;
}

// Leaves out the client that caused the change, so it is not called back with its own values. Null
// tells all connected clients.
void AM_View_RangeSlider::tellClients(const void* except)
{
    for (iRangeSliderClient* c : clients)
        if (c && c != except) c->setRange(valueMin, valueMax);
}

// Sets both ends together. The source may be a connected client, which then has its limits read
// again and is not told of the result. It is compared by address, so a client must pass its
// iRangeSliderClient pointer and not that of another base.
void AM_View_RangeSlider::setMinMax(float newMin, float newMax, const void* source)
{
    // A rightHandleFixed of -1 means no fixed end. Any other value replaces the upper end, and the
    // lower end is held at or below it.
    if (rightHandleFixed != -1.0f)
    {
        newMax = rightHandleFixed;
        if (newMin > rightHandleFixed)
        {
            AM_STD::logPrintf("inMinValue > rightHandleFixed %.7f %.7f", newMin, rightHandleFixed);
            newMin = rightHandleFixed;
        }
    }
    for (iRangeSliderClient* c : clients)
        if (c && static_cast<const void*>(c) == source) takeLimitsFrom(c);
    // With both ports connected, the parameters' own limits decide. A range that breaks either one
    // is dropped whole: nothing is sent, stored or told. The negated test also drops NaN, for
    // which both comparisons are false.
    if (portConnected(kPortMin) && portConnected(kPortMax))
    {
        const AM_ParamInfo* lower = getParamInfo(kPortMin);
        const AM_ParamInfo* upper = getParamInfo(kPortMax);
        if (!(newMin >= lower->minValue && newMax <= upper->maxValue))
        {
            AM_STD::logPrintf("AM_View_RangeSlider::SetMinMax not in Range...");
            return;
        }
        sendPort(kPortMin, newMin);
        sendPort(kPortMax, newMax);
        valueMin = newMin;
        valueMax = newMax;
        tellClients(source);
        invalidate();
        return;
    }
    // Without both ports, a range that sticks out is shifted back with its width kept. With limits
    // 0 and 100, 90 to 110 becomes 80 to 100.
    const float width = newMax - newMin;
    if (newMin < lowerMin)
    {
        newMin = lowerMin;
        newMax = lowerMin + width;
    }
    if (newMax > upperMax)
    {
        newMax = upperMax;
        newMin = upperMax - width;
    }
    // Catches a range wider than the limits, which no shift can fit. With limits 0 and 100, -10 to
    // 110 first becomes 0 to 120, then -20 to 100, and is dropped here.
    if (newMin < 0.0f || newMax > upperMax)
    {
        AM_STD::logPrintf(
            "AM_View_RangeSlider::SetMinMax not in Range... !(paramInfoUpper && paramInfoLower)");
        return;
    }
    valueMin = newMin;
    valueMax = newMax;
    tellClients(source);
    invalidate();
}

// Releases the client's slot and, if thenConnect is set, gives it a free one. Releasing first
// means that connecting a client twice does not fill two slots.
void AM_View_RangeSlider::disconnectClient(iRangeSliderClient* client, bool thenConnect)
{
    if (!client) return;
    for (std::size_t i = 0; i < kMaxClients; ++i)
        if (clients[i] == client) releaseSlot(i);
    if (!thenConnect) return;
    const auto slot = std::find(clients.begin(), clients.end(), nullptr);
    if (slot == clients.end()) return; // a ninth client is ignored
    AM_STD::logPrintf("inConnect! %X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
    // A client has a single back pointer, so it leaves its former slider before joining this one.
    // Otherwise both sliders would hold it while its destructor told just one.
    if (client->slider && client->slider != this)
    {
        AM_STD::logPrintf("disconnecting");
        client->slider->disconnectClient(client, false);
    }
    AM_STD::logPrintf("RangeSlider %X",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(client->slider)));
    *slot = client;
    // Null for a client that is no AM_Object. Such a slot matches no deletion message and relies
    // on the client's destructor to be cleared.
    clientControls[static_cast<std::size_t>(slot - clients.begin())] = dynamic_cast<AM_Object*>(client);
    client->slider = this;
    // The limits must come first, because the new upper end is the client's maximum. Connecting
    // therefore resets the slider to the full range.
    takeLimitsFrom(client);
    valueMin = 0.0f;
    valueMax = upperMax;
    invalidate();
}

// The first source that applies wins: a fixed bar width, then the client's span, then the offset
// between the two handles' limits. Limits of 0 to 90 and 10 to 100 are offset by 10 at both ends,
// so the gap is 10. Otherwise the handles may meet.
float AM_View_RangeSlider::minimumSpan() const
{
    if (fixedBarWidth >= 0.0f) return fixedBarWidth;
    if (minimumSpanOfClient > 0.0f) return minimumSpanOfClient;
    if (lowerMax - lowerMin == upperMax - upperMin) return lowerMax - lowerMin;
    return 0.0f;
}

// Delta counts from startMin and startMax, not from the present values, so callers set those first
// and a drag passes its whole travel since the press. The handle leading in the direction of
// travel moves first, and the other is then placed by it.
void AM_View_RangeSlider::moveHandles(float delta, std::int32_t mode)
{
    if (mode == kDragNothing) return;
    const float gap = minimumSpan();
    if (delta < 0.0f)
    {
        float newLower = startMin;
        if (mode == kDragBar || mode == kDragLower)
        {
            newLower = startMin + delta;
            if (newLower < lowerMin)
            {
                // Cutting delta as well as the handle keeps the bar's width at the end of the
                // track. Starting from 5 to 25 with a lower limit of 0, a delta of -10 becomes -5
                // and gives 0 to 20.
                delta = lowerMin - startMin;
                newLower = lowerMin;
            }
            sendPort(kPortMin, newLower);
            valueMin = newLower;
            // Moving down takes the lower handle away from the upper one, so there is no gap to
            // check.
            if (mode == kDragLower) return;
        }
        // Here the upper handle either follows the bar or is dragged down alone. It stops at the
        // minimum span above the lower handle, and at its own lowest value.
        float newUpper = std::max(startMax + delta, newLower + gap);
        newUpper = std::max(newUpper, lowerMax);
        sendPort(kPortMax, newUpper);
        valueMax = newUpper;
        return;
    }
    float newUpper = startMax;
    if (mode == kDragBar || mode == kDragUpper)
    {
        newUpper = startMax + delta;
        if (newUpper > upperMax)
        {
            delta = upperMax - startMax;
            newUpper = upperMax;
        }
        sendPort(kPortMax, newUpper);
        valueMax = newUpper;
        if (mode == kDragUpper) return;
    }
    // The mirror case. A lower handle dragged up from 20 by 55, with the upper one at 60 and a gap
    // of 10, stops at 50 and does not push the other.
    float newLower = std::min(startMin + delta, newUpper - gap);
    newLower = std::min(newLower, upperMin);
    sendPort(kPortMin, newLower);
    valueMin = newLower;
}

// --- geometry --------------------------------------------------------------------------------

AM_Rect AM_View_RangeSlider::trackRect() const
{
    AM_Rect r = bounds;
    if (vertical)
    {
        r.y += triangleHeight;
        r.height -= 2 * triangleHeight;
    }
    else
    {
        r.x += triangleHeight;
        r.width -= 2 * triangleHeight;
    }
    return r;
}

float AM_View_RangeSlider::trackLength() const
{
    const AM_Rect t = trackRect();
    return vertical ? t.height : t.width;
}

// The inner edge, facing the bar, marks the value. On a horizontal track from x 6 to 106, a value
// of 25 in a span of 100 puts the handle at 25 to 31. Vertical values grow upwards, hence 1 - f. A
// span of zero places the handle at the start.
AM_Rect AM_View_RangeSlider::lowerHandleRect() const
{
    const AM_Rect t = trackRect();
    const float s = span();
    const float f = s != 0.0f ? valueMin / s : 0.0f;
    if (vertical) return {t.x, t.y + (1 - f) * t.height, t.width, triangleHeight};
    return {t.x + f * t.width - triangleHeight, t.y, triangleHeight, t.height};
}

AM_Rect AM_View_RangeSlider::upperHandleRect() const
{
    const AM_Rect t = trackRect();
    const float s = span();
    const float f = s != 0.0f ? valueMax / s : 0.0f;
    if (vertical) return {t.x, t.y + (1 - f) * t.height - triangleHeight, t.width, triangleHeight};
    return {t.x + f * t.width, t.y, triangleHeight, t.height};
}

// Lies between the inner edges of the handles, so its length shows the range itself. Its size
// stays positive even if the lower value is above the upper.
AM_Rect AM_View_RangeSlider::barRect() const
{
    const AM_Rect lo = lowerHandleRect();
    const AM_Rect up = upperHandleRect();
    // The lower handle's top-right corner to the upper handle's bottom-left one, either way.
    return rangeFromPoints({lo.x + lo.width, lo.y}, {up.x, up.y + up.height});
}

// --- mouse -----------------------------------------------------------------------------------

bool AM_View_RangeSlider::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    // With both the width and the right end fixed by meters there is nothing left to drag, so the
    // press is refused.
    if (fixedBarWidth > 0.0f && rightHandleFixed > 0.0f) return false;
    autoSliding = false;
    autoSlideSpeed = 0.0f;
    const float c = vertical ? point.y : point.x;
    const AM_Rect lo = lowerHandleRect();
    const AM_Rect up = upperHandleRect();
    const vec2 loCentre = rangeCentre(lo), upCentre = rangeCentre(up);
    const float e = vertical ? loCentre.y : loCentre.x;
    const float d = vertical ? upCentre.y : upCentre.x;
    // A press that hits no handle or bar leaves the zoom element selected, which is then what the
    // plus and minus keys change.
    selectedElement = 2;
    setFocusedPort(kPortZoom);
    dragMode = kDragNothing;
    // Later calls override earlier ones, so the order of the tests below is their priority.
    // grabOffset runs from the pointer to the element's centre and lets getPointerReturnPoint find
    // the grabbed spot again.
    const auto select = [&](std::int32_t element, std::int32_t port, std::int32_t mode, const vec2& centre)
    {
        if (selectedElement != element) invalidate();
        selectedElement = element;
        dragMode = mode;
        grabOffset = {centre.x - point.x, centre.y - point.y};
        if (getPort(port)) setFocusedPort(port);
    };
    // A tie takes the lower handle.
    const bool upper = std::fabs(c - e) > std::fabs(c - d);
    AM_Rect hit = upper ? up : lo;
    const float apart = std::hypot(upCentre.x - loCentre.x, upCentre.y - loCentre.y);
    // Handles far enough apart get 10 more pixels on each side. For handles of 6 by 20 that starts
    // above 39 pixels between centres; closer ones keep their plain rectangles, so the larger
    // areas do not swallow the short bar between them.
    if (apart > 1.5f * (lo.width + lo.height))
    {
        hit.x -= 10;
        hit.y -= 10;
        hit.width += 20;
        hit.height += 20;
    }
    const float distance = std::fabs(c - (upper ? d : e));
    // The glue distance counts along the track alone, so a press near a handle's position takes it
    // even when the pointer is off to the side.
    if (distance < glueDistance || rangeInside(hit, point))
        select(upper ? 1 : 0, upper ? kPortMax : kPortMin, upper ? kDragUpper : kDragLower,
               upper ? upCentre : loCentre);
    const AM_Rect bar = barRect();
    if (dragMiddle)
    {
        AM_Rect area = bar;
        if (dragMode != kDragNothing)
        {
            // If a handle was hit too, it keeps a strip at each end of the bar: 10 pixels for a
            // bar of 40 or more, a quarter of the length for a shorter one. The middle goes to the
            // bar.
            const float cut = std::min(40.0f, vertical ? bar.height : bar.width) / 4;
            if (vertical)
            {
                area.y += cut;
                area.height -= 2 * cut;
            }
            else
            {
                area.x += cut;
                area.width -= 2 * cut;
            }
        }
        if (rangeInside(area, point)) select(3, kPortScroll, kDragBar, rangeCentre(bar));
    }
    // A press on the free track pages by one range width, towards the pressed side. On a vertical
    // slider a larger y means a smaller value, so the comparisons turn round.
    if (slidable && dragMode == kDragNothing)
    {
        const float width = currentMax() - currentMin();
        const bool before = vertical ? point.y > e : point.x < e;
        const bool beyond = vertical ? point.y < d : point.x > d;
        if (before)
            startAutoSlide(-width);
        else if (beyond)
            startAutoSlide(width);
    }
    // A fixed width turns any handle drag into a bar drag, with the offset taken anew from the
    // bar's centre because the pointer return now uses the bar.
    if (fixedBarWidth > 0.0f && dragMode != kDragNothing)
    {
        dragMode = kDragBar;
        const vec2 centre = rangeCentre(bar);
        grabOffset = {centre.x - point.x, centre.y - point.y};
    }
    if (rightHandleFixed > 0.0f && dragMode != kDragLower) dragMode = kDragNothing;
    // A press outside the bar ends the full-range state, so the next double click on the bar saves
    // the present range instead of restoring an old one.
    if (!rangeInside(bar, point)) fullRangeToggled = false;
    // These stay unchanged through the drag as the base for moveHandles.
    startMin = currentMin();
    startMax = currentMax();
    drag.begin(point, 0.0f, (modifiers & AM_Modifier::Shift) != 0);
    mouseHeld = true;
    return true;
}

AM_DragResult AM_View_RangeSlider::playMouseDrag(const vec2& point)
{
    const float length = trackLength();
    // A track of no length has no position: nothing moves.
    if (length <= 0.0f) return AM_DragResult::KeepPointer;
    // The handles follow the pointer along the track.
    drag.overTrack(vertical, length, span());
    moveHandles(drag.moved(point), dragMode);
    // moveHandles writes ports and local values but tells no client, so that is done here once
    // both handles are in place.
    tellClients(nullptr);
    sendZoomScroll();
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_RangeSlider::playMouseUp(const vec2&)
{
    mouseHeld = false;
}

// Handles return the pointer to their centre, but the bar returns it to the spot that was grabbed.
// Pressed at 42 with the centre at 50, the offset is 8; once the centre has moved to 70, the
// pointer goes to 62.
std::optional<vec2> AM_View_RangeSlider::getPointerReturnPoint()
{
    switch (dragMode)
    {
    case kDragLower:
        return rangeCentre(lowerHandleRect());
    case kDragUpper:
        return rangeCentre(upperHandleRect());
    case kDragBar:
    {
        const vec2 c = rangeCentre(barRect());
        return vec2{c.x - grabOffset.x, c.y - grabOffset.y};
    }
    default:
        return std::nullopt;
    }
}

void AM_View_RangeSlider::playDoubleClick(const vec2& point, std::uint32_t)
{
    // The speed is left standing when an auto-slide ends, so this still recognises a double click
    // on the free track after the slide has finished. The range then jumps there, centred on the
    // pointer, instead of paging.
    if (slidable && dragMode == kDragNothing && autoSlideSpeed != 0.0f)
    {
        autoSliding = false;
        autoSlideSpeed = 0.0f;
        const AM_Rect t = trackRect();
        const float length = trackLength();
        if (length <= 0.0f) return;
        // Distance from the low end of the track, which is the bottom on a vertical slider. With
        // 180 of 200 pixels, a span of 100 and a width of 30, the value is 90; the range 75 to 105
        // is then shifted to 70 to 100.
        const float along = vertical ? t.y + t.height - point.y : point.x - t.x;
        const float v = along * span() / length;
        const float width = currentMax() - currentMin();
        float lo = v - width / 2, hi = v + width / 2;
        if (hi > upperMax)
        {
            hi = upperMax;
            lo = upperMax - width;
        }
        if (lo < lowerMin)
        {
            lo = lowerMin;
            hi = lowerMin + width;
        }
        setMinMax(lo, hi, this);
        sendZoomScroll();
        return;
    }
    if (rangeInside(barRect(), point))
    {
        // Double clicks on the bar switch between the full range and the one saved by the first of
        // them.
        if (fullRangeToggled)
        {
            fullRangeToggled = false;
            setMinMax(savedMin, savedMax, this);
        }
        else
        {
            savedMin = currentMin();
            savedMax = currentMax();
            fullRangeToggled = true;
            setMinMax(lowerMin, upperMax, this);
        }
    }
    sendZoomScroll();
}

void AM_View_RangeSlider::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2&,
                                     bool)
{
    fullRangeToggled = false;
    // While a button is held the drag owns the range; a wheel step would be lost at the next move,
    // which counts from the press.
    if (mouseHeld || !viewMan) return;
    float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    if (isScrollbar && viewMan->isNaturalScrolling())
    {
        fx = -fx;
        fy = -fy;
    }
    float amount = 0.0f;
    // Chooses the axis and sign of the wheel. The first mode takes the axis that lies along the
    // slider. The second uses the vertical wheel, turned round on a horizontal slider when
    // horizontal scrolling is off.
    if (viewMan->getMouseWheelMode())
        amount = vertical ? fy : -fx;
    else
        amount = !vertical && !viewMan->getScrollHorizontal(false) ? -fy : fy;
    // A notch moves the range by a hundredth of its travel, at most its width.
    const AM_ValueDrag notch{.fine = (modifiers & AM_Modifier::Shift) != 0,
                             .travelPixels = 1.0f,
                             .travelSpan =
                                 std::max(0.01f, std::min(valueMax - valueMin, (upperMax - lowerMax) / 100))};
    amount = notch.change(amount);
    setMinMax(currentMin() + amount, currentMax() + amount, this);
    sendZoomScroll();
}

// --- keys ------------------------------------------------------------------------------------

void AM_View_RangeSlider::recordUndoOnce()
{
    if (!viewMan || viewMan->isKeyUndoPending()) return;
    for (std::int32_t port = kPortMin; port <= kPortScroll; ++port)
        recordParameterUndo(port);
    viewMan->setKeyUndoPending(true);
}

// Backspace opens the full range, letters or Control with an arrow choose an element, and plus and
// minus move it by 1, or by 0.01 with Shift. Other keys go to the base class.
bool AM_View_RangeSlider::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    const float step = (modifiers & AM_Modifier::Shift) ? 0.01f : 1.0f;
    const auto selectElement = [&](std::int32_t port, std::int32_t element)
    {
        if (!getPort(port)) return;
        setFocusedPort(port);
        selectedElement = element;
        invalidate();
    };
    if (code == AM_KeyCode::Backspace)
    {
        if (!getPort(kPortMin) || !getPort(kPortMax)) return false;
        recordUndoOnce();
        sendPort(kPortMin, lowerMin);
        sendPort(kPortMax, upperMax);
        valueMin = lowerMin;
        valueMax = upperMax;
        tellClients(nullptr);
        invalidate();
        return true;
    }
    if (code == 'u' || (code == AM_KeyCode::Up && (modifiers & AM_Modifier::Control)))
    {
        selectElement(kPortMax, 1);
        return true;
    }
    if (code == 'l' || (code == AM_KeyCode::Down && (modifiers & AM_Modifier::Control)))
    {
        selectElement(kPortMin, 0);
        return true;
    }
    if (code == 's')
    {
        selectElement(kPortScroll, 3);
        return true;
    }
    if (code == 'z')
    {
        selectElement(kPortZoom, 2);
        return true;
    }
    if (code == '+' || code == '-')
    {
        recordUndoOnce();
        // Each key press is a small drag of its own, so the start values are taken anew before
        // moveHandles adds the step.
        startMin = currentMin();
        startMax = currentMax();
        const float delta = code == '+' ? step : -step;
        switch (selectedElement)
        {
        case 0:
            moveHandles(delta, kDragLower);
            break;
        case 1:
            moveHandles(delta, kDragUpper);
            break;
        case 3:
            moveHandles(delta, kDragBar);
            break;
        default:
            AM_STD::logPrintf("Zoom?");
            zoom += delta;
            sendPort(kPortZoom, zoom);
            break;
        }
        tellClients(nullptr);
        invalidate();
        return true;
    }
    const bool handled = AM_ViewControl::handleKeyEvent(code, modifiers);
    // The selected handle gives way: if the upper end is 40 and 55 is entered for the lower one,
    // the lower end becomes 40.
    if (handled && currentMin() > currentMax())
    {
        // A typed value must not cross the handles.
        if (selectedElement == 0)
        {
            valueMin = valueMax;
            sendPort(kPortMin, valueMin);
        }
        else if (selectedElement == 1)
        {
            valueMax = valueMin;
            sendPort(kPortMax, valueMax);
        }
    }
    return handled;
}

// --- timer -----------------------------------------------------------------------------------

void AM_View_RangeSlider::startAutoSlide(float distance)
{
    AM_STD::logPrintf("startAutoSlide %f", distance);
    autoSlideSpeed = distance;
    const float lo = currentMin(), hi = currentMax();
    autoSlideTarget = std::min(hi + distance, upperMax);
    if (lo + distance < lowerMin) autoSlideTarget = hi + (lowerMin - lo);
    autoSlideDistance = hi - lo;
    if (!hasTimer()) setTimerActive(true);
    autoSliding = true;
}

// Logs when corrections come in the same or in successive ticks, a sign that the fixed maximum and
// the fixed width keep undoing each other's result.
void AM_View_RangeSlider::noteAdjustment(const char* text)
{
    if (lastAdjustTick >= tickCount - 1) AM_STD::logPrintf("%s", text);
    lastAdjustTick = tickCount;
}

void AM_View_RangeSlider::timerTick()
{
    ++tickCount;
    if (autoSliding)
    {
        // Each tick covers 0.16 of the distance. A slide by 50 moves 8 per tick and passes its
        // target on the seventh.
        float newMax = currentMax() + autoSlideSpeed * 0.16f;
        float newMin = currentMin() + autoSlideSpeed * 0.16f;
        if ((autoSlideSpeed > 0.0f && newMax > autoSlideTarget) ||
            (autoSlideSpeed <= 0.0f && newMax < autoSlideTarget))
        {
            autoSliding = false;
            // Ends exactly on the target and rebuilds the lower end from the stored width, so the
            // steps leave no overshoot.
            newMax = autoSlideTarget;
            newMin = autoSlideTarget - autoSlideDistance;
        }
        setMinMax(newMin, newMax, this);
        sendZoomScroll();
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi && portConnected(kPortFixedMax))
    {
        const float v = vi->getParameterValue(getPort(kPortFixedMax)->parameter, false);
        if (v != rightHandleFixed)
        {
            rightHandleFixed = v;
            if (v != -1.0f && v != valueMax)
            {
                AM_STD::logPrintf("before valueMax != rightHandleFixed %.7f %.7f", valueMax, v);
                // Shifts the range with its width kept: 20 to 60 with a new fixed end of 50
                // becomes 10 to 50. rightHandleFixed is already set, so setMinMax holds the upper
                // end at the same value.
                setMinMax(valueMin + v - valueMax, v, this);
                sendZoomScroll();
                noteAdjustment("Recursive 1?");
                if (valueMax != v)
                    AM_STD::logPrintf("after valueMax != rightHandleFixed %.7f %f.7", valueMax, v);
            }
            invalidate();
        }
    }
    if (vi && portConnected(kPortFixedBar))
    {
        const float v = vi->getParameterValue(getPort(kPortFixedBar)->parameter, false);
        // Without a fixed width both sides of the test are -1, and an unchanged meter ends here.
        // With one, the present width is compared too, so a range that has drifted by more than
        // 0.01 is corrected even if the meter stood still.
        const float width = fixedBarWidth == -1.0f ? -1.0f : valueMax - valueMin;
        if (v == fixedBarWidth && std::fabs(width - fixedBarWidth) <= 0.01f) return;
        fixedBarWidth = v;
        if (rightHandleFixed > 0.0f && v != -1.0f)
        {
            // With both meters active the right end stays and the width sets the left one: an end
            // at 80 and a width of 30 give 50 to 80.
            setMinMax(rightHandleFixed - v, rightHandleFixed, this);
            noteAdjustment("Recursive 2?");
        }
        else if (v == -1.0f || v == valueMax - valueMin)
        {
            invalidate();
            return;
        }
        else
        {
            // The lower end normally stays, so 20 to 60 with a width of 30 becomes 20 to 50. A
            // range touching the upper limit keeps that end instead, and one that would pass it is
            // moved back: from 85 with a width of 20 and a limit of 100, it becomes 80 to 100.
            float lo = valueMin, hi = valueMin + v;
            if (valueMax == upperMax)
            {
                lo = valueMax - v;
                hi = valueMax;
            }
            else if (hi > upperMax)
            {
                hi = upperMax;
                lo = upperMax - v;
            }
            setMinMax(lo, hi, this);
            noteAdjustment("Recursive 3?");
        }
        sendZoomScroll();
        invalidate();
    }
}

// --- drawing ---------------------------------------------------------------------------------

void AM_View_RangeSlider::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kColourBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kColourBorder))
    {
        context.setColour(c);
        // The half pixel puts the centre of the one-pixel line in the middle of a pixel row, which
        // keeps the border sharp.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 1.0f);
    }
    const AM_Rect bar = barRect();
    if (AM_Colour* c = getColour(kColourShade))
    {
        context.setColour(c);
        // The shade covers the bounds on both sides of the bar, including the strips where the
        // handles are drawn afterwards.
        AM_Rect a = bounds, b = bounds;
        if (vertical)
        {
            a.height = bar.y - bounds.y;
            b.y = bar.y + bar.height;
            b.height = bounds.y + bounds.height - b.y;
        }
        else
        {
            a.width = bar.x - bounds.x;
            b.x = bar.x + bar.width;
            b.width = bounds.x + bounds.width - b.x;
        }
        for (const AM_Rect& r : {a, b})
            if (r.width > 0 && r.height > 0) context.fillRect(r);
    }
    if (AM_Colour* c = getColour(kColourBar))
    {
        context.setColour(c);
        context.fillRect(bar);
    }
    const bool focused = viewMan && viewMan->getActiveControl() == this && viewMan->getKeyControl();
    const auto outline = [&](const AM_Rect& r)
    {
        context.setColourRGBAf(1, 1, 1, 0.25f);
        context.strokeRect(r, 1.0f);
    };
    const auto triangle = [&](vec2 p0, vec2 p1, vec2 p2)
    {
        AM_Colour* c = getColour(kColourValue);
        if (!c) return;
        context.setColour(c);
        std::vector<vec2> points{p0, p1, p2};
        context.fillPath(points);
    };
    const AM_Rect lo = lowerHandleRect();
    const float x = lo.x, y = lo.y, w = lo.width, h = lo.height;
    if (focused && (selectedElement == 0 || selectedElement == 3)) outline(lo);
    if (AM_Graphic* g = getGraphic(kGraphicMin))
        g->paint(context, lo, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    else if (!vertical)
        flipTriangles ? triangle({x, y + h}, {x + w, y + h}, {x + w, y})
                      : triangle({x, y}, {x + w, y + h}, {x + w, y});
    else
        flipTriangles ? triangle({x, y + h}, {x, y}, {x + w, y})
                      : triangle({x + w, y + h}, {x, y}, {x + w, y});
    const AM_Rect up = upperHandleRect();
    const float ux = up.x, uy = up.y, uw = up.width, uh = up.height;
    if (focused && (selectedElement == 1 || selectedElement == 3)) outline(up);
    // A fixed right end shows its own graphic if the skin has one, else the normal upper handle.
    AM_Graphic* upper = rightHandleFixed >= 0.0f && getGraphic(kGraphicFixedMax)
                            ? getGraphic(kGraphicFixedMax)
                            : getGraphic(kGraphicMax);
    if (upper)
        upper->paint(context, up, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    else if (!vertical)
        flipTriangles ? triangle({ux + uw, uy + uh}, {ux, uy}, {ux, uy + uh})
                      : triangle({ux + uw, uy}, {ux, uy}, {ux, uy + uh});
    else
        flipTriangles ? triangle({ux, uy}, {ux, uy + uh}, {ux + uw, uy + uh})
                      : triangle({ux + uw, uy}, {ux, uy + uh}, {ux + uw, uy + uh});
    if (isEditMode())
    {
        const auto inset = [](AM_Rect r) { return AM_Rect{r.x + 1, r.y + 1, r.width - 2, r.height - 2}; };
        context.setColourRGBAf(1, 0.5f, 0, 0.5f);
        context.strokeRect(inset(up), 2.0f);
        context.strokeRect(inset(lo), 2.0f);
        context.setColourRGBAf(0, 1, 1, 0.5f);
        context.strokeRect(inset(bar), 2.0f);
    }
}

// --- skin ------------------------------------------------------------------------------------

std::int32_t AM_View_RangeSlider::describeProperties(AM_View_Property* r)
{
    std::int32_t n = 0;
    r[n++] = floatProperty("triangle Height", &triangleHeight, 3.0f, 16.0f, 6.0f, 1.0f);
    r[n++] = floatProperty("Glue Distance", &glueDistance, 3.0f, 24.0f, 6.0f, 1.0f);
    r[n++] = yesNoProperty("Vertical", &vertical, true);
    r[n++] = yesNoProperty("Flip Triangles", &flipTriangles, false);
    r[n++] = yesNoProperty("Drag Middle", &dragMiddle, false);
    r[n++] = yesNoProperty("Slidable", &slidable, false);
    r[n++] = yesNoProperty("Is Scrollbar", &isScrollbar, false);
    return n;
}

// Writes one line per client that is a view control, by name. setProperty reads these lines back
// to restore the links; the slot number is written but not used there.
void AM_View_RangeSlider::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    for (std::size_t i = 0; i < clients.size(); ++i)
    {
        auto* control = dynamic_cast<AM_ViewControl*>(clients[i]);
        if (!control) continue;
        AM_STD::logPrintf("Name %d %s", static_cast<int>(i), control->getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", getName(),
                     static_cast<int>(i), control->getName());
    }
}

// The client must already be in the control tree when its line is read, since it is looked up by
// name. A name that is not found goes on to the base class like any other property.
void AM_View_RangeSlider::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && value && std::strcmp(name, "client") == 0)
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_GuiObject* found = root ? findGuiObjectByName(root, value) : nullptr;
        if (found)
        {
            if (auto* client = dynamic_cast<iRangeSliderClient*>(found))
                disconnectClient(client, true);
            else
                AM_STD::logPrintf(
                    "NULL -> iRangeSliderClient* client = dynamic_cast<iRangeSliderClient*>( inClient );");
            return;
        }
    }
    AM_ViewControl::setProperty(name, id, value);
}

// With topLevel set, this begins and runs the menu itself; otherwise it just adds its entries to
// one already begun. Controls being disposed of are left out of the client list.
bool AM_View_RangeSlider::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    const std::int32_t sub = vm.addSubMenu(0, "Range Slider Clients", nullptr, false);
    std::int32_t visited = 0;
    std::int32_t found = 0;
    forEachOfType<AM_ViewControl>(
        vm.getRootControl(),
        [&](AM_ViewControl* control)
        {
            if (control->isDisposing()) return;
            ++visited;
            auto* client = dynamic_cast<iRangeSliderClient*>(control);
            if (!client) return;
            ++found;
            // The payload is stored as an AM_ViewControl pointer, and executeMenuCommand must cast
            // it back to exactly that type before asking for the client interface.
            vm.addPopupItem(sub, kCmdToggleClient, control->getName(), nullptr,
                            hasClient(client) ? AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked : 0u,
                            control);
        });
    AM_STD::logPrintf("RangeSlider_MenuMaker visitied %d controls, found %d sliders", visited, found);
    return topLevel ? vm.runMenu(0) : true;
}

bool AM_View_RangeSlider::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                             const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind && entry.id == kCmdToggleClient)
    {
        auto* client = dynamic_cast<iRangeSliderClient*>(static_cast<AM_ViewControl*>(entry.payload));
        if (!client) return true;
        // A client connected here goes; another one (even of another slider) comes.
        disconnectClient(client, !hasClient(client));
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}
