#pragma once

#include <cstdint>

#include "AM_View/objects/AM_GuiObject.h"

// One undoable change of the editor, and the history the view manager keeps of them.
//
// The records of one step are children of the step's first record; the steps of a
// history follow each other as next siblings, oldest first. Deleting a record deletes
// its children and every record after it, so cutting a history is one unlink and one
// delete. A record captures the state before the change when it is added, the state
// after it when its step is committed, and restores either on undo and redo. GUI thread
// only.
class AM_UndoObject : public AM_GuiObject
{
public:
    // The record's message text becomes its name (cut to 31 characters).
    explicit AM_UndoObject(const char* message);

    virtual const char* getTypeName() const { return "UndoObject"; }
    // True drops this record when the open step already holds one of the same type name.
    virtual bool canMerge() const { return false; }
    virtual void captureBefore() {}
    // Stores the state after the change; answers whether anything changed.
    virtual bool captureAfter() { return false; }
    virtual void undo() {}
    virtual void redo() {}
    virtual void* getSubject() const { return nullptr; }

    bool isDone() const { return done != 0; }
    void setDone(bool d) { done = d ? 1 : 0; }
    bool getAlwaysRecord() const { return alwaysRecord != 0; }

    // The chain walks: the record, its children and (unless `only`) the records after it.
    static void beginChain(AM_UndoObject* record, bool only);
    // Every record of the walk has captureAfter called, also after one reported a change.
    static bool chainChanged(AM_UndoObject* record, bool only);
    static void undoChain(AM_UndoObject* record, bool only);
    static void redoChain(AM_UndoObject* record, bool only);
    // The last record of the leading run of done records; null when the first is undone.
    static AM_UndoObject* lastDone(AM_UndoObject* record);
    // The first record that is not done; null when all are.
    static AM_UndoObject* firstNotDone(AM_UndoObject* record);

    static AM_UndoObject* firstChildOf(const AM_UndoObject* record);
    static AM_UndoObject* nextOf(const AM_UndoObject* record);
    // Ends the sibling chain after this record; the records that followed keep their
    // own chain and are the caller's.
    void detachFollowing();

protected:
    std::uint8_t done = 1;
    std::uint8_t alwaysRecord = 0;
};

// The undo history of one editor: committed steps, and the step being recorded.
class AM_UndoHistory
{
public:
    // Older steps fall out of the history once it holds more.
    static constexpr std::int32_t kMaxSteps = 30;

    AM_UndoHistory() = default;
    ~AM_UndoHistory();
    AM_UndoHistory(const AM_UndoHistory&) = delete;
    AM_UndoHistory& operator=(const AM_UndoHistory&) = delete;

    // Takes ownership. A mergeable record whose type the open step already has (as its
    // first record or that record's first child) is deleted; otherwise it opens the step
    // or joins it, and it and its children capture their state before the change.
    void addUndo(AM_UndoObject* record);
    // Closes the open step: it joins the history when one of its records reports a
    // change (or must always be recorded), replacing the steps that had been undone;
    // otherwise it is deleted. Answers whether it joined.
    bool commit();
    // Undoes the newest done step, or redoes the oldest undone one; false when there is none.
    bool undo();
    bool redo();

    // Deletes the open step and every committed one.
    void clear();
    // Deletes every committed step; the open one goes on recording.
    void clearCommitted();
    // Steps in the history, done or undone.
    std::int32_t stepCount() const;
    bool canUndo() const { return AM_UndoObject::lastDone(history) != nullptr; }
    bool canRedo() const { return AM_UndoObject::firstNotDone(history) != nullptr; }

    AM_UndoObject* getFirstStep() const { return history; }
    AM_UndoObject* getOpenStep() const { return open; }

private:
    void dropOldestSteps();

    // The history's first step and the step being recorded (undoFirst and undoCurrent of
    // the view manager, which keeps them here).
    AM_UndoObject* history = nullptr;
    AM_UndoObject* open = nullptr;
};
