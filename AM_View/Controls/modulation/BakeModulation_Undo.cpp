/*
 * Undo step for a bake, which changes plain parameter values as well as the matrix. Construction
 * turns the baked name into a position in the modulator list, gathers the parameters that depend
 * on it from the matrix modules, the fixed source selectors and the MIDI remotes, and reads their
 * values, so the object has to be built before the bake. captureAfter() snapshots the matrix
 * alone; the values for redo() are read at the start of undo(), so undo() has to come first.
 */
#include "AM_View/Controls/modulation/BakeModulation_Undo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// The names a knob's parameter may carry for the four control sources, and the source
// names the matrix knows them by.
struct Alias
{
    const char* name;
    const char* source;
};
constexpr Alias kAliases[] = {
    {"Internal Control A", "CtrlA"}, {"Control A", "CtrlA"}, {"ControlA", "CtrlA"},
    {"Internal Control B", "CtrlB"}, {"Control B", "CtrlB"}, {"ControlB", "CtrlB"},
    {"Internal Control C", "CtrlC"}, {"Control C", "CtrlC"}, {"ControlC", "CtrlC"},
    {"Internal Control D", "CtrlD"}, {"Control D", "CtrlD"}, {"ControlD", "CtrlD"},
};

// The MIDI module's remote-control parameter behind each of those names: baking a control
// source also fixes the control's own value.
struct Remote
{
    const char* name;
    const char* parameter;
};
constexpr Remote kRemotes[] = {
    {"Control A", "rCA"}, {"ControlA", "rCA"}, {"Internal Control A", "rCA"},
    {"Control B", "rCB"}, {"ControlB", "rCB"}, {"Internal Control B", "rCB"},
    {"Control C", "rCC"}, {"ControlC", "rCC"}, {"Internal Control C", "rCC"},
    {"Control D", "rCD"}, {"ControlD", "rCD"}, {"Internal Control D", "rCD"},
};

std::int32_t sourcePosition(const std::vector<AM_Name32>& names, const std::string& name)
{
    // An empty name counts as unknown, whatever the list holds.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name == names[i].c_str()) return static_cast<std::int32_t>(i);
    return -1;
}

std::string linkName(const AM_ParamInfo& p)
{
    // The length is bounded by the array size, so a name that fills the field without a terminator
    // is still read correctly.
    return std::string(p.companionShortName, strnlen(p.companionShortName, sizeof p.companionShortName));
}
} // namespace

BakeModulation_Undo::BakeModulation_Undo(AM_ViewMan* vm, const char* sourceName) : ModMatrix_Complete_Undo(vm)
{
    alwaysRecord = 1;
    collectAffectedParameters(sourceName);
    recordValues(valuesBefore);
}

void BakeModulation_Undo::add(std::int32_t parameter)
{
    // Negative numbers and repeats are dropped, so a target reached through two matrix slots is
    // recorded and restored once.
    if (parameter < 0) return;
    if (std::find(affectedParameters.begin(), affectedParameters.end(), parameter) == affectedParameters.end())
        affectedParameters.push_back(parameter);
}

void BakeModulation_Undo::collectAffectedParameters(const char* sourceName)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    const std::string name = sourceName ? sourceName : "";
    // With an empty list each lookup would give -1, which the matrix loop below takes to mean any
    // source.
    if (vi->getModulatorList().empty()) vi->createModulatorList();
    const std::vector<AM_Name32>& sources = vi->getModulatorList();
    std::int32_t source = sourcePosition(sources, name);
    // Aliases count only when the list lacks the exact name: "Control B", if not found, is looked
    // up again as "CtrlB".
    for (const Alias& a : kAliases)
    {
        if (source >= 0) break;
        if (name == a.name) source = sourcePosition(sources, a.source);
    }

    // What the matrix routes from the source (from any source when it has no position).
    for (const AM_ModMatrixModule& m : model.getModules())
    {
        const std::int32_t s = m.source();
        // With source 3, a module on source 3 passes and one on 5 is skipped; with source -1 both
        // pass. A module whose own source is 0 or less is skipped either way.
        if (s <= 0 || (source >= 0 && s != source)) continue;
        for (std::int32_t slot = 0; slot < m.numSlots; ++slot)
        {
            const std::int32_t target = m.dest(slot);
            if (target > 0 && vi->getParamInfo(target, false)) add(target);
        }
    }

    // Fixed routings: a module's source selector names its depth, the depth its target.
    if (source >= 0)
    {
        const std::int32_t n = vi->getNumParams(false);
        for (std::int32_t i = 0; i < n; ++i)
        {
            const AM_ParamInfo* selector = vi->getParamInfo(i, false);
            if (!selector) continue;
            const std::uint32_t kind = selector->kindLow();
            if ((kind != kParamKind_Int && kind != kParamKind_ParamRef) || !(selector->flags & kParam_ModSourceSelector))
                continue;
            const std::string depthName = linkName(*selector);
            if (depthName.empty() || selector->ownerIndex < 0) continue;
            if (static_cast<std::int32_t>(vi->getParameterValue(i, false)) != source) continue;
            // Both links are short names resolved inside the selector's own module. Only the
            // target at the end of the chain is added, not the depth.
            const AM_ParamInfo* depth = vi->findParameterInModule(selector->ownerIndex, depthName.c_str());
            if (!depth) continue;
            const std::string targetName = linkName(*depth);
            if (targetName.empty()) continue;
            const AM_ParamInfo* target = vi->findParameterInModule(selector->ownerIndex, targetName.c_str());
            if (target && target->kindLow() != kParamKind_Complex) add(target->ParamID);
        }
    }

    // This runs even when the name has no position in the modulator list. Each name stands in the
    // table once, so the first match ends the search.
    for (const Remote& r : kRemotes)
        if (name == r.name)
        {
            if (const AM_ParamInfo* remote = vi->findParameter("MIDI", r.parameter)) add(remote->ParamID);
            break;
        }
}

void BakeModulation_Undo::recordValues(Values& list) const
{
    // Cleared before the interface check, so without an interface the list ends up empty rather
    // than stale.
    list.clear();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    for (const std::int32_t p : affectedParameters)
        list.emplace_back(p, vi->getParameterValue(p, false));
}

void BakeModulation_Undo::setValues(const Values& list) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    for (const auto& [parameter, value] : list)
        vi->view_setParameter(parameter, &value);
}

bool BakeModulation_Undo::captureAfter()
{
    takeSnapshot(after);
    return true;
}

void BakeModulation_Undo::undo()
{
    // The values at the undo, not at the bake: the user may have moved a baked parameter
    // since, and redo gives back what undo took away.
    recordValues(valuesAfter);
    // setValues() overwrites the parameters that recordValues() has just read, so the recording
    // has to stay first.
    applySnapshot(before);
    setValues(valuesBefore);
}

void BakeModulation_Undo::redo()
{
    // valuesAfter is filled only by undo(); before the first undo it is empty and only the matrix
    // would be put back.
    applySnapshot(after);
    setValues(valuesAfter);
}
