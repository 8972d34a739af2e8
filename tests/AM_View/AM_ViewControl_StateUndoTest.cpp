/*
 * Runs the state undo record inside an undo history against a fake engine, a struct that the
 * record's callbacks read and write. Each test builds the record first, changes or keeps the
 * struct to play a preset load, then commits. Undo and redo are checked by what the callbacks put
 * back into the struct.
 */
#include "AM_View/AM_ViewControl_StateUndo.h"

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
    // The fourth member stays empty, so only bytes, name and extension travel through these tests.
    return {std::vector<char>(p.bytes.begin(), p.bytes.end()), p.name, p.extension, {}};
}
} // namespace

TEST(StateUndo, UndoAndRedoHandBackTheStatesAroundALoadAndMarkThePreset)
{
    Preset engine{"state A", "A", ".kpz"};
    int marks = 0;
    AM_UndoHistory history;
    // The first argument copies the engine at once, so the record must exist before the load; the
    // lambda captures by reference and sees the later state.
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
    // Still one after commit and undo together, so committing a step does not mark the preset.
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
