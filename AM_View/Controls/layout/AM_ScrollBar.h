#pragma once

#include <chrono>
#include <cstdint>

#include "AM_View/graphics/AM_Rect.h"

class AM_Colour;
class AM_Context;

// The scrolling state of a control whose content is longer than its view: a plain record
// embedded in its owner (lists, the inspector, the scroll view). The owner sets the
// rectangles on every resize, the content length when the content changes, forwards
// presses, drags and the wheel, reads the position to offset its content and redraws
// when an operation answers true. The position snaps to the step and stays within
// 0 .. content - (view - 3): the usable view length is 3 short of the view itself.
// No allocation, no virtual calls; GUI thread only.
struct AM_ScrollBar
{
    std::int32_t orientation = 0; // 0 vertical, any other value horizontal
    // 1: no bar while the content fits the usable length, and the wheel does nothing
    // then; 2: the handle shows only while `shown` is set.
    std::int32_t visibilityMode = 0;
    std::int32_t drawOverContent = 0;
    std::int32_t roundedHandle = 0;
    float position = 0.0f;
    // The snapping quantum and the length of one wheel notch; 0 does not snap.
    float step = 0.0f;
    float contentLength = 0.0f;
    AM_Rect barRect{};
    AM_Rect viewRect{}; // width and height are the visible lengths
    AM_Rect trackRect{};
    AM_Rect handleRect{};
    vec2 dragAnchor{0.0f, 0.0f};
    bool pressed = false;
    float dragStartPosition = 0.0f;
    bool dragging = false;
    bool handleDirty = true;
    bool shown = false;
    std::int32_t showDuration = 300; // ms a mode-2 owner keeps the bar after a wheel scroll
    std::chrono::steady_clock::time_point lastScrollTime{};

    bool isVertical() const { return orientation == 0; }
    // The view's length along the axis, its usable part, the greatest position, and the
    // part of the content the view shows (at most 1).
    float viewLength() const { return isVertical() ? viewRect.height : viewRect.width; }
    float usableLength() const { return viewLength() - 3.0f; }
    float maxPosition() const;
    float ratio() const;

    // Snaps and clamps; a request within one step of the end goes to the very end.
    void setPosition(float x);
    void updateHandle();
    // A press on the handle starts a drag (captured is set, no change); one on the track
    // pages by the usable length towards the press. Content that fits takes no press.
    bool mouseDown(const vec2& point, bool& captured);
    bool mouseDrag(const vec2& point);
    // Whole wheel notches; a horizontal bar takes the horizontal delta when told to, else
    // the vertical one, negated when `invert` is set.
    bool scrollBy(std::int32_t dx, std::int32_t dy, bool invert, bool useHorizontalDelta);
    // A handle in the colour: filled, or as a pill with half-disc ends.
    static void draw(AM_Context& context, const AM_Colour* colour, const AM_Rect& rect, bool rounded,
                     bool horizontal);
    // The bar of a browser pane (the tag filter, the preset inspector): nothing while the
    // content fits the usable length; else the track filled and framed 1 wide, then the
    // handle, each in its colour and left out without one.
    void drawInPane(AM_Context& context, AM_Colour* track, AM_Colour* frame, AM_Colour* handle);
};
