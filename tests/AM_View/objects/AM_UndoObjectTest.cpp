/*
 * Checks undo records and the history that lines them up as steps. Siblings are successive steps,
 * while children belong to one step and are undone and redone with it. addUndo captures the state
 * before a change, the test then changes the value, and commit captures the state after it and
 * decides whether the step is kept. ValueUndo does this for a plain int and logs its captures, so
 * the tests can check the order of calls as well as the values.
 */
#include "AM_View/objects/AM_UndoObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A record that changes one shared integer, with a trace of the calls it receives.
struct ValueUndo : AM_UndoObject
{
    // Both references are borrowed from the test, which declares the variables ahead of the
    // history so that they outlive it.
    int& target;
    std::vector<std::string>& trace;
    int before = 0;
    int after = 0;
    bool mergeable = false;
    // Can be changed per record, since addUndo compares type names when it looks for mergeable
    // duplicates.
    const char* type = "ValueUndo";

    ValueUndo(int& t, std::vector<std::string>& tr, const char* message) : AM_UndoObject(message), target(t), trace(tr)
    {
    }
    const char* getTypeName() const override { return type; }
    bool canMerge() const override { return mergeable; }
    void captureBefore() override
    {
        before = target;
        trace.push_back(std::string("before ") + getName());
    }
    bool captureAfter() override
    {
        after = target;
        trace.push_back(std::string("after ") + getName());
        // Tells commit whether the step is worth keeping; a record with equal values counts as
        // unchanged.
        return after != before;
    }
    void undo() override { target = before; }
    void redo() override { target = after; }
};
} // namespace

TEST(UndoObject, ConstructionKeepsTheMessageAsName)
{
    AM_UndoObject r("a message text of more than thirty-one characters");
    // The name keeps the first 31 characters and drops the rest.
    EXPECT_STREQ(r.getName(), "a message text of more than thi");
    EXPECT_TRUE(r.isDone());
    EXPECT_FALSE(r.getAlwaysRecord());
    EXPECT_STREQ(r.getTypeName(), "UndoObject");
    EXPECT_EQ(r.getObjectId(), 0);
}

// Stopping at the first record that reports a change would leave the others without their after
// value, and a later redo would then set them to a stale one.
TEST(UndoObject, ChainChangedAsksEveryRecordEvenAfterAChange)
{
    int value = 0;
    std::vector<std::string> trace;
    auto* first = new ValueUndo(value, trace, "first");
    first->add(new ValueUndo(value, trace, "child"));
    first->appendSibling(new ValueUndo(value, trace, "sibling"));
    AM_UndoObject::beginChain(first, false);
    value = 1; // every record sees a change
    // Drops the "before" lines that beginChain wrote, so that only the captures after the change
    // are compared.
    trace.clear();
    EXPECT_TRUE(AM_UndoObject::chainChanged(first, false));
    EXPECT_EQ(trace, (std::vector<std::string>{"after first", "after child", "after sibling"}));
    trace.clear();
    EXPECT_TRUE(AM_UndoObject::chainChanged(first, true));
    EXPECT_EQ(trace, (std::vector<std::string>{"after first", "after child"})) << "only: no siblings";
    delete first;
}

TEST(UndoObject, LastDoneAndFirstNotDoneFindTheUndoAndRedoSteps)
{
    int value = 0;
    std::vector<std::string> trace;
    auto* a = new ValueUndo(value, trace, "a");
    auto* b = new ValueUndo(value, trace, "b");
    auto* c = new ValueUndo(value, trace, "c");
    a->appendSibling(b);
    a->appendSibling(c);
    EXPECT_EQ(AM_UndoObject::lastDone(a), c);
    EXPECT_EQ(AM_UndoObject::firstNotDone(a), nullptr);
    // The steps are undone from the end, c and then b. That leaves a as the last one done and b as
    // the next to redo.
    AM_UndoObject::undoChain(c, true);
    AM_UndoObject::undoChain(b, true);
    EXPECT_EQ(AM_UndoObject::lastDone(a), a);
    EXPECT_EQ(AM_UndoObject::firstNotDone(a), b);
    AM_UndoObject::undoChain(a, true);
    EXPECT_EQ(AM_UndoObject::lastDone(a), nullptr);
    delete a;
}

TEST(UndoHistory, StepsUndoAndRedoInOrder)
{
    int value = 0;
    std::vector<std::string> trace;
    AM_UndoHistory history;
    for (int step = 1; step <= 3; ++step)
    {
        auto* r = new ValueUndo(value, trace, "set");
        // Must come before the value changes: it stores the current value as before. Called
        // afterwards, before and after would be equal and commit would drop the step.
        history.addUndo(r);
        // A second record of the same step, changing a second value.
        value = step * 10;
        EXPECT_TRUE(history.commit());
    }
    EXPECT_EQ(value, 30);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(value, 20);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(value, 10);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(value, 20);
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    // The three steps hold the pairs 0/10, 10/20 and 20/30, so undoing the first one restores the
    // starting 0.
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(history.undo());
    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(value, 30);
    EXPECT_FALSE(history.redo());
}

TEST(UndoHistory, ANewStepCutsTheUndoneStepsAndUnchangedStepsAreDropped)
{
    int value = 0;
    std::vector<std::string> trace;
    AM_UndoHistory history;
    history.addUndo(new ValueUndo(value, trace, "one"));
    value = 1;
    history.commit();
    history.addUndo(new ValueUndo(value, trace, "two"));
    value = 2;
    history.commit();
    // Step "two" is now undone but still there for a redo, until a new step that is kept replaces
    // it.
    history.undo();
    EXPECT_EQ(value, 1);

    history.addUndo(new ValueUndo(value, trace, "unchanged"));
    EXPECT_FALSE(history.commit()) << "nothing changed: the step is not kept";

    history.addUndo(new ValueUndo(value, trace, "three"));
    value = 3;
    EXPECT_TRUE(history.commit());
    EXPECT_FALSE(history.redo()) << "the undone step was replaced";
    EXPECT_STREQ(AM_UndoObject::nextOf(history.getFirstStep())->getName(), "three");
    // Step "three" started from 1, so the first undo gives 1 and the second, of step "one", gives
    // 0.
    history.undo();
    history.undo();
    EXPECT_EQ(value, 0);
}

TEST(UndoHistory, ChildRecordsUndoWithTheirStepAndMergeableDuplicatesAreDropped)
{
    int a = 0;
    int b = 0;
    std::vector<std::string> trace;
    AM_UndoHistory history;
    auto* first = new ValueUndo(a, trace, "a");
    // Opens the step; records added before commit become its children or are dropped.
    history.addUndo(first);
    auto* second = new ValueUndo(b, trace, "b");
    // Being mergeable does not drop this record by itself: its type differs from the open step's,
    // and the step has no child yet.
    second->mergeable = true;
    second->type = "Other";
    history.addUndo(second);
    auto* duplicate = new ValueUndo(b, trace, "b again");
    duplicate->mergeable = true;
    duplicate->type = "Other";
    history.addUndo(duplicate); // the first child has this type: dropped
    auto* sameAsFirst = new ValueUndo(b, trace, "like a");
    sameAsFirst->mergeable = true;
    history.addUndo(sameAsFirst); // the open step's own type: dropped
    EXPECT_EQ(history.getOpenStep()->getNumChildren(), 1u);
    // The dropped records leave no trace, so they were turned away before captureBefore was
    // called.
    EXPECT_EQ(trace, (std::vector<std::string>{"before a", "before b"}));

    a = 1;
    b = 2;
    ASSERT_TRUE(history.commit());
    history.undo();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    history.redo();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(UndoHistory, AlwaysRecordKeepsAStepWithoutChange)
{
    struct Marker : AM_UndoObject
    {
        // This setting is what makes commit keep the step, as Marker captures nothing of its own
        // that could count as a change.
        Marker() : AM_UndoObject("marker") { alwaysRecord = 1; }
    };
    AM_UndoHistory history;
    history.addUndo(new Marker);
    EXPECT_TRUE(history.commit());
    EXPECT_TRUE(history.undo());
}
