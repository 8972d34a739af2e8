#pragma once

// The editor's side of drag and drop: a receiver answers a drag that enters the editor
// window, is asked what a drop would do while the drag hovers, and takes the drop. The
// window's drop target fills a Session from the system's drag; tests fill one by hand.

#include "ObjectLibrary/AM_Clipboard.h"

#include <cstdint>
#include <string>

namespace AM_DragDrop
{

// Drop effect bits, as the system's drag loop knows them.
enum ReceiverEffect : std::uint32_t
{
    kEffectNone = 0,
    kEffectCopy = 1,
    kEffectMove = 2,
    kEffectLink = 4,
    kEffectScroll = 16,
    kEffectMoveScroll = 32,
};

// Key state bits while the drag hovers.
enum KeyState : std::uint32_t
{
    kKeyShift = 1,
    kKeyControl = 2,
    kKeyAlt = 4,
};

// One drag in progress.
struct Session
{
    AM_Clipboard::Items items;
    std::uint32_t keyState = 0;
    std::uint32_t allowedEffects = kEffectCopy | kEffectMove | kEffectLink;
    std::uint32_t dropEffect = kEffectNone; // what the drop would do, as last answered
};

// What a receiver answers while the drag hovers; "%1" in the label stands for the item name.
struct HoverQuery
{
    std::string label = "Not Allowed";
    std::string itemName;
    std::uint32_t dropEffect = kEffectNone;
};

class Receiver
{
public:
    virtual ~Receiver() = default;
    // Once, when the drag enters the editor.
    virtual void examine(Session& session) = 0;
    // While the drag hovers.
    virtual void dropVerdict(HoverQuery& query, Session& session) = 0;
    virtual void idle() {}
    // True when the drop started something.
    virtual bool drop(Session& session) = 0;
};

// The effect both sides allow; with preferModifier and Control held a link or move is
// preferred over a copy, otherwise a move over a link. Stored in the session and the query.
inline std::uint32_t chooseDropEffect(HoverQuery& query, Session& session, std::uint32_t receiverEffects,
                                      bool preferModifier)
{
    const std::uint32_t allowed = receiverEffects & session.allowedEffects;
    static constexpr std::uint32_t kModifierOrder[] = {kEffectLink, kEffectMove, kEffectScroll, kEffectMoveScroll,
                                                       kEffectCopy};
    static constexpr std::uint32_t kPlainOrder[] = {kEffectMove, kEffectLink, kEffectMoveScroll, kEffectScroll,
                                                    kEffectCopy};
    const auto& order = preferModifier && (session.keyState & kKeyControl) ? kModifierOrder : kPlainOrder;
    std::uint32_t effect = kEffectNone;
    for (std::uint32_t candidate : order)
        if (allowed & candidate)
        {
            effect = candidate;
            break;
        }
    session.dropEffect = effect;
    query.dropEffect = effect;
    return effect;
}

} // namespace AM_DragDrop
