#include "AM_View/control/AM_ViewControl_StateUndo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The engine's preset state as the record sees it: bytes with the preset's name.
struct Preset
{
    std::string bytes;
    std::string name;
    std::string extension;
};

AM_ViewControl_StateUndo::State snapshot(const Preset& p)
{
    return {std::vector<char>(p.bytes.begin(), p.bytes.end()), p.name, p.extension, {}};
}
} // namespace

TEST(StateUndo, UndoAndRedoHandBackTheStatesAroundALoadAndMarkThePreset)
{
    Preset engine{"state A", "A", ".kpz"};
    int marks = 0;
    AM_UndoHistory history;
    auto* record = new AM_ViewControl_StateUndo(
        snapshot(engine), [&] { return snapshot(engine); },
        [&](const AM_ViewControl_StateUndo::State& s)
        {
            engine.bytes.assign(s.state.begin(), s.state.end());
            engine.name = s.name;
            engine.extension = s.extension;
        },
        [&] { ++marks; });
    EXPECT_STREQ(record->getName(), "preset");
    EXPECT_STREQ(record->getTypeName(), "State Undo");
    history.addUndo(record);

    // The load, then the step closes: a load is recorded whatever it changed.
    engine = {"state B", "B", ".fxp"};
    ASSERT_TRUE(history.commit());
    EXPECT_EQ(record->getAfter().name, "B");

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(engine.bytes, "state A");
    EXPECT_EQ(engine.name, "A");
    EXPECT_EQ(engine.extension, ".kpz");
    EXPECT_EQ(marks, 1);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(engine.bytes, "state B");
    EXPECT_EQ(engine.name, "B");
    EXPECT_EQ(marks, 2);
}

TEST(StateUndo, ALoadThatChangedNothingIsStillOneStep)
{
    Preset engine{"same", "Same", ".kpz"};
    AM_UndoHistory history;
    history.addUndo(new AM_ViewControl_StateUndo(
        snapshot(engine), [&] { return snapshot(engine); }, [](const AM_ViewControl_StateUndo::State&) {}, {}));
    EXPECT_TRUE(history.commit());
    EXPECT_NE(history.getFirstStep(), nullptr);
    EXPECT_TRUE(history.undo()) << "no preset-changed hook is needed";
}

// An engine that gives no state after the load: the record reports no change, so alone it
// is no step, and beside a record that changed something its empty state is never handed
// back to the engine.
TEST(StateUndo, AnEmptyStateAfterTheLoadIsNoStepAndIsNeverHandedBack)
{
    struct Changed : AM_UndoObject
    {
        Changed() : AM_UndoObject("edit") {}
        bool captureAfter() override { return true; }
    };
    for (const bool withChange : {false, true})
    {
        SCOPED_TRACE(withChange ? "beside a change" : "alone");
        Preset engine{"state A", "A", ".kpz"};
        std::vector<std::size_t> handed;
        AM_UndoHistory history;
        history.addUndo(new AM_ViewControl_StateUndo(
            snapshot(engine), [&] { return snapshot(engine); },
            [&](const AM_ViewControl_StateUndo::State& s) { handed.push_back(s.state.size()); }, {}));
        if (withChange) history.addUndo(new Changed);
        engine.bytes.clear();
        EXPECT_EQ(history.commit(), withChange);
        EXPECT_EQ(history.getFirstStep() != nullptr, withChange);
        if (!withChange) continue;
        ASSERT_TRUE(history.undo());
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(handed, std::vector<std::size_t>{7})
            << "undo hands back the state before; redo hands nothing";
    }
}
