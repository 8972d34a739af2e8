#pragma once

// The editor's side of drag and drop, one layer for every drop target: the preset folders,
// which answer a drag over a directory, and the sound-set receiver, which answers a drag
// over the whole editor. The window's drop target fills a Session from the system's drag;
// tests fill one by hand.

#include "ObjectLibrary/AM_Clipboard.h"

#include <cstdint>
#include <string>

namespace AM_DragDrop
{

// Drop effects as bit values. The drag source offers a set of them, a target accepts a set,
// and chooseDropEffect picks one that both allow.
enum Effect : std::uint32_t
{
    kEffectNone = 0,
    kUnpack = 0x01,
    kMove = 0x02,
    kCopy = 0x04,
    kLink = 0x10,
    kOther = 0x20,
};

// Modifier keys held while the drag hovers (the drag's key state).
enum KeyState : std::uint32_t
{
    kKeyShift = 1,
    kKeyControl = 2,
    kKeyAlt = 4,
};

// One drag in progress. It takes the place of the system's drop-target object (CDropTarget)
// and its shared session core (SessionCore): on X the editor's window receives the XDND
// messages itself (AM_X11DropTarget, AM_X11DropRouting) and hands the targets this record.
struct Session
{
    AM_Clipboard::Items items;
    std::uint32_t keyState = 0;
    std::uint32_t allowedEffects = kUnpack | kMove | kCopy | kLink | kOther;
    std::uint32_t chosenEffect = kEffectNone; // what a drop would do, as last chosen
    // A flag a target may set for the drop; every new drag starts with it clear.
    bool dropFlag = false;
    void setDropFlag(bool value) { dropFlag = value; }
    bool getDropFlag() const { return dropFlag; }
};

// A target's answer while a drag hovers over it (the system's DropDescription): the drop
// description the editor shows beside the pointer (X has no system drag image with text,
// so the editor draws it).
struct DropQuery
{
    std::int32_t count = 0; // items the drop would take, where the target counts them
    std::string text = "Not Allowed";
    std::string argumentValue;
    // The "{name}" placeholder of text that argumentValue fills; empty: the first "%1".
    std::string argumentName;
    std::uint32_t effect = kEffectNone;
};

// The text the user sees: text with argumentValue in place of its placeholder.
std::string shownText(const DropQuery& query);

// The drop-effect rule of every drop target. Among the candidate effects that the drag also
// allows, the first in the order copy, move, 0x10, 0x20, unpack when a copy is preferred,
// else move, copy, 0x20, 0x10, unpack; none when no effect fits. A copy is preferred when
// Control is held if the control decides, else when Shift is not held. The choice is
// written into the answer and the drag too.
int chooseDropEffect(DropQuery& answer, Session& drag, std::uint32_t candidates, bool controlDecides);

// A target that takes drags over the whole editor.
class Receiver
{
public:
    virtual ~Receiver() = default;
    // Once, when the drag enters the editor.
    virtual void examine(Session& session) = 0;
    // While the drag hovers.
    virtual void dropVerdict(DropQuery& query, Session& session) = 0;
    virtual void idle() {}
    // True when the drop started something.
    virtual bool drop(Session& session) = 0;
    // The drag left the editor without a drop.
    virtual void leave(Session&) {}
    // A task the receiver started on a drop still runs (a sound set being installed).
    virtual bool taskRunning() const { return false; }
};

} // namespace AM_DragDrop
