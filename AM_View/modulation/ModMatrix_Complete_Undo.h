#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/objects/AM_UndoObject.h"

class AM_ViewMan;

// The whole modulation matrix before and after an edit that touches many of its
// parameters at once (adding or removing a modulation). It works only through the view
// manager's plug-in interface and holds no control. GUI thread only.
class ModMatrix_Complete_Undo : public AM_UndoObject
{
public:
    // Takes the state before the edit.
    explicit ModMatrix_Complete_Undo(AM_ViewMan* viewMan);
    const char* getTypeName() const override { return "ModMatrix_Complete_Undo"; }
    // Takes the state after the edit; true when any value differs (or is not a number).
    bool captureAfter() override;
    void undo() override { applySnapshot(before); }
    void redo() override { applySnapshot(after); }
    // What the editor's modulation handles do after a restore (they recompute the controls
    // they highlight); the controls library sets it, the record knows no control.
    static inline void (*afterRestore)(AM_ViewMan&) = nullptr;

    struct SlotSnapshot
    {
        std::int32_t slot = 0;
        std::array<float, AM_ModMatrixModule::kSlotKinds> values{};
    };
    struct ModuleSnapshot
    {
        AM_ModMatrixModule module;
        float active = 0.0f, source = 0.0f, via = 0.0f;
        std::vector<SlotSnapshot> slots;
    };
    using Snapshot = std::vector<ModuleSnapshot>;

    void takeSnapshot(Snapshot& list) const;
    void applySnapshot(const Snapshot& list) const;
    const Snapshot& getBefore() const { return before; }

protected:
    AM_ViewMan* viewMan = nullptr;
    Snapshot before;
    Snapshot after;
};
