#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ObjectLibrary/AM_Clipboard.h"
#include "platform/AM_DragDrop.h"

class AM_X11Clipboard;

// What a window that takes drops answers. Positions are window pixels; effects are
// AM_DragDrop::Effect bits.
class AM_X11DropClient
{
public:
    virtual ~AM_X11DropClient() = default;
    // The effect a drop here would have (kEffectNone: refused), of those the source offers.
    virtual std::uint32_t dragOver(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                                   std::uint32_t offered) = 0;
    // The drop; true when taken.
    virtual bool drop(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                      std::uint32_t effect) = 0;
    virtual void dragLeave() = 0;
};

// Drops from other programs on one window by XDND 5. The window names a proxy window of
// a connection of ours (XdndProxy), so the protocol's messages, and the wait for the
// dragged data, never pass through the window's own event loop. The dragged data are read
// once per drag, at its first position, bounded and timed out like the clipboard's;
// files arrive as a "text/uri-list". XDND actions map to effects: copy, move, link and
// private (kOther). Besides the effect of the source's action, a drag offers the effects
// a target carries out on its own (offeredEffects); a drop with one of those is answered as
// a copy.
//
// GUI thread only; pump it with the editor's timer.
class AM_X11DropTarget
{
public:
    // Null and a reason when the display cannot be reached.
    static std::unique_ptr<AM_X11DropTarget> attach(const char* display, std::uint32_t window,
                                                    AM_X11DropClient& client, std::string& error);
    ~AM_X11DropTarget();

    bool pump();
    AM_X11Clipboard& selection() { return *data; }

    static std::uint32_t effectOfAction(const std::string& action);
    static const char* actionOfEffect(std::uint32_t effect);
    // The effects a drag of another program offers the editor's targets, for the effects
    // of its action (none: none).
    static std::uint32_t offeredEffects(std::uint32_t sourceEffects);
    // The action that answers a target's effect: the source's own, else a copy; null for
    // no effect.
    static const char* actionAnswering(std::uint32_t effect, std::uint32_t sourceEffects);

private:
    explicit AM_X11DropTarget(AM_X11DropClient& client);
    void message(const void* event);
    void answer(std::uint32_t source, const char* type, std::uint32_t l1, std::uint32_t action);

    AM_X11DropClient& client;
    std::unique_ptr<AM_X11Clipboard> data;
    std::uint32_t target = 0;
    std::uint32_t source = 0;
    std::uint32_t effect = 0;
    // The effects of the action the source asks for, at its last position.
    std::uint32_t sourceEffects = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<AM_Clipboard::Items> items;
};
