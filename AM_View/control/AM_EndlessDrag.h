#pragma once

#include <cstdint>
#include <optional>

#include "AM_View/control/AM_DragResult.h"
#include "AM_View/graphics/AM_Rect.h"

// A drag that runs on past the screen's edge: the cursor is hidden, its movements are
// summed into a virtual pointer that the drag handling sees, and whenever the hidden
// cursor nears the edge of the work area it is put back where the drag started. Without
// that a knob dragged upwards would stop at the top of the screen.
class AM_EndlessDrag
{
public:
    // The platform's pointer, in screen pixels.
    class Pointer
    {
    public:
        virtual ~Pointer() = default;
        // False when the position cannot be read.
        virtual bool position(std::int32_t& x, std::int32_t& y) = 0;
        virtual void warp(std::int32_t x, std::int32_t y) = 0;
        virtual void setHidden(bool hidden) = 0;
        // The work area of the monitor showing the editor; false when unknown.
        virtual bool workArea(AM_Rect& area) = 0;
        // A point of the editor window in screen pixels; false when unknown.
        virtual bool windowToScreen(float x, float y, std::int32_t& sx, std::int32_t& sy) = 0;
    };

    // The hidden cursor is put back once it comes this close to the work area's edge.
    static constexpr std::int32_t kEdgeMargin = 20;
    // The hide mode that puts the cursor back where the drag started when it shows.
    static constexpr std::int32_t kModeBackToStart = hideMode(AM_DragResult::HideBackToStart);

    // Hides the cursor and starts the virtual pointer at the press (window pixels).
    // Nothing when the cursor is hidden already.
    void hide(Pointer& pointer, const vec2& pressPoint);
    // Shows the cursor again: at the drag's start point for kModeBackToStart, else at the
    // reappear point (skin units, scaled by the GUI scale) when one is given, else where
    // the hidden cursor is. Nothing when the cursor is not hidden.
    void show(Pointer& pointer, std::int32_t hideMode, const std::optional<vec2>& reappear, float guiScale);
    // The point the drag handling gets for a movement to windowPoint: the virtual pointer
    // moved by the cursor's movement while endless, else the window point itself.
    vec2 drag(Pointer& pointer, const vec2& windowPoint);

    bool isHidden() const { return hidden; }
    bool isEndless() const { return endless; }
    vec2 virtualPoint() const { return virtualPointer; }

private:
    bool hidden = false;
    bool endless = false;
    std::int32_t startX = 0;
    std::int32_t startY = 0;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    vec2 virtualPointer{0.0f, 0.0f};
};
