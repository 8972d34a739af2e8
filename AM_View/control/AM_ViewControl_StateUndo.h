#pragma once

#include <functional>

#include "AM_View/objects/AM_UndoObject.h"
#include "ObjectLibrary/iAM_ViewMan.h"

// The undo record of a preset load: the engine's whole "Presets" state with the preset's
// name and extension, before the load and (once its step is committed) after it. Undo and
// redo hand the kept state back through `restore` (the preset list's creator gives one that
// loads it into the engine and lets the "Presets" list follow) and tell `presetChanged`.
// A load is recorded whenever the engine gives its state afterwards (it cannot say whether
// the load changed anything); a state that comes back empty is no step.
class AM_ViewControl_StateUndo : public AM_UndoObject
{
public:
    using State = iAM_ViewMan::StateUndo;
    using Capture = std::function<State()>;
    using Restore = std::function<void(const State&)>;

    AM_ViewControl_StateUndo(State before, Capture capture, Restore restore,
                             std::function<void()> presetChanged);

    const char* getTypeName() const override { return "State Undo"; }
    // Loading several presets in one gesture keeps the state from before the first.
    bool canMerge() const override { return true; }
    // The after state is taken when the step is committed; true when it is not empty.
    bool captureAfter() override;
    // The engine's "Presets" state with the preset's name and extension as they are now.
    virtual State captureState() { return capture ? capture() : State{}; }
    void undo() override { apply(before); }
    void redo() override { apply(after); }

    const State& getBefore() const { return before; }
    const State& getAfter() const { return after; }

private:
    void apply(const State& state);

    State before;
    State after;
    Capture capture;
    Restore restore;
    std::function<void()> presetChanged;
};

class AM_ViewMan;
class AM_View_Interface;
// A record of the whole sound (the engine's "Presets" state and the preset its list shows),
// for an edit that may change any parameter; its after state is taken at the commit.
AM_UndoObject* makeWholeSoundUndo(AM_ViewMan& vm, AM_View_Interface& vi);
