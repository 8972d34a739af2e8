/*
 * Binds an X11 child window to the view manager and carries traffic both ways. Events drained by
 * pump come back through the window* callbacks, which convert or filter them and hand them to the
 * view manager; tick drains them first and then runs the editor timer. In the other direction the
 * view manager calls back to show cursors and to move or hide the pointer. Those links are made in
 * open and undone in the destructor, so the window must be destroyed while its view manager still
 * exists.
 */
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Cursor.h"
#include "platform/x11/AM_X11Desktop.h"
#include "platform/x11/AM_XcbConnection.h"

std::unique_ptr<AM_EditorWindow> AM_EditorWindow::open(AM_Win_ViewMan& viewMan, AM_XcbConnection& connection,
                                                       std::uint32_t parent, std::int32_t width, std::int32_t height,
                                                       std::string& error)
{
    // The constructor is private, which std::make_unique cannot reach, so the object is made with
    // new.
    std::unique_ptr<AM_EditorWindow> self(new AM_EditorWindow(viewMan, connection));
    // The window object comes first because X11 needs it as the client of its events. The links to
    // the view manager follow, since they need the id of a window that exists.
    self->x11 = AM_X11Window::create(connection, parent, width, height, *self, error);
    if (!self->x11)
    {
        AM_STD::logPrintf("ERROR(AM_EditorWindow::open): %s", error.c_str());
        return nullptr;
    }
    viewMan.attachWindow(self->x11->id());
    viewMan.setEndlessPointer(self.get());
    // The cursor shower keeps this raw pointer. Returning the unique_ptr moves ownership but not
    // the object, so the pointer stays good until the destructor removes the shower.
    AM_EditorWindow* window = self.get();
    viewMan.setCursorShower([window](const AM_Cursor* cursor) { window->showCursor(cursor); });
    const std::int32_t rate = AM_X11Desktop::refreshRate(connection.raw(), self->x11->id());
    self->timerPeriod = AM_X11Desktop::timerPeriodMs(rate);
    viewMan.setDoubleClickTime(AM_X11Desktop::doubleClickTimeMs(connection.raw()));
    AM_STD::logPrintf("AM_EditorWindow: %d x %d, timer %d ms (%d Hz monitor)", width, height, self->timerPeriod, rate);
    return self;
}

AM_EditorWindow::~AM_EditorWindow()
{
    // The context must not present into a window that is going.
    viewMan.attachWindow(0);
    viewMan.setEndlessPointer(nullptr);
    // The shower's lambda points at this object; left in place, the next cursor change would call
    // into freed memory.
    viewMan.setCursorShower(nullptr);
}

// The switch covers the shapes without a default label, so a compiler can warn when a new one is
// added. A value outside the enumerators falls through to the ordinary arrow.
const char* AM_EditorWindow::themeCursorName(AM_SystemCursorShape shape)
{
    switch (shape)
    {
    case AM_SystemCursorShape::Arrow: return "default";
    case AM_SystemCursorShape::NotAllowed: return "not-allowed";
    case AM_SystemCursorShape::SizeLeftRight: return "ew-resize";
    case AM_SystemCursorShape::SizeUpDown: return "ns-resize";
    case AM_SystemCursorShape::PointingHand: return "pointer";
    case AM_SystemCursorShape::Crosshair: return "crosshair";
    case AM_SystemCursorShape::OpenHand: return "grab";
    case AM_SystemCursorShape::ClosedHand: return "grabbing";
    }
    return "default";
}

// Tries the drawn image first and the theme second. A null cursor, one without a handle, an image
// with too few pixels for its size, or one the window refuses ends up as the theme's arrow; a
// system shape goes straight to its theme name.
void AM_EditorWindow::showCursor(const AM_Cursor* cursor)
{
    const AM_CursorHandle* handle = cursor ? cursor->handle() : nullptr;
    if (handle && !handle->systemShape && handle->width > 0 && handle->height > 0 &&
        handle->pixels.size() >= static_cast<std::size_t>(handle->width) * static_cast<std::size_t>(handle->height))
    {
        // X cursors are square and at most 64 pixels wide: the image sits at the top left
        // of a transparent square, cut at 64. Skin graphics draw premultiplied pixels, the
        // window takes them straight.
        constexpr std::int32_t kMaxSide = 64;
        // The longer edge sets the square. A 32 x 48 image gives side 48 with 16 transparent
        // columns at the right; a 100 x 20 image gives side 64, loses 36 columns and has 44
        // transparent rows below.
        const std::int32_t side = std::min(std::max(handle->width, handle->height), kMaxSide);
        std::vector<std::uint32_t> square(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0u);
        // Source rows are handle->width pixels apart and target rows side pixels apart, so each
        // row is copied on its own.
        for (std::int32_t y = 0; y < std::min(handle->height, side); ++y)
            std::copy_n(handle->pixels.begin() + static_cast<std::ptrdiff_t>(y) * handle->width,
                        std::min(handle->width, side), square.begin() + static_cast<std::ptrdiff_t>(y) * side);
        for (std::uint32_t& p : square)
        {
            // Alpha is read before p is overwritten, as the three colour bytes are divided by it.
            const std::uint32_t a = p >> 24;
            p = (a << 24) | static_cast<std::uint32_t>(unpremultiplyByte(a, (p >> 16) & 0xFF)) << 16 |
                static_cast<std::uint32_t>(unpremultiplyByte(a, (p >> 8) & 0xFF)) << 8 | unpremultiplyByte(a, p & 0xFF);
        }
        // The hot spot has to lie inside the square, which may have been cut: with side 64, a hot
        // spot at x 80 becomes 63.
        if (x11->setArgbCursor(square.data(), side, std::clamp(handle->hotX, 0, side - 1),
                               std::clamp(handle->hotY, 0, side - 1)))
        {
            themeCursorShown.clear();
            return;
        }
        AM_STD::logFormatted("ERROR(AM_EditorWindow::showCursor): cursor \"{}\" cannot be shown.", cursor->name());
    }
    const char* name =
        themeCursorName(handle && handle->systemShape ? *handle->systemShape : AM_SystemCursorShape::Arrow);
    // Without a cursor theme the server's cursor font still has the classic arrow.
    if (x11->setThemeCursor(name) || x11->setThemeCursor("left_ptr")) themeCursorShown = name;
}

std::uint32_t AM_EditorWindow::id() const
{
    return x11->id();
}

void AM_EditorWindow::tick()
{
    // Waiting events are handled before the timer, so the timer's work sees the newest input. The
    // result of pump is not passed on; a host that must notice a broken connection calls pump
    // itself.
    pump();
    viewMan.handleTimer();
}

bool AM_EditorWindow::pump()
{
    return x11->pump();
}

void AM_EditorWindow::windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    ++paints;
    AM_Context* context = viewMan.getContext();
    // The exposed area comes in window pixels and is divided by the context's scale: at scale 2, x
    // 100 becomes 50. With no context or a scale that is not positive the factor is 1, which
    // avoids a division by zero.
    const float inverse = context && context->getScale() > 0.0f ? 1.0f / context->getScale() : 1.0f;
    viewMan.paintWindowRegion(AM_Rect{static_cast<float>(x) * inverse, static_cast<float>(y) * inverse,
                                      static_cast<float>(width) * inverse, static_cast<float>(height) * inverse});
}

void AM_EditorWindow::windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers)
{
    if (inputBlocked) return;
    if (down) x11->focus();
    // The press time comes from the steady clock, so a change of the system time cannot distort
    // the gap between two clicks. It is in milliseconds, the same unit as the double-click time
    // set in open.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    viewMan.windowButton(down, button, x, y, modifiers, now.count());
}

void AM_EditorWindow::windowMotion(float x, float y, std::uint32_t, bool buttonHeld)
{
    if (inputBlocked) return;
    // The new position goes in before the timer runs, so a drag is handled with the current
    // pointer.
    viewMan.windowMotion(x, y, buttonHeld);
    // While a button is held the editor ticks with the pointer, not only with the timer.
    if (buttonHeld) viewMan.handleTimer();
}

bool AM_EditorWindow::position(std::int32_t& x, std::int32_t& y)
{
    return x11->pointerPosition(x, y);
}

void AM_EditorWindow::warp(std::int32_t x, std::int32_t y)
{
    x11->warpPointer(x, y);
}

void AM_EditorWindow::setHidden(bool hidden)
{
    x11->setPointerHidden(hidden);
}

bool AM_EditorWindow::workArea(AM_Rect& area)
{
    const AM_X11Desktop::Rect r = AM_X11Desktop::workArea(connection.raw(), x11->id());
    // An empty rectangle counts as no answer, and the caller's area is left untouched.
    if (r.width <= 0 || r.height <= 0) return false;
    area = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height)};
    return true;
}

bool AM_EditorWindow::windowToScreen(float x, float y, std::int32_t& sx, std::int32_t& sy)
{
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    // The outputs are written only once the origin is known. With an origin x of 100, an x of 10.6
    // gives 111, since the offset is rounded, not cut.
    if (!x11->originOnScreen(ox, oy)) return false;
    sx = ox + static_cast<std::int32_t>(std::lround(x));
    sy = oy + static_cast<std::int32_t>(std::lround(y));
    return true;
}

void AM_EditorWindow::windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers)
{
    if (inputBlocked) return;
    viewMan.windowWheel(horizontal, delta, x, y, modifiers);
}

void AM_EditorWindow::windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers)
{
    if (inputBlocked) return;
    // The modifier keys themselves (Shift, Control, Alt) always reach the view manager.
    const bool modifierOnly = character == 0 && (virtualKey == 0 || (virtualKey >= 16 && virtualKey <= 18));
    const bool backspace = virtualKey == 8 || character == 8 || character == 127;
    // Any combination that includes Alt is tested here, Control+Alt as well. Alt+F without a
    // focused control that wants Alt keys stops here, while Alt+Backspace goes on.
    if ((modifiers & AM_Modifier::Alt) && !modifierOnly && !backspace)
    {
        AM_ViewControl* keyFocus = viewMan.getActiveControl();
        if (!focused || !keyFocus || !keyFocus->wantsAltKeys())
        {
            // Releases are held back like presses but not counted, so one key stroke adds one,
            // plus one for each repeated press.
            if (down) ++keysLeftToHost;
            return;
        }
    }
    viewMan.windowKey(down, virtualKey, character, modifiers);
}

void AM_EditorWindow::windowColourProfileChanged()
{
    viewMan.noteColourProfileChanged();
}
