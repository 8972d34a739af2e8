/*
 * Marks the active control with four corner brackets drawn as an overlay, and doubles as a switch
 * that turns key control on and off. The timer compares the active control with the tracked one,
 * joins or leaves the overlays, and moves the frame from start to target as progress runs from 0
 * to 1. drawOverlay paints the frame at its current place, while draw paints the switch itself.
 * The tracked pointer owns nothing, so receiveMessage drops it when that control is deleted.
 */
#include "AM_View/Controls/AM_KeyFocusVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const AM_Name32 kFocusColours[] = {AM_Name32("Background off"), AM_Name32("Background on"),
                                   AM_Name32("Border off"), AM_Name32("Border on"), AM_Name32("Focus Frame")};
const AM_Name32 kFocusGraphics[] = {AM_Name32("KeyFocusBackground"), AM_Name32("KeyFocusForeground"),
                                    AM_Name32("KeyFocusOff"), AM_Name32("KeyFocusOn")};
// These values index the colour slots, so their order must follow kFocusColours.
enum FocusColour : std::int32_t
{
    kBackgroundOff,
    kBackgroundOn,
    kBorderOff,
    kBorderOn,
    kFocusFrame,
};

// The root counts as part of its own tree, and a null control belongs to none.
bool isInTree(const AM_ViewControl* root, const AM_ViewControl* control)
{
    for (const AM_ViewControl* c = control; c; c = c->parentControl())
        if (c == root) return true;
    return false;
}

bool sameRect(const AM_Rect& a, const AM_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A negative distance grows the rectangle: -5 turns 100 x 20 at (10, 10) into 110 x 30 at (5, 5).
// Nothing stops a large inset from making the size negative.
AM_Rect insetBy(const AM_Rect& r, float d)
{
    return {r.x + d, r.y + d, r.width - 2.0f * d, r.height - 2.0f * d};
}
} // namespace

AM_KeyFocusVisualizer::AM_KeyFocusVisualizer(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The counts 5 and 4 must match the lengths of the two name arrays.
    declareResources(0, 0, nullptr, 0, nullptr, 5, kFocusColours, 4, kFocusGraphics, true);
    setDefaultName(getObjectId());
    setTimerActive(true);
}

AM_KeyFocusVisualizer::~AM_KeyFocusVisualizer()
{
    leaveOverlays();
}

AM_Rect AM_KeyFocusVisualizer::grown(const AM_Rect& r) const
{
    return insetBy(r, -excess);
}

void AM_KeyFocusVisualizer::leaveOverlays()
{
    // The index test makes a repeated call harmless, which the destructor relies on when the frame
    // was already taken off.
    if (viewMan && viewMan->overlayIndex(this) >= 0) viewMan->removeOverlay(this);
}

void AM_KeyFocusVisualizer::forgetFocus()
{
    // The old frame area is invalidated while tracked is still set, since a null tracked means
    // there is no frame to erase.
    if (tracked) invalidateFrame();
    leaveOverlays();
    tracked = nullptr;
}

void AM_KeyFocusVisualizer::updateClip()
{
    AM_ViewControl* parent = tracked ? tracked->parentControl() : nullptr;
    if (!parent)
    {
        AM_STD::logText("boundControl == nullptr - we should not get here");
        acceptsKeys = false;
        clip = {};
        return;
    }
    // The frame lies outside the control by the excess, so the ancestors are grown by the same
    // amount; otherwise a control at its parent's edge would lose part of its frame.
    clip = grown(parent->getBounds());
    for (AM_ViewControl* a = parent->parentControl(); a; a = a->parentControl())
        intersectRects(clip, grown(a->getBounds()));
}

void AM_KeyFocusVisualizer::invalidateFrame()
{
    // The margin of one frame width also repaints the pixels just around the lines.
    if (viewMan) viewMan->invalidateRect(insetBy(current, -frameWidth));
}

std::int32_t AM_KeyFocusVisualizer::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                   std::int32_t argument, void* data)
{
    // The sender is compared but not asked for anything, as it is being deleted.
    if (message == kMsg_ControlDeleted && tracked && dynamic_cast<AM_ViewControl*>(sender) == tracked)
    {
        leaveOverlays();
        tracked = nullptr;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_KeyFocusVisualizer::timerTick()
{
    if (!viewMan) return;
    AM_ViewControl* active = viewMan->getActiveControl();
    // A control counts as focused when it is in the view's tree, key control is on and it is
    // visible; failing any of these removes the frame.
    AM_ViewControl* focus = active && isInTree(viewMan->getRootControl(), active) &&
                                    viewMan->getKeyControl() && active->isVisible(false)
                                ? active
                                : nullptr;
    if (focus != tracked)
    {
        if (focus)
        {
            acceptsKeys = focus->checkKeyFocus();
            // The glide starts from wherever the frame is now, even halfway through an earlier
            // glide.
            start = current;
            target = grown(focus->getBounds());
            progress = 0.0f;
        }
        else
            forgetFocus();
        if (!tracked && focus)
        {
            viewMan->addOverlay(this, true, 0);
            // With no frame shown before, there is nothing to glide from, so it appears at its
            // target at once.
            progress = 1.0f;
            current = target;
        }
        tracked = focus;
    }
    else if (tracked && !sameRect(grown(tracked->getBounds()), target))
    {
        const AM_Rect moved = grown(tracked->getBounds());
        start.x += moved.x - target.x;
        start.y += moved.y - target.y;
        target = moved;
        invalidateFrame();
    }
    if (!tracked) return;
    if (progress < 1.0f)
    {
        // At speed 8 a tick adds 0.08, so a glide ends on the thirteenth tick. Animation mode 0
        // finishes it on the first.
        progress += speed * 0.01f;
        if (progress > 1.0f || viewMan->getRuntime().animationMode == 0) progress = 1.0f;
        // Invalidated before and after the move, so that the old place is erased and the new one
        // painted.
        invalidateFrame();
        current = {start.x + (target.x - start.x) * progress, start.y + (target.y - start.y) * progress,
                   start.width + (target.width - start.width) * progress,
                   start.height + (target.height - start.height) * progress};
        invalidateFrame();
    }
    // Worked out again on each tick, because an ancestor can move while the focus stays the same.
    updateClip();
}

void AM_KeyFocusVisualizer::drawOverlay(AM_Context& context, const AM_Rect&)
{
    // A redraw may arrive after the active control was cleared but before the next tick has
    // noticed.
    if (tracked && viewMan && !viewMan->getActiveControl())
    {
        leaveOverlays();
        tracked = nullptr;
        return;
    }
    if (!tracked) return;
    context.pushClip();
    // The clip belongs to the target's ancestors, so it applies once the frame has arrived; on the
    // way there the frame may cross areas outside it.
    if (progress >= 1.0f)
    {
        if (clip.width <= 0.0f || clip.height <= 0.0f)
        {
            context.popClip();
            return;
        }
        context.intersectClip(clip);
    }
    AM_Colour* colour = getColour(kFocusFrame);
    if (!colour)
    {
        // Each early return after pushClip has to pop, or the clip would stay in force for later
        // drawing.
        context.popClip();
        return;
    }
    // For a control that takes no keys the lines are drawn fully transparent.
    if (acceptsKeys)
        context.setColour(colour);
    else
        context.setColourRGBA32(0x00000000u);
    const float g = frameWidth;
    // Half a line width inward keeps the lines within the frame rectangle: 100 wide at x 0 with
    // width 3 gives 1.5 and 98.5.
    const float x0 = current.x + g * 0.5f;
    const float y0 = current.y + g * 0.5f;
    const float x1 = current.x + current.width - g * 0.5f;
    const float y1 = current.y + current.height - g * 0.5f;
    // Dividing by 2.5 keeps a gap between opposite arms. A frame 20 wide with line width 3 allows
    // 6.8 each, 13.6 of the 17 available.
    const float h = std::min(corner, (current.width - g) / 2.5f);
    const float v = std::min(corner, (current.height - g) / 2.5f);
    const vec2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const vec2& c : corners)
    {
        // The signs turn both arms inward from their corner. The exact comparison holds because
        // the corners are copies of x0 and y0.
        const float sx = c.x == x0 ? 1.0f : -1.0f;
        const float sy = c.y == y0 ? 1.0f : -1.0f;
        context.drawLine(c, {c.x + sx * h, c.y}, g);
        context.drawLine(c, {c.x, c.y + sy * v}, g);
    }
    context.popClip();
}

void AM_KeyFocusVisualizer::draw(AM_Context& context)
{
    const bool on = viewMan && viewMan->getKeyControl();
    // A missing "on" colour falls back to the "off" one; when both are missing, that part is not
    // drawn.
    const auto pick = [this, on](std::int32_t onSlot, std::int32_t offSlot)
    { return on && getColour(onSlot) ? getColour(onSlot) : getColour(offSlot); };
    if (AM_Colour* fill = pick(kBackgroundOn, kBackgroundOff))
    {
        context.setColour(fill);
        context.fillRect(insetBy(bounds, border));
    }
    if (AM_Colour* line = pick(kBorderOn, kBorderOff); line && border > 0.0f)
    {
        context.setColour(line);
        // Half a border inward, the line fills the band that the background left free.
        context.strokeRect(insetBy(bounds, border * 0.5f), border);
    }
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // This graphic is painted in both states and gets the state as its value, 1 or 0, whereas the
    // next one is chosen by the state.
    if (AM_Graphic* g = getGraphic(1))
        g->paint(context, bounds, on ? 1.0f : 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Graphic* g = getGraphic(on ? 3 : 2)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
}

bool AM_KeyFocusVisualizer::mouseEnter(const vec2&, const vec2&)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(1) : nullptr;
    if (!line) return true;
    char text[32];
    std::snprintf(text, sizeof text, "Key Control %s", viewMan->getKeyControl() ? "On" : "Off");
    line->owner = this;
    line->setNameText("Key Control");
    line->setValueText(text);
    viewMan->showInfoLine(1);
    return true;
}

bool AM_KeyFocusVisualizer::playMouseDown(const vec2& point, std::uint32_t)
{
    if (!viewMan) return false;
    viewMan->setKeyControl(!viewMan->getKeyControl());
    // Called again so that the info line shows the new state while the pointer stays on the
    // control.
    mouseEnter(point, point);
    invalidate();
    return false;
}

std::int32_t AM_KeyFocusVisualizer::describeProperties(AM_View_Property* records)
{
    // The base class fills the first records and these five follow, so the caller's array needs
    // room for both.
    std::int32_t n = AM_ViewControl::describeProperties(records);
    records[n++] = floatProperty("Speed", &speed, 1.0f, 100.0f, 8.0f, 1.0f);
    records[n++] = floatProperty("Excess", &excess, 0.0f, 20.0f, 5.0f, 1.0f);
    records[n++] = floatProperty("Frame", &frameWidth, 1.0f, 10.0f, 3.0f, 0.1f);
    records[n++] = floatProperty("Corner", &corner, 1.0f, 100.0f, 12.0f, 1.0f);
    records[n++] = floatProperty("Border", &border, 0.0f, 4.0f, 1.0f, 0.1f);
    return n;
}
