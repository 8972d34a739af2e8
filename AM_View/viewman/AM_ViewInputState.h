#pragma once

#include <chrono>
#include <cstdint>

#include "AM_View/graphics/AM_Rect.h"

class AM_ViewControl;
namespace AM_DragDrop
{
class Receiver;
}

// What the view manager remembers between input events: the pointer gesture and the
// control it belongs to, hover, the wheel gesture, the keyboard focus, the modifier
// latches and the skin editor's switches. GUI thread only.
struct AM_ViewInputState
{
    // The kind of the event being handled: 0 none, 1 press, 2 release, 3 hover over the
    // same control, 4 a control entered, 5 the previous one left, 6 drag, 7 wheel, 8 key.
    std::int32_t currentInputEvent = 0;
    bool gestureOnControl = false;
    vec2 lastMouseDown{0.0f, 0.0f};
    vec2 lastMousePosition{0.0f, 0.0f};
    std::uint32_t lastMouseFlags = 0;
    std::int32_t mouseDownCount = 0;
    AM_ViewControl* activeControl = nullptr;
    std::uint8_t activeControlFlag = 0;

    // Skin editor.
    bool dragSelecting = false;
    bool dragSelectSets = false;
    bool cloneDrag = false;
    bool firstClickSelectsOnly = true;
    bool propagateResize = false;
    bool liveScale = true;
    bool keyUndoPending = false;

    // Keyboard focus: 0 none, 1 left, 2 up, 3 right, 4 down.
    AM_ViewControl* keyFocusAnchor = nullptr;
    std::int32_t keyFocusDirection = 0;
    AM_ViewControl* keyReceiver = nullptr;

    std::int32_t hideMouseMode = 0;

    // Hover.
    AM_ViewControl* hoverControl = nullptr;
    vec2 hoverPoint{-1.0f, -1.0f};
    bool hoverAccepted = false;

    // The wheel gesture.
    AM_ViewControl* wheelFocusControl = nullptr;
    std::chrono::steady_clock::time_point lastWheelTime{};
    bool inWheel = false;
    bool horizontalWheelSeen = false;

    // Modifier-only key events: the last word and the two latches.
    std::uint32_t lastModifiers = 0;
    bool altLatch = false;
    bool shiftLatch = false;

    // The product's skin is edited: the skin editor's keys apply.
    bool skinEditorKeys = false;

    // Input is refused while a theme switch waits or drawing is suppressed.
    std::int32_t timedSetupIndex = -1;
    bool absolutelyNoDrawing = false;

    // Edit-mode snapping: 0 off, else the grid's spacing in control units.
    float snapGrid = 0.0f;
    // 0 empty copies, 1 to 16 the parameter so many positions on, 17 the next module.
    std::int32_t cloningMode = 0;
    bool cloneKeepsParameters = false;

    // Drag and drop: the whole-editor receiver (not owned) and whether a drag hovers.
    AM_DragDrop::Receiver* globalDropReceiver = nullptr;
    bool dragRunning = false;
};
