// Drags over the editor: the window's drop layer reports them here and the view manager
// hands each to the control under the item, or to the receiver that takes the whole editor
// while an archive operation runs.

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The drop description sits below and right of the pointer, clear of the drag cursor.
constexpr float kLabelOffset = 16.0f;
constexpr float kLabelPadding = 6.0f;
constexpr float kLabelHeight = 18.0f;
constexpr float kLabelFontSize = 11.0f;

bool overlaps(const AM_Rect& a, const AM_Rect& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Whether the control is still in the tree below root (a drop may have rebuilt a part).
bool inTree(const AM_ViewControl* root, const AM_ViewControl* wanted)
{
    for (const AM_ViewControl* c = root; c; c = c->nextControl())
    {
        if (c == wanted) return true;
        if (inTree(c->firstChildControl(), wanted)) return true;
    }
    return false;
}

AM_DragDrop::DropTarget* dropPart(AM_ViewControl* control)
{
    return dynamic_cast<AM_DragDrop::DropTarget*>(control);
}
} // namespace

void AM_ViewMan::startDropSession(AM_DragDrop::RoutedDrop& drop)
{
    if (dropSessionHook) input.globalDropReceiver = dropSessionHook(drop.session);
}

std::uint32_t AM_ViewMan::dragOver(AM_DragDrop::RoutedDrop& drop)
{
    if (!input.dragRunning) startDropSession(drop);
    input.dragRunning = true;
    // The window widens other programs' drags with the effects a target carries out on its
    // own; a drag of ours keeps to what its initiator allows.
    if (dragOut.running) drop.session.allowedEffects &= dragOut.allowed;
    if (AM_DragDrop::Receiver* global = input.globalDropReceiver)
    {
        global->dropVerdict(drop.answer, drop.session);
        showDropDescription(drop);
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
        showDropDescription(drop);
        return drop.answer.effect;
    }
    receiver->dropOver(drop);
    showDropDescription(drop);
    return drop.answer.effect;
}

void AM_ViewMan::dropOn(AM_DragDrop::RoutedDrop& drop)
{
    hideDropDescription();
    // A drag of ours that comes down on this editor: the initiator hears of it after a move.
    if (dragOut.running) dragOut.droppedHere = true;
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
    hideDropDescription();
    input.dragRunning = false;
}

void AM_ViewMan::dropDone(AM_DragDrop::RoutedDrop& drop)
{
    hideDropDescription();
    input.dragRunning = false;
    setActiveControl(nullptr, 0);
    // The pointer is back over the editor without a button: hover follows it again.
    handleMouseHover(vec2{drop.x, drop.y});
    if (!drop.targetPresetList.empty() && getViewInterface() && presetListRefresher)
        presetListRefresher(drop.targetPresetList);
}

// --- the drop description ---------------------------------------------------------------

void AM_ViewMan::showDropDescription(const AM_DragDrop::RoutedDrop& drop)
{
    std::string text = AM_DragDrop::shownText(drop.answer);
    if (text.empty() && drop.answer.effect == AM_DragDrop::kEffectNone)
        text = AM_Locale::getString(runtime ? runtime->locale.get() : nullptr, "Not Allowed");
    const vec2 p = convertPoint(vec2{drop.x, drop.y});
    float width = 0.0f;
    if (AM_Context* context = getContext())
    {
        context->setFont(nullptr);
        context->setFontSize(kLabelFontSize);
        width = context->measureTextWidth(text);
    }
    AM_Rect box{p.x + kLabelOffset, p.y + kLabelOffset, std::ceil(width) + 2.0f * kLabelPadding, kLabelHeight};
    // Kept inside the editor: near its right or bottom edge the label goes left or up.
    if (rootControl)
    {
        const AM_Rect& all = rootControl->getBounds();
        if (box.x + box.width > all.x + all.width) box.x = std::max(all.x, p.x - kLabelOffset - box.width);
        if (box.y + box.height > all.y + all.height) box.y = std::max(all.y, p.y - kLabelOffset - box.height);
    }
    if (text == dropLabel.text && box.x == dropLabel.box.x && box.y == dropLabel.box.y &&
        box.width == dropLabel.box.width)
        return;
    if (!dropLabel.text.empty()) invalidateRect(dropLabel.box);
    dropLabel.text = std::move(text);
    dropLabel.box = box;
    invalidateRect(dropLabel.box);
}

void AM_ViewMan::hideDropDescription()
{
    if (dropLabel.text.empty()) return;
    invalidateRect(dropLabel.box);
    dropLabel.text.clear();
    dropLabel.box = {};
}

void AM_ViewMan::drawDropDescription(AM_Context& context, const AM_Rect& dirty)
{
    if (dropLabel.text.empty() || !overlaps(dropLabel.box, dirty)) return;
    context.noteOperation("dropDescription");
    context.setColourRGBA32(0x202020e0u);
    context.fillRect(dropLabel.box);
    context.setColourRGBA32(0xf0f0f0ffu);
    context.strokeRect(dropLabel.box, 1.0f);
    context.setFont(nullptr);
    context.setFontSize(kLabelFontSize);
    const AM_Rect inner{dropLabel.box.x + kLabelPadding, dropLabel.box.y, dropLabel.box.width - 2.0f * kLabelPadding,
                        dropLabel.box.height};
    context.drawText(dropLabel.text.c_str(), inner, 0, 1);
}

// --- drags out of the editor ------------------------------------------------------------

void AM_ViewMan::startDragSession(AM_Clipboard::Initiator* initiator)
{
    if (dragOut.running) return; // one drag at a time; the running one keeps its items
    dragOut.items.clear();
    dragOut.initiator = initiator;
    dragOut.start = input.lastMouseDown;
    dragOut.pressed = now();
    dragOut.droppedHere = false;
    input.gestureOnControl = initiator != nullptr;
}

void AM_ViewMan::runDragOut(const vec2& point)
{
    AM_Clipboard::Initiator* initiator = dragOut.initiator;
    dragOut.items.clear();
    initiator->fillDragItems(dragOut.items);
    const std::uint32_t allowed = initiator->allowedDragEffects();
    std::uint32_t effect = AM_DragDrop::kEffectNone;
    if (dragOut.items.items().empty())
        AM_STD::logText("(AM_ViewMan::runDragOut) the drag has no items.");
    else if (!dragOut.runner)
        AM_STD::logText("(AM_ViewMan::runDragOut) this window cannot start a drag.");
    else
    {
        // A drag over this editor makes its drop targets the active control in turn; the
        // press still belongs to the control that started the drag.
        AM_ViewControl* pressed = input.activeControl;
        dragOut.running = true;
        dragOut.droppedHere = false;
        dragOut.allowed = allowed;
        effect = dragOut.runner(dragOut.items, allowed);
        dragOut.running = false;
        if (input.activeControl != pressed && pressed && rootControl && inTree(rootControl, pressed))
        {
            setActiveControl(pressed, 0);
            input.gestureOnControl = true;
        }
    }
    // Files the target moved are gone from here; promised files were made for the target
    // and never were ours.
    if (effect == AM_DragDrop::kMove)
    {
        std::vector<AM_Clipboard::WidePath> moved;
        for (const AM_Clipboard::Item& item : dragOut.items.items())
            for (const AM_Clipboard::Entry& entry : item.entries())
                if (entry.kind == AM_Clipboard::kPathEntry && !entry.promised)
                    if (const auto* path = std::get_if<AM_Clipboard::WidePath>(&entry.value))
                    {
                        moved.push_back(*path);
                        break;
                    }
        if (!moved.empty()) initiator->afterMove(moved, dragOut.droppedHere);
    }
    const std::string refresh = initiator->presetListToRefresh();
    dragOut.initiator = nullptr;
    dragOut.items.clear();
    // The button went up inside the drag: the press ends here, and hover follows again.
    handleMouseUp(point);
    handleMouseHover(point);
    if (!refresh.empty() && presetListRefresher) presetListRefresher(refresh);
}
