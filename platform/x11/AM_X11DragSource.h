#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"
#include "platform/AM_DragDrop.h"

class AM_X11Clipboard;

// Drags out of the editor by XDND 5. The items are offered on XdndSelection by a
// connection of our own (the clipboard's machinery: files as a "text/uri-list", then our
// own targets), and the window under the pointer that says XdndAware, or the proxy it
// names, gets the protocol's messages. Effects map to XDND actions as the drop target's
// do; the modifier keys choose the action the source suggests (Shift move, Control copy,
// both link) among the effects the drag allows.
//
// The drag runs either as a whole (run: a nested loop with the pointer and keyboard
// grabbed on the root window, until the button goes up or Escape) or step by step
// (begin, moveTo, release), which is what run does with each pointer event. A target that
// stops answering is given up after the time-out, so the drag always ends.
//
// GUI thread only.
class AM_X11DragSource
{
public:
    // Null and a reason when the display cannot be reached.
    static std::unique_ptr<AM_X11DragSource> open(const char* display, std::string& error);
    ~AM_X11DragSource();
    AM_X11DragSource(const AM_X11DragSource&) = delete;
    AM_X11DragSource& operator=(const AM_X11DragSource&) = delete;

    // How long one answer of the target is waited for.
    void setTimeoutMs(std::int32_t ms) { timeoutMs = ms; }
    // Runs about every 10 ms while the drag waits or the pointer rests (the editor's timer,
    // our own drop target when the drag passes over the editor).
    void setIdleHook(std::function<void()> hook) { idle = std::move(hook); }

    // Offers the items; false (with a log line) when they offer nothing another program
    // could take. allowed: AM_DragDrop::Effect bits.
    bool begin(const AM_Clipboard::Items& items, std::uint32_t allowed);
    // The pointer is at (rootX, rootY), with AM_DragDrop::KeyState bits held.
    void moveTo(std::int32_t rootX, std::int32_t rootY, std::uint32_t keyState, std::uint32_t time = 0);
    // The button went up: a drop when the target under the pointer accepted, a leave
    // otherwise. The effect the target performed; kEffectNone when nothing was dropped.
    std::uint32_t release(std::uint32_t time = 0);
    // Escape: the target is left and nothing is dropped.
    void cancel();

    // The whole drag, from the pointer's position now. The caller's own pointer grab (the
    // press that started the drag) must be given up first: the server grants one grab.
    std::uint32_t run(const AM_Clipboard::Items& items, std::uint32_t allowed);

    // The window the protocol talks to now (0: none), and what it said last.
    std::uint32_t currentTarget() const { return target; }
    bool targetAccepts() const { return accepted; }
    std::uint32_t acceptedEffect() const { return acceptedAction; }
    // The drag image that follows the pointer in run() while the items hold a path: the
    // first path's glyph (a page, or a folder), centred on the pointer and transparent to it
    // (0: none shown).
    std::uint32_t imageWindow() const { return image; }
    static constexpr std::int32_t kImageSize = 32;

    // The action suggested to the target for the keys held.
    std::uint32_t suggestedEffect(std::uint32_t keyState) const;

    AM_X11Clipboard& selection() { return *data; }

private:
    AM_X11DragSource() = default;
    void message(const void* event);
    void send(const char* type, std::uint32_t l1, std::uint32_t l2, std::uint32_t l3, std::uint32_t l4);
    void sendPosition();
    void leaveTarget();
    // The XdndAware window under the point, the window its messages go to and its version.
    std::uint32_t findTarget(std::int32_t rootX, std::int32_t rootY, std::uint32_t& proxy, std::uint32_t& version);
    bool waitUntil(const std::function<bool()>& done);
    void showImage();
    void moveImage();
    void hideImage();

    std::unique_ptr<AM_X11Clipboard> data;
    std::function<void()> idle;
    std::int32_t timeoutMs = 2000;
    std::uint32_t allowedEffects = 0;
    std::vector<std::uint32_t> types;
    std::uint32_t root = 0;
    // What the drag image shows: 0 none, 1 a file, 2 a folder.
    int imageKind = 0;
    std::uint32_t image = 0;

    std::uint32_t target = 0;
    std::uint32_t proxy = 0;
    std::uint32_t version = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t keys = 0;
    std::uint32_t stamp = 0;
    bool awaitingStatus = false;
    bool positionPending = false;
    bool accepted = false;
    std::uint32_t acceptedAction = AM_DragDrop::kEffectNone;
    bool finished = false;
    bool finishedOk = false;
    std::uint32_t performed = AM_DragDrop::kEffectNone;
};
