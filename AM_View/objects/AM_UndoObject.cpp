/*
 * Records editor changes as trees of undo records and moves back and forth through the committed
 * steps. addUndo collects records in the open step and captures their state before the change, so
 * it has to run before the change is made; commit captures the state after it and keeps or deletes
 * the step. In the history the done steps stand before the undone ones, and undo and redo move
 * that border by one step. Because deleting a record also deletes its later siblings, a chain must
 * be unlinked before a part of it is deleted.
 */
#include "AM_View/objects/AM_UndoObject.h"

#include <cstring>

AM_UndoObject::AM_UndoObject(const char* message) : AM_GuiObject(nullptr)
{
    setName(message);
}

// The tree of an undo record holds only undo records.
AM_UndoObject* AM_UndoObject::firstChildOf(const AM_UndoObject* record)
{
    return record ? static_cast<AM_UndoObject*>(record->getFirstChild()) : nullptr;
}

AM_UndoObject* AM_UndoObject::nextOf(const AM_UndoObject* record)
{
    return record ? static_cast<AM_UndoObject*>(record->getNext()) : nullptr;
}

void AM_UndoObject::detachFollowing()
{
    // Both links are cleared, so each half can be deleted or extended without reaching the other.
    if (AM_UndoObject* following = nextOf(this)) following->previous = nullptr;
    next = nullptr;
}

void AM_UndoObject::beginChain(AM_UndoObject* record, bool only)
{
    for (; record; record = only ? nullptr : nextOf(record))
    {
        record->captureBefore();
        // The limit holds for the top level only: children all belong to the record, so their
        // whole chain is walked.
        beginChain(firstChildOf(record), false);
    }
}

bool AM_UndoObject::chainChanged(AM_UndoObject* record, bool only)
{
    bool changed = false;
    for (; record; record = only ? nullptr : nextOf(record))
    {
        // Each call on its own line: none may be skipped once a change is known.
        const bool own = record->captureAfter();
        const bool below = chainChanged(firstChildOf(record), false);
        changed = changed || own || record->alwaysRecord || below;
    }
    return changed;
}

namespace
{
// Undo and redo walk alike: the record's own step, its children, then (unless only) the
// records after it; the done flag changes last.
void replayChain(AM_UndoObject* record, bool only, void (AM_UndoObject::*step)(), bool done)
{
    // Undo does not reverse the order: a step A with children B and C runs A, B, C both ways, so
    // records must not depend on being undone last to first.
    if (!record) return;
    (record->*step)();
    replayChain(AM_UndoObject::firstChildOf(record), false, step, done);
    if (!only) replayChain(AM_UndoObject::nextOf(record), false, step, done);
    record->setDone(done);
}
} // namespace

void AM_UndoObject::undoChain(AM_UndoObject* record, bool only)
{
    // The pointer names a virtual function, so the call through it still reaches the override of
    // each record.
    replayChain(record, only, &AM_UndoObject::undo, false);
}

void AM_UndoObject::redoChain(AM_UndoObject* record, bool only)
{
    replayChain(record, only, &AM_UndoObject::redo, true);
}

AM_UndoObject* AM_UndoObject::lastDone(AM_UndoObject* record)
{
    if (!record) return nullptr;
    while (AM_UndoObject* n = nextOf(record))
    {
        if (!n->done) break;
        record = n;
    }
    return record->done ? record : nullptr;
}

AM_UndoObject* AM_UndoObject::firstNotDone(AM_UndoObject* record)
{
    for (; record; record = nextOf(record))
        if (!record->done) return record;
    return nullptr;
}

AM_UndoHistory::~AM_UndoHistory()
{
    delete open;
    delete history;
}

void AM_UndoHistory::addUndo(AM_UndoObject* record)
{
    if (!record) return;
    if (open && record->canMerge())
    {
        const AM_UndoObject* openChild = AM_UndoObject::firstChildOf(open);
        // The record already in the step holds the earlier state, so the newer one can go. The
        // caller must not use its pointer after addUndo, since it may be deleted here.
        if (std::strcmp(record->getTypeName(), open->getTypeName()) == 0 ||
            (openChild && std::strcmp(record->getTypeName(), openChild->getTypeName()) == 0))
        {
            delete record;
            return;
        }
    }
    if (open)
        open->add(record);
    else
        open = record;
    // Only the new record and its children are captured; records that joined the step earlier keep
    // the state they took then.
    record->captureBefore();
    AM_UndoObject::beginChain(AM_UndoObject::firstChildOf(record), false);
}

bool AM_UndoHistory::commit()
{
    if (!open) return false;
    AM_UndoObject* step = open;
    open = nullptr;
    const bool own = step->captureAfter();
    const bool below = AM_UndoObject::chainChanged(AM_UndoObject::firstChildOf(step), false);
    if (!(own || step->getAlwaysRecord() || below))
    {
        delete step;
        return false;
    }
    // A new step replaces whatever had been undone: the redo branch is cut.
    if (AM_UndoObject* cut = AM_UndoObject::firstNotDone(history))
    {
        // When every step is undone there is no done step to unlink from, and the whole chain
        // goes. Otherwise, with steps 1, 2, 3 and only 3 undone, step 2 is detached from 3 before
        // 3 is deleted.
        if (cut == history)
            history = nullptr;
        else
            AM_UndoObject::lastDone(history)->detachFollowing();
        delete cut;
    }
    if (history)
        history->appendSibling(step);
    else
        history = step;
    dropOldestSteps();
    return true;
}

std::int32_t AM_UndoHistory::stepCount() const
{
    std::int32_t n = 0;
    // Counts top-level steps only; the child records inside a step do not use up the limit.
    for (const AM_UndoObject* r = history; r; r = AM_UndoObject::nextOf(r))
        ++n;
    return n;
}

void AM_UndoHistory::dropOldestSteps()
{
    const std::int32_t excess = stepCount() - kMaxSteps;
    if (excess <= 0) return;
    AM_UndoObject* lastDropped = history;
    // With 31 steps the excess is 1, the loop does not run, and just the first step is dropped.
    for (std::int32_t i = 1; i < excess; ++i)
        lastDropped = AM_UndoObject::nextOf(lastDropped);
    // Read before detaching, which clears the link to it.
    AM_UndoObject* keptFirst = AM_UndoObject::nextOf(lastDropped);
    lastDropped->detachFollowing();
    delete history; // the dropped steps only: their chain now ends at lastDropped
    history = keptFirst;
}

void AM_UndoHistory::clear()
{
    delete open;
    open = nullptr;
    delete history;
    history = nullptr;
}

void AM_UndoHistory::clearCommitted()
{
    delete history;
    history = nullptr;
}

bool AM_UndoHistory::undo()
{
    AM_UndoObject* step = AM_UndoObject::lastDone(history);
    if (!step) return false;
    // Steps are siblings, so without the limit the walk would run on into the steps after this
    // one.
    AM_UndoObject::undoChain(step, true);
    return true;
}

bool AM_UndoHistory::redo()
{
    AM_UndoObject* step = AM_UndoObject::firstNotDone(history);
    if (!step) return false;
    AM_UndoObject::redoChain(step, true);
    return true;
}
