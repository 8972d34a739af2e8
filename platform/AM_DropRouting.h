#pragma once

// How a drag over the editor window reaches the editor. The window's drop layer translates
// the system's drag into one RoutedDrop per drag and calls the editor's DropRoute with it
// while the item hovers, when it is dropped and when it leaves; the editor hands it on to
// the control under the point. Both sides only see this header, so the window code needs
// nothing of the editor and tests drive the editor without a window.

#include "platform/AM_DragDrop.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AM_DragDrop
{

struct RoutedDrop
{
    // Where the item is, in window pixels.
    float x = 0.0f;
    float y = 0.0f;
    // The dragged items, the held keys and the effects the source allows.
    Session session;
    // The current target's answer: effect, the text shown and its argument, a count.
    DropQuery answer;
    // Choices the target offers for the drop (a list of names), empty when none.
    std::vector<std::string> answerValues;
    // Set by a target that stored the drop in a preset list: lists of that name reload
    // once the drag is over.
    std::string targetPresetList;

    // No target: nothing allowed, nothing to show.
    void resetAnswer()
    {
        answer = DropQuery{};
        answer.text.clear();
        answerValues.clear();
        answer.count = static_cast<std::int32_t>(answerValues.size());
    }

    // The platform layer refreshes its drag feedback when this is set (and clears it).
    bool feedbackChanged = false;
    // Over a place that takes nothing: "Not Allowed", no effect, no argument. Flags a
    // change unless nothing was shown before.
    void setNotAllowed()
    {
        if (!answer.text.empty()) feedbackChanged = true;
        answer.count = 0;
        answer.effect = kEffectNone;
        answer.text = "Not Allowed";
        answer.argumentValue.clear();
    }
    // A receiver's answer becomes the current one; the feedback is flagged as changed when
    // the text differs, or when the same shown text has another argument.
    void noteFeedback(const DropQuery& reply)
    {
        if (reply.text != answer.text)
            feedbackChanged = true;
        else if (!reply.text.empty() && reply.argumentValue != answer.argumentValue)
            feedbackChanged = true;
        answer = reply;
    }
};

// The editor, as the window's drop layer sees it.
class DropRoute
{
public:
    virtual ~DropRoute() = default;
    // While the item hovers (the first call is the enter): the effect a drop would have.
    virtual std::uint32_t dragOver(RoutedDrop& drop) = 0;
    // The item was released over the editor.
    virtual void dropOn(RoutedDrop& drop) = 0;
    // The item left the editor without a drop.
    virtual void dragLeave(RoutedDrop& drop) = 0;
    // The drag is over: after a drop, and after a leave.
    virtual void dropDone(RoutedDrop& drop) = 0;
};

// The answer of a target that takes nothing.
inline DropQuery refusingAnswer()
{
    return DropQuery{0, "Not Allowed", std::string(), std::string(), kEffectNone};
}

// A control that takes drops over its own area (a drop receiver; Receiver here names the
// target of drags over the whole editor). One that overrides only dropHere refuses every
// drag: entering sets the refusing answer, hovering keeps whatever the answer is.
class DropTarget
{
public:
    virtual ~DropTarget() = default;
    virtual void dropEnter(RoutedDrop& drop)
    {
        drop.answer = refusingAnswer();
        drop.answerValues.clear();
    }
    // Fills drop.answer (and answerValues) with what a drop here would do.
    virtual void dropOver(RoutedDrop& drop) { (void)drop; }
    virtual void dropLeave(RoutedDrop& drop) { (void)drop; }
    virtual void dropHere(RoutedDrop& drop) = 0;
};

} // namespace AM_DragDrop
