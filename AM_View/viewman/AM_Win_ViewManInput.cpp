// The editor window's side of the view manager: painting, wheel notches, keys, the timer
// tick, double clicks and endless drags.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

void AM_Win_ViewMan::attachWindow(std::uint32_t window)
{
    ownWindow = window;
    if (AM_Win_Context* c = getWinContext()) c->setOwnWindowId(window);
}

void AM_Win_ViewMan::paintWindowRegion(const AM_Rect& rect)
{
    if (AM_Win_Context* c = getWinContext()) c->paintRegion(rect, true);
}

std::int32_t AM_Win_ViewMan::accumulateWheelNotches(std::int32_t& accumulator, std::int32_t delta)
{
    accumulator += delta;
    // Division truncates towards zero, which keeps the remainder's sign with the turn. At
    // most three notches go at once; the rest of a fast turn stays for the next event.
    const std::int32_t notches = std::clamp(accumulator / 120, -3, 3);
    accumulator -= notches * 120;
    return notches;
}

bool AM_Win_ViewMan::isNaturalScrolling()
{
    const std::optional<std::string> value = getPreference("All", "Natural Scrolling", 0);
    return !(value && *value == "off");
}

void AM_Win_ViewMan::windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers)
{
    const std::int32_t notches = accumulateWheelNotches(wheelAccumulator(horizontal), delta);
    if (notches == 0) return;
    float amount = static_cast<float>(notches);
    const bool natural = isNaturalScrolling();
    if (!horizontal)
    {
        if (natural) amount = -amount;
        // Control turns the wheel into a sideways scroll, which follows "Scroll Horizontal"
        // as a slider's does.
        if (modifiers & AM_Modifier::Control)
            handleScroll(x, y, modifiers, getScrollHorizontal(true) ? -amount : amount, 0.0f);
        else
            handleMouseWheel(x, y, modifiers, amount);
        return;
    }
    // A sideways turn with no modifier held comes from a horizontal wheel; with Shift held
    // it may be a driver's translation of Shift and the vertical wheel.
    if (modifiers == 0) noteHorizontalWheel();
    // A tilt wheel runs the other way round from the vertical one.
    if (!natural) amount = -amount;
    if ((modifiers & AM_Modifier::Shift) && !getMouseWheelMode())
        handleScroll(x, y, modifiers, 0.0f, amount);
    else
        handleScroll(x, y, modifiers, amount, 0.0f);
}

bool AM_Win_ViewMan::windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers)
{
    // While the in-place field is open the keys are the field's, never the skin's.
    if (textFieldOpen && getTextEntryMode() == 1)
    {
        if (textFieldKeys) textFieldKeys(down, virtualKey, character, modifiers);
        return true;
    }
    if (down && character)
    {
        if (character == 127)
        {
            AM_STD::logPrintf("key %d - translating to backspace.", 127);
            return handleKeyEvent(8, modifiers, nullptr);
        }
        return handleKeyEvent(static_cast<std::int32_t>(character), modifiers, nullptr);
    }
    const std::int32_t code = down && virtualKey ? translateVirtualKey(virtualKey) : 0;
    if (down && code)
    {
        AM_STD::logPrintf("KEYDOWN %d (%u)", code, modifiers);
        return handleKeyEvent(code, modifiers, nullptr);
    }
    handleKeyEvent(AM_KeyCode::ModifiersOnly, modifiers, nullptr);
    return false;
}

void AM_Win_ViewMan::handleMouseWheel(float x, float y, std::uint32_t modifiers, float amount)
{
    AM_ViewMan::handleMouseWheel(vec2{x, y}, modifiers, 0.0f, amount, false);
}

void AM_Win_ViewMan::handleScroll(float x, float y, std::uint32_t modifiers, float horizontal, float vertical)
{
    AM_ViewMan::handleMouseWheel(vec2{x, y}, modifiers, horizontal, vertical, false);
}

void AM_Win_ViewMan::handleTimer()
{
    if (timerBusy) return;
    timerBusy = true;
    runLayoutClients();
    if (redrawCountdown > 0)
    {
        if (redrawCountdown-- == 2)
        {
            ++fullRedraws;
            if (AM_ViewControl* root = getRootControl()) invalidateRect(root->getBounds());
        }
    }
    AM_ViewMan::handleTimer();
    timerBusy = false;
}

void AM_Win_ViewMan::windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers,
                                  std::int64_t nowMs)
{
    if (button < 1 || button > 3) return;
    if (!down)
    {
        handleMouseUp(vec2{x, y});
        return;
    }
    if (button == 3) modifiers |= AM_Modifier::Secondary;
    if (isDoubleClick(x, y, nowMs))
        handleDoubleClick(vec2{x, y}, modifiers);
    else
        handleMouseDown(vec2{x, y}, modifiers);
}

void AM_Win_ViewMan::windowMotion(float x, float y, bool buttonHeld)
{
    if (buttonHeld)
        handleMouseDrag(vec2{x, y});
    else
        handleMouseHover(vec2{x, y});
}

bool AM_Win_ViewMan::isDoubleClick(float x, float y, std::int64_t nowMs)
{
    // Every press is where a drag starts from.
    dragPoint = vec2{x, y};
    const bool twice = lastPressMs >= 0 && nowMs - lastPressMs <= doubleClickMs && std::fabs(x - lastPressX) < 0.5f &&
                       std::fabs(y - lastPressY) < 0.5f;
    // A double click does not restart the interval, so a third quick press is one too.
    if (!twice)
    {
        lastPressMs = nowMs;
        lastPressX = x;
        lastPressY = y;
    }
    return twice;
}

// --- the pointer ------------------------------------------------------------------------------

void AM_Win_ViewMan::handleMouseDrag(const vec2& point)
{
    // A drag handler that pumps events must not come back in here.
    static bool inside = false;
    if (inside) return;
    inside = true;
    dragPoint = endlessPointer ? endless.drag(*endlessPointer, point) : point;
    AM_ViewMan::handleMouseDrag(dragPoint);
    inside = false;
}

bool AM_Win_ViewMan::getMonitorWorkAreaSize(float& width, float& height)
{
    AM_Rect area;
    if (!endlessPointer || !endlessPointer->workArea(area) || area.width <= 0.0f || area.height <= 0.0f)
        return false;
    width = area.width;
    height = area.height;
    return true;
}

void AM_Win_ViewMan::setCursorHidden(std::int32_t mode, AM_ViewControl* control)
{
    if (!endlessPointer) return;
    if (mode != 0)
        // The virtual pointer starts where the drag has got to: a control that hides the
        // cursor at its first movement would otherwise lose that movement.
        endless.hide(*endlessPointer, dragPoint);
    else
        endless.show(*endlessPointer, getInputState().hideMouseMode,
                     control ? control->getPointerReturnPoint() : std::nullopt, getGuiScale());
}

void AM_Win_ViewMan::setCursorShower(CursorShower shower)
{
    cursorShower = std::move(shower);
    if (cursorShower) cursorShower(getCurrentCursor());
}

void AM_Win_ViewMan::showCursor(const AM_Cursor* cursor)
{
    if (cursorShower) cursorShower(cursor);
}

void AM_Win_ViewMan::showPopupMenu(std::uint32_t mode)
{
    if (!popupRunner) return;
    AM_PopupMenuPages pages = AM_PopupMenuPages::fromTable(*this, mode);
    // The menu follows the editor's scale, its icons drawn at their size on the screen.
    const float scale = getGuiScale();
    if (scale > 0.0f && std::isfinite(scale)) pages.scale = scale;
    const auto iconSize =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(AM_PopupMenuRow::kIconSize * pages.scale)));
    for (auto& page : pages.pages)
        for (AM_PopupMenuRow& row : page)
            if (row.graphic)
                if (auto icon = createMenuIconBitmap(const_cast<AM_Graphic*>(row.graphic), iconSize))
                {
                    row.icon = std::move(icon->pixels);
                    row.iconSize = iconSize;
                }
    const std::int32_t chosen = popupRunner(std::move(pages));
    finishPopupMenu(chosen);
}
