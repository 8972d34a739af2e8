/*
 * Records edits so they can be taken back: a parameter's value or data block, a control's bounds,
 * and the removal of a control. Each record reads the old state when it is built; captureAfter
 * later takes the new state and returns whether there is a step to keep. For a removal,
 * captureAfter is also what takes the control out of the tree. Undo and redo then run the same
 * code with the old or the new state.
 */
#include "AM_View/control/AM_ViewControlUndo.h"

#include <cmath>
#include <cstring>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
AM_View_Interface* interfaceOf(AM_ViewMan* viewMan)
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

bool differs(float a, float b)
{
    // NaN on either side counts as a change, even against another NaN.
    return std::isnan(a) || std::isnan(b) || a != b;
}
} // namespace

// --- one parameter ------------------------------------------------------------------------

AM_ViewControl_ParameterUndo::AM_ViewControl_ParameterUndo(AM_ViewMan* vm, const char* text,
                                                           const AM_ParamInfo* p, AM_ViewControl* r)
    : AM_UndoObject(text), viewMan(vm), definition(p), reveal(r)
{
    captureOld();
}

// Does not capture: during base construction parameter() would resolve to the base version and
// find no definition. The derived constructor has to do it.
AM_ViewControl_ParameterUndo::AM_ViewControl_ParameterUndo(AM_ViewMan* vm, const char* text, AM_ViewControl* r)
    : AM_UndoObject(text), viewMan(vm), reveal(r)
{
}

std::int32_t AM_ViewControl_ParameterUndo::blockLength(const AM_ParamInfo& p) const
{
    // For the block kind, maxValue holds the size in bytes: 512 means a block of 512 bytes.
    return static_cast<std::int32_t>(p.maxValue);
}

void AM_ViewControl_ParameterUndo::captureOld()
{
    const AM_ParamInfo* p = parameter();
    AM_View_Interface* vi = interfaceOf(viewMan);
    if (!p || !vi) return;
    const std::uint32_t kind = p->kindLow();
    if (kind == kBlockKind)
    {
        const std::int32_t length = blockLength(*p);
        const auto* data = static_cast<const std::uint8_t*>(vi->getParameterValueComplex(p->ParamID, false));
        // The bytes are copied, since the engine's block changes with the edit. Without data
        // oldBlock stays empty, and apply then sends nothing on undo.
        if (length > 0 && data) oldBlock.assign(data, data + length);
    }
    else if (isValueKind(kind))
        oldValue = vi->getParameterValue(p->ParamID, false);
}

float AM_ViewControl_ParameterUndo::currentValue(const AM_ParamInfo& p) const
{
    AM_View_Interface* vi = interfaceOf(viewMan);
    return vi ? vi->getParameterValue(p.ParamID, false) : oldValue;
}

bool AM_ViewControl_ParameterUndo::captureAfter()
{
    const AM_ParamInfo* p = parameter();
    if (!p) return false;
    const std::uint32_t kind = p->kindLow();
    if (isValueKind(kind))
    {
        newValue = currentValue(*p);
        return differs(newValue, oldValue);
    }
    // Kinds that are not captured still count as a step, which on undo and redo only shows the
    // control.
    if (kind != kBlockKind) return true;
    const std::int32_t length = blockLength(*p);
    AM_View_Interface* vi = interfaceOf(viewMan);
    if (length < 1 || !vi) return false;
    const auto* data = static_cast<const std::uint8_t*>(vi->getParameterValueComplex(p->ParamID, false));
    if (!data) return false;
    // Equal size and content means nothing was changed. An empty oldBlock differs in size from any
    // real block, so that case is kept as a step.
    if (oldBlock.size() == static_cast<std::size_t>(length) && std::memcmp(data, oldBlock.data(), oldBlock.size()) == 0)
        return false;
    newBlock.assign(data, data + length);
    return true;
}

void AM_ViewControl_ParameterUndo::apply(float value, const std::vector<std::uint8_t>& block)
{
    const AM_ParamInfo* p = parameter();
    AM_View_Interface* vi = interfaceOf(viewMan);
    if (p && vi)
    {
        const std::uint32_t kind = p->kindLow();
        if (isValueKind(kind))
            vi->view_setParameter(p->ParamID, &value);
        else if (kind == kBlockKind && !block.empty())
            vi->view_setParameter(p->ParamID, block.data());
    }
    // Also a kind that stored nothing shows where the step happened.
    if (reveal) reveal->requestVisible();
}

void AM_ViewControl_ParameterUndo::undo() { apply(oldValue, oldBlock); }

void AM_ViewControl_ParameterUndo::redo() { apply(newValue, newBlock); }

std::string AM_ViewControl_ParameterUndo::getDetail() const
{
    const AM_ParamInfo* p = parameter();
    return p ? std::string(p->longName) : std::string();
}

AM_ViewControl_ParameterUndoPort::AM_ViewControl_ParameterUndoPort(AM_ViewMan* vm, const char* text,
                                                                   std::uint32_t portIndex, AM_ViewControl* control)
    : AM_ViewControl_ParameterUndo(vm, text, control), port(portIndex)
{
    // By now `port` is set and the overridden parameter() is in effect, so the old value is read
    // through the port.
    captureOld();
}

const AM_ParamInfo* AM_ViewControl_ParameterUndoPort::parameter() const
{
    AM_View_Interface* vi = interfaceOf(viewMan);
    const AM_ParameterPort* p = reveal ? reveal->getPort(static_cast<std::int32_t>(port)) : nullptr;
    // An unconnected port gives null, which makes capturing and applying do nothing.
    if (!vi || !p || p->parameter < 0) return nullptr;
    return vi->getParamInfo(p->parameter, false);
}

// The control's own last value: an edit the engine has not answered yet still counts.
float AM_ViewControl_ParameterUndoPort::currentValue(const AM_ParamInfo&) const
{
    const AM_ParameterPort* p = reveal ? reveal->getPort(static_cast<std::int32_t>(port)) : nullptr;
    return p ? p->value : oldValue;
}

// Call this before the value is changed, as the record reads the old value on construction. False
// means that nothing was recorded.
bool AM_ViewControl::recordParameterUndo(std::int32_t portIndex)
{
    AM_View_Interface* vi = interfaceOf(getViewMan());
    const AM_ParameterPort* p = getPort(portIndex);
    if (!vi || !p || p->parameter < 0) return false;
    const AM_ParamInfo* info = vi->getParamInfo(p->parameter, false);
    if (!info) return false;
    if (info->flags & (kParam_NotInMenus | kParam_ButtonHint)) return false;
    const std::uint32_t kind = info->kindLow();
    if (!AM_ViewControl_ParameterUndo::isValueKind(kind) && kind != AM_ViewControl_ParameterUndo::kBlockKind)
        return false;
    // The undo history takes ownership of the record, so it is not deleted here.
    getViewMan()->addUndo(new AM_ViewControl_ParameterUndoPort(getViewMan(), "Change Parameter",
                                                               static_cast<std::uint32_t>(portIndex), this));
    return true;
}

// --- bounds -------------------------------------------------------------------------------

AM_ViewControl_BoundsUndo::AM_ViewControl_BoundsUndo(AM_ViewControl* c, const char* text, std::int32_t r)
    : AM_UndoObject(text), control(c), resize(r)
{
    if (control) oldBounds = control->getBounds();
}

bool AM_ViewControl_BoundsUndo::captureAfter()
{
    if (!control) return false;
    newBounds = control->getBounds();
    // Compares size as well as position even if resize is 0.
    return newBounds.x != oldBounds.x || newBounds.y != oldBounds.y || newBounds.width != oldBounds.width ||
           newBounds.height != oldBounds.height;
}

void AM_ViewControl_BoundsUndo::restore(const AM_Rect& target)
{
    if (!control) return;
    const AM_Rect& now = control->getBounds();
    const float dx = target.x - now.x;
    const float dy = target.y - now.y;
    // Going from x 30, width 60 back to x 10, width 100 gives dx = -20 and the arguments 20 on the
    // left and 100 - 60 - 20 = 20 on the right; 60 + 20 + 20 is the wanted 100.
    if (resize)
        control->resizeBy(-dx, -dy, target.width - now.width + dx, target.height - now.height + dy, false);
    else
        control->moveBy(dx, dy, false, false);
}

// --- removal ------------------------------------------------------------------------------

AM_ViewControl_DeleteUndo::AM_ViewControl_DeleteUndo(const char* text, AM_ViewControl* c)
    : AM_UndoObject(text), control(c)
{
    if (!control) return;
    // Parent and previous sibling must be read while the control is still linked; undo finds the
    // old place through them.
    parent = control->parentControl();
    previous = dynamic_cast<AM_ViewControl*>(control->getPrevious());
}

AM_ViewControl_DeleteUndo::~AM_ViewControl_DeleteUndo()
{
    // Only a removal that was carried out and not undone leaves the control to the record.
    if (removed && isDone()) delete control;
}

void AM_ViewControl_DeleteUndo::removeFromTree()
{
    // The flag makes a second call harmless, whether it comes from captureAfter or redo.
    if (!control || removed) return;
    AM_ViewMan* vm = control->getViewMan();
    control->unlink();
    control->setDisposing(true, false);
    removed = true;
    if (vm)
    {
        // The manager drops its references and rebuilds its chains after the unlinking, so that
        // the chains are built from a tree without the control.
        vm->forgetControl(control);
        vm->updateTimerChain();
        vm->updateDisplayChain();
    }
    if (parent) parent->invalidate();
}

bool AM_ViewControl_DeleteUndo::captureAfter()
{
    removeFromTree();
    return control != nullptr;
}

void AM_ViewControl_DeleteUndo::undo()
{
    if (!control || !removed) return;
    // With siblings A, B, C and B removed, `previous` is A and B goes back in front of C. If C was
    // removed, A has no next and C is appended. A removed first child has no `previous` and goes
    // in front of the parent's present first child.
    if (previous)
    {
        if (AM_Tree* following = previous->getNext())
            control->insertBefore(following);
        else
            previous->appendSibling(control);
    }
    else if (parent)
    {
        if (AM_Tree* first = parent->getFirstChild())
            control->insertBefore(first);
        else
            parent->add(control);
    }
    // Clearing the flag hands the control back to the tree: the destructor no longer deletes it,
    // and redo can remove it again.
    removed = false;
    control->setDisposing(false, false);
    if (AM_ViewMan* vm = control->getViewMan())
    {
        vm->updateTimerChain();
        vm->updateDisplayChain();
    }
    control->invalidate();
}
