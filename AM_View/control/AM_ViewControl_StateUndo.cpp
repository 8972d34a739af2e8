#include "AM_View/control/AM_ViewControl_StateUndo.h"

#include <utility>

AM_ViewControl_StateUndo::AM_ViewControl_StateUndo(State b, Capture c, Restore r, std::function<void()> changed)
    : AM_UndoObject("preset"), before(std::move(b)), capture(std::move(c)), restore(std::move(r)),
      presetChanged(std::move(changed))
{
}

bool AM_ViewControl_StateUndo::captureAfter()
{
    if (capture) after = captureState();
    return !after.state.empty();
}

void AM_ViewControl_StateUndo::apply(const State& state)
{
    // An engine that gave no state has nothing to be handed back; 0 bytes would not load.
    if (state.state.empty()) return;
    if (restore) restore(state);
    if (presetChanged) presetChanged();
}
