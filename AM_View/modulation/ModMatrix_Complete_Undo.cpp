/*
 * Records the modulation matrix's parameter values as two snapshots and writes one of them back
 * for undo or redo. The constructor reads the first snapshot, so the object has to exist before
 * the edit starts; captureAfter reads the second once the edit is done and tells whether anything
 * changed. Both go through the model's module values, which read and write the live parameters.
 */
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"

#include <cmath>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// Indexed by AM_ModMatrixSlotParam, so the order must follow that enum: values are read by kind
// but written back by name, and a swapped entry would restore a value into the wrong parameter.
const char* const kSlotNames[AM_ModMatrixModule::kSlotKinds] = {"Dest", "Depth", "Curve", "Qntze",
                                                                 "Rect", "Slew",  "SH"};

// NaN equals nothing here, not even another NaN, so captureAfter reports such a value as a change.
bool same(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a == b; }
} // namespace

ModMatrix_Complete_Undo::ModMatrix_Complete_Undo(AM_ViewMan* vm) : AM_UndoObject("ModMatrix Complete Undo"), viewMan(vm)
{
    done = 1;
    alwaysRecord = 0;
    takeSnapshot(before);
}

void ModMatrix_Complete_Undo::takeSnapshot(Snapshot& list) const
{
    list.clear();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    for (const AM_ModMatrixModule& m : vi->getModMatrixModel().getModules())
    {
        ModuleSnapshot s;
        // The copy holds plain pointers to the interface and the module's table entry, so both
        // must outlive this record.
        s.module = m;
        s.active = m.value(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Active)));
        s.source = m.value(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source)));
        s.via = m.value(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Via)));
        for (std::int32_t slot = 0; slot < m.numSlots; ++slot)
        {
            SlotSnapshot slotState;
            slotState.slot = slot;
            for (std::int32_t kind = 0; kind < AM_ModMatrixModule::kSlotKinds; ++kind)
                slotState.values[static_cast<std::size_t>(kind)] = m.value(m.getSlotParameter(kind, slot));
            s.slots.push_back(slotState);
        }
        list.push_back(std::move(s));
    }
}

void ModMatrix_Complete_Undo::applySnapshot(const Snapshot& list) const
{
    for (const ModuleSnapshot& s : list)
    {
        const AM_ModMatrixModule& m = s.module;
        m.set(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Active)), s.active);
        m.set(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source)), s.source);
        m.set(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Via)), s.via);
        // Kind 1 of slot 0 is written to the parameter "Depth1", as findSlotParameter appends slot
        // + 1 to the name.
        for (const SlotSnapshot& slot : s.slots)
            for (std::int32_t kind = 0; kind < AM_ModMatrixModule::kSlotKinds; ++kind)
                m.set(m.findSlotParameter(kSlotNames[kind], slot.slot), slot.values[static_cast<std::size_t>(kind)]);
    }
    // The rings and wires that show modulation redraw from the restored values.
    if (viewMan) viewMan->modulatorParameterChanged(-1);
    if (viewMan && afterRestore) afterRestore(*viewMan);
}

bool ModMatrix_Complete_Undo::captureAfter()
{
    takeSnapshot(after);
    if (before.empty()) return false;
    // Modules are paired by position, and the walk stops at the shorter list; the same holds for
    // the slots below.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
    {
        const ModuleSnapshot& b = before[i];
        const ModuleSnapshot& a = after[i];
        if (!same(b.active, a.active) || !same(b.source, a.source) || !same(b.via, a.via)) return true;
        for (std::size_t s = 0; s < b.slots.size() && s < a.slots.size(); ++s)
            for (std::size_t k = 0; k < b.slots[s].values.size(); ++k)
                if (!same(b.slots[s].values[k], a.slots[s].values[k])) return true;
    }
    return false;
}
