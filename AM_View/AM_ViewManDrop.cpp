// Drags over the editor: the window's drop layer reports them here and the view manager
// hands each to the control under the item, or to the receiver that takes the whole editor
// while an archive operation runs.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"

namespace
{
AM_DragDrop::DropTarget* dropPart(AM_ViewControl* control)
{
    return dynamic_cast<AM_DragDrop::DropTarget*>(control);
}
} // namespace

std::uint32_t AM_ViewMan::dragOver(AM_DragDrop::RoutedDrop& drop)
{
    input.dragRunning = true;
    if (AM_DragDrop::Receiver* global = input.globalDropReceiver)
    {
        global->dropVerdict(drop.answer, drop.session);
        return drop.answer.effect;
    }
    const vec2 p = convertPoint(vec2{drop.x, drop.y});
    AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
    AM_DragDrop::DropTarget* receiver = dropPart(hit);
    AM_ViewControl* target = receiver ? hit : nullptr;
    AM_ViewControl* previous = input.activeControl;
    if (target != previous)
    {
        // The previous target's answer must not stay on show over a control that says
        // nothing or answers differently.
        drop.resetAnswer();
        if (AM_DragDrop::DropTarget* left = dropPart(previous)) left->dropLeave(drop);
        setActiveControl(target, 0);
        if (receiver) receiver->dropEnter(drop);
    }
    if (!receiver)
    {
        drop.resetAnswer();
        return drop.answer.effect;
    }
    receiver->dropOver(drop);
    return drop.answer.effect;
}

void AM_ViewMan::dropOn(AM_DragDrop::RoutedDrop& drop)
{
    if (AM_DragDrop::Receiver* global = input.globalDropReceiver)
    {
        global->drop(drop.session);
        return;
    }
    const vec2 p = convertPoint(vec2{drop.x, drop.y});
    AM_ViewControl* hit = rootControl ? rootControl->getControlInPoint(p, false, nullptr) : nullptr;
    if (AM_DragDrop::DropTarget* receiver = dropPart(hit)) receiver->dropHere(drop);
}

void AM_ViewMan::dragLeave(AM_DragDrop::RoutedDrop& drop)
{
    if (AM_DragDrop::Receiver* global = input.globalDropReceiver) global->leave(drop.session);
    if (AM_DragDrop::DropTarget* target = dropPart(input.activeControl)) target->dropLeave(drop);
    drop.resetAnswer();
    input.dragRunning = false;
}

void AM_ViewMan::dropDone(AM_DragDrop::RoutedDrop& drop)
{
    input.dragRunning = false;
    setActiveControl(nullptr, 0);
    // The pointer is back over the editor without a button: hover follows it again.
    handleMouseHover(vec2{drop.x, drop.y});
    if (!drop.targetPresetList.empty() && getViewInterface() && presetListRefresher)
        presetListRefresher(drop.targetPresetList);
}
