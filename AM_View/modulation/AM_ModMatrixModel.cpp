/*
 * Finds the modulation matrix modules in the interface's module table and reads, searches and
 * edits their slots. Parameter values are not cached here: queries fetch them through the view
 * interface and changes go straight back through it. The scan builds the module list, whose
 * positions are the ordinals that searches and removals work with. A removal first plans, without
 * writing, which slots and modules go; the commit then resets them, closes the gaps and re-aims
 * targets that moved. Delete listeners are called before the plan and after the commit.
 */
#include "AM_View/modulation/AM_ModMatrixModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <deque>
#include <regex>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// Indexed by the module parameter kind, to which AM_ModMatrixModuleParam is cast, so the words
// must stay in that enum's order.
const char* const kModuleWords[] = {"Active", "Source", "Via"};
// Indexed by AM_ModMatrixSlotParam in the same way; the slot number is appended to the word to
// form the parameter name.
const char* const kSlotWords[AM_ModMatrixModule::kSlotKinds] = {"Dest", "Depth", "Curve", "Qntze",
                                                                 "Rect", "Slew",  "SH"};

// strnlen bounds the read, so a short name that fills its array without a terminator still works.
// A null module gives an empty name.
std::string moduleName(const AM_ModuleTableEntry* module)
{
    return module ? std::string(module->shortName, strnlen(module->shortName, sizeof module->shortName)) : "";
}

// Rounds toward zero: 3.9 becomes 3 and -0.5 becomes 0, so a target counts as negative only from
// -1 down.
std::int32_t truncated(float v) { return static_cast<std::int32_t>(std::trunc(v)); }
} // namespace

// --- one module ---------------------------------------------------------------------------

AM_ModMatrixModule::AM_ModMatrixModule(AM_View_Interface* vi, const AM_ModuleTableEntry* m)
    : viewInterface(vi), module(m)
{
    // Probes Dest1, Dest2 and so on up to the first name that is missing; slots after a gap are
    // not counted. Without an interface the first lookup fails and the count does not grow.
    while (findSlotParameter("Dest", numSlots))
        ++numSlots;
}

const AM_ParamInfo* AM_ModMatrixModule::getModuleParameter(std::int32_t kind) const
{
    if (!viewInterface || kind < 0 || kind > 2) return nullptr;
    return viewInterface->findParameter(moduleName(module).c_str(), kModuleWords[kind]);
}

const AM_ParamInfo* AM_ModMatrixModule::findSlotParameter(const char* name, std::int32_t slot) const
{
    if (!viewInterface || !name || slot < 0) return nullptr;
    char full[48];
    // Slots count from 0 in the code but from 1 in parameter names: "Depth" with slot 0 looks up
    // "Depth1".
    std::snprintf(full, sizeof full, "%s%d", name, slot + 1);
    return viewInterface->findParameter(moduleName(module).c_str(), full);
}

const AM_ParamInfo* AM_ModMatrixModule::getSlotParameter(std::int32_t kind, std::int32_t slot) const
{
    if (kind < 0 || kind >= kSlotKinds) return nullptr;
    return findSlotParameter(kSlotWords[kind], slot);
}

float AM_ModMatrixModule::value(const AM_ParamInfo* parameter) const
{
    // A missing parameter reads as 0, which the callers take as no source or an unused target.
    return parameter && viewInterface ? viewInterface->getParameterValue(parameter->ParamID, false) : 0.0f;
}

void AM_ModMatrixModule::set(const AM_ParamInfo* parameter, float v) const
{
    // A null parameter is skipped, so callers such as copyModule can pass a lookup result on
    // unchecked.
    if (parameter && viewInterface) viewInterface->view_setParameter(parameter->ParamID, &v);
}

std::int32_t AM_ModMatrixModule::dest(std::int32_t slot) const
{
    return truncated(value(getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), slot)));
}

std::int32_t AM_ModMatrixModule::source() const
{
    return truncated(value(getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source))));
}

std::string AM_ModMatrixModule::getSlotValueText(std::int32_t kind, std::int32_t slot) const
{
    const AM_ParamInfo* p = getSlotParameter(kind, slot);
    if (!p) return {};
    AM_View_Interface::ValueString text;
    // The text is made for the truncated value, so 2.7 shows as 2. The interface needs no check:
    // without one, the lookup above has already returned null.
    viewInterface->getParameterDisplayForValue(text, p->ParamID, static_cast<float>(truncated(value(p))), 0);
    return std::string(text.text());
}

// The source is shared by the whole module, so with a source of 0 no slot is used, whatever its
// target.
bool AM_ModMatrixModule::isSlotUsed(std::int32_t slot) const
{
    return value(getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source))) > 0.0f &&
           dest(slot) > 0;
}

// Stricter than having no used slot: with source 0 and one target of 12, isSlotUsed is false for
// that slot, yet the module is not free.
bool AM_ModMatrixModule::isFree() const
{
    // A target of 0 already makes the module busy, though it does not make the slot used.
    if (value(getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source))) > 0.0f) return false;
    for (std::int32_t s = 0; s < numSlots; ++s)
        if (dest(s) >= 0) return false;
    return true;
}

void AM_ModMatrixModule::resetSlot(std::int32_t slot) const
{
    using K = AM_ModMatrixSlotParam;
    for (K kind : {K::Dest, K::Depth, K::Qntze, K::Curve, K::Rect, K::SH, K::Slew})
        if (const AM_ParamInfo* p = getSlotParameter(static_cast<std::int32_t>(kind), slot)) set(p, p->defaultValue);
    // The module's own parameters serve all its slots, so they stay while another slot still has a
    // target above 0. Clearing the last such slot resets them too.
    for (std::int32_t s = 0; s < numSlots; ++s)
        if (s != slot && dest(s) > 0) return;
    for (std::int32_t kind = 0; kind < 3; ++kind)
        if (const AM_ParamInfo* p = getModuleParameter(kind)) set(p, p->defaultValue);
}

void AM_ModMatrixModule::reset() const
{
    for (std::int32_t s = 0; s < numSlots; ++s)
        resetSlot(s);
    // resetSlot may already have done this, but not if the default target is above 0, as the other
    // slots then still count as aimed.
    for (std::int32_t kind = 0; kind < 3; ++kind)
        if (const AM_ParamInfo* p = getModuleParameter(kind)) set(p, p->defaultValue);
}

// --- the model ----------------------------------------------------------------------------

AM_ModMatrixModel::AM_ModMatrixModel(AM_View_Interface& vi) : viewInterface(vi) { scan(); }

void AM_ModMatrixModel::scan()
{
    // Cleared first, so that a rescan finding fewer modules keeps no old layout. With one module
    // the stride stays 0, which turns off target tracking in removals.
    firstModuleIndex = -1;
    parameterStride = 0;
    modules = findModules(viewInterface);
    if (!modules.empty()) firstModuleIndex = modules[0].module->moduleIndex;
    // Taken from the first two modules and applied to all, so the modules must lie evenly spaced:
    // first parameters 200 and 260 give a stride of 60.
    if (modules.size() >= 2)
        parameterStride = viewInterface.getModuleFirstParameter(modules[1].module->moduleIndex) -
                          viewInterface.getModuleFirstParameter(modules[0].module->moduleIndex);
}

// Replaces the module list, so references into it and ordinals taken before the call must not be
// used afterwards.
void AM_ModMatrixModel::discardRowObjects() { scan(); }

std::optional<AM_ModMatrixModule> AM_ModMatrixModel::matchModule(AM_View_Interface& vi,
                                                                 const AM_ModuleTableEntry* module)
{
    if (!module) return std::nullopt;
    // The whole name must match: "MM12" does, "MM" and "MM1A" do not. Static, so the pattern is
    // compiled once.
    static const std::regex pattern("MM[\\d]+");
    if (!std::regex_match(moduleName(module), pattern)) return std::nullopt;
    AM_ModMatrixModule record(&vi, module);
    // The name alone is not enough: Source, Via and Dest1 must exist. Active is not required.
    if (!record.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source)) ||
        !record.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Via)) ||
        !record.findSlotParameter("Dest", 0))
        return std::nullopt;
    return record;
}

std::vector<AM_ModMatrixModule> AM_ModMatrixModel::findModules(AM_View_Interface& vi)
{
    std::vector<AM_ModMatrixModule> found;
    const std::int32_t n = vi.getNumModules();
    for (std::int32_t i = 0; i < n; ++i)
        if (auto record = matchModule(vi, vi.getModuleInfo(i))) found.push_back(*record);
    return found;
}

// When the target names no parameter, both target pointers are null and the assignment is still
// returned, so users of the list must check them.
AM_ModMatrixAssignment AM_ModMatrixModel::assignmentOf(const AM_ModMatrixModule& module, std::int32_t slot,
                                                       std::int32_t source, std::int32_t target) const
{
    AM_ModMatrixAssignment a;
    a.source = source;
    a.module = module;
    a.slot = slot;
    a.targetParameter = viewInterface.getParamInfo(target, false);
    a.targetModule = a.targetParameter ? viewInterface.getModuleInfo(a.targetParameter->ownerIndex) : nullptr;
    return a;
}

std::vector<AM_ModMatrixAssignment> AM_ModMatrixModel::findSlotsOfSource(std::int32_t source) const
{
    std::vector<AM_ModMatrixAssignment> list;
    for (const AM_ModMatrixModule& m : modules)
    {
        if (m.source() != source) continue;
        // Tests the target only, so asking for source 0 lists the aimed slots of modules that have
        // no source.
        for (std::int32_t s = 0; s < m.numSlots; ++s)
            if (const std::int32_t d = m.dest(s); d > 0) list.push_back(assignmentOf(m, s, source, d));
    }
    return list;
}

// Unlike the search by source, this compares targets exactly and filters nothing: slots without a
// source are included, and a target of -1 would list the slots holding -1.
std::vector<AM_ModMatrixAssignment> AM_ModMatrixModel::findSlotsOfTarget(std::int32_t target) const
{
    std::vector<AM_ModMatrixAssignment> list;
    for (const AM_ModMatrixModule& m : modules)
        for (std::int32_t s = 0; s < m.numSlots; ++s)
            if (m.dest(s) == target) list.push_back(assignmentOf(m, s, m.source(), target));
    return list;
}

// Negative menu indices are skipped before the cast, since -1 would turn into a huge unsigned
// number. The first matching entry wins.
std::string AM_ModMatrixModel::getSourceName(std::uint32_t source) const
{
    // The product's menu of sources names them as the user sees them; the interface's
    // table of source names covers what the menu leaves out.
    if (const AM_ViewMan* vm = viewInterface.getViewMan())
        if (const AM_NamedValueList* menu = vm->getStringFromName("ModulationMenu"))
            for (const AM_NamedValueEntry& e : menu->entries)
                if (e.index >= 0 && static_cast<std::uint32_t>(e.index) == source) return e.name;
    const std::vector<AM_Name32>& names = viewInterface.getModulatorList();
    return source < names.size() ? std::string(names[source].c_str()) : std::string();
}

// Free modules below the result are possible: with only modules 0 and 3 busy it returns 3.
std::optional<std::int32_t> AM_ModMatrixModel::findLastUsedModule() const
{
    for (std::int32_t i = static_cast<std::int32_t>(modules.size()) - 1; i >= 0; --i)
        if (!modules[static_cast<std::size_t>(i)].isFree()) return i;
    return std::nullopt;
}

void AM_ModMatrixModel::copyModule(std::int32_t from, std::int32_t to) const
{
    const auto n = static_cast<std::int32_t>(modules.size());
    if (from < 0 || to < 0 || from >= n || to >= n) return;
    const AM_ModMatrixModule& src = modules[static_cast<std::size_t>(from)];
    const AM_ModMatrixModule& dst = modules[static_cast<std::size_t>(to)];
    // Values are copied as they are, not truncated, so fractions survive. Targets are copied
    // unchanged too; commitRemoval corrects them afterwards.
    for (std::int32_t kind = 0; kind < 3; ++kind)
        dst.set(dst.getModuleParameter(kind), src.value(src.getModuleParameter(kind)));
    for (std::int32_t s = 0; s < dst.numSlots; ++s)
        for (std::int32_t kind = 0; kind < AM_ModMatrixModule::kSlotKinds; ++kind)
            dst.set(dst.getSlotParameter(kind, s), src.value(src.getSlotParameter(kind, s)));
}

// Where the matrix's parameters begin, in the numbering the targets use; subtracting it from a
// target gives the offset into the matrix.
std::int32_t AM_ModMatrixModel::basePosition() const
{
    return firstModuleIndex >= 0 ? viewInterface.getModuleFirstParameter(firstModuleIndex) : 0;
}

AM_ModMatrixRemovalPlan AM_ModMatrixModel::planRemoval(const std::vector<AM_ModMatrixSlotKey>& keys,
                                                       const std::vector<std::int32_t>& ordinals) const
{
    AM_ModMatrixRemovalPlan plan;
    const std::optional<std::int32_t> last = findLastUsedModule();
    plan.moduleCount = last ? std::min(*last + 1, kMaxModules) : 0;
    // The first module's slot count stands for all of them. A slot that a later module lacks reads
    // as target 0 and so counts as unused.
    plan.slotCount = modules.empty() ? 0 : std::min(modules[0].numSlots, kMaxSlots);
    const auto count = static_cast<std::size_t>(plan.moduleCount);
    plan.slotMask.assign(count, 0);
    plan.removed.assign(count, 0);
    if (count == 0) return plan;

    // Which slots point into each module, in scan order.
    const std::int32_t b = basePosition();
    std::vector<std::vector<AM_ModMatrixSlotKey>> references(count);
    std::vector<std::int32_t> used(count, 0);
    for (std::int32_t j = 0; j < plan.moduleCount; ++j)
    {
        const AM_ModMatrixModule& m = modules[static_cast<std::size_t>(j)];
        for (std::int32_t k = 0; k < plan.slotCount; ++k)
        {
            if (m.isSlotUsed(k)) ++used[static_cast<std::size_t>(j)];
            const std::int32_t d = m.dest(k);
            // Targets below the base lie outside the matrix, and the stride test prevents a
            // division by zero. With base 200 and stride 60, target 275 lies in module 1.
            if (d < b || parameterStride <= 0) continue;
            const std::int32_t t = (d - b) / parameterStride;
            if (t < plan.moduleCount) references[static_cast<std::size_t>(t)].push_back({j, k});
        }
    }

    std::deque<std::int32_t> queue;
    auto mark = [&](const AM_ModMatrixSlotKey& key)
    {
        const auto j = static_cast<std::size_t>(key.module);
        // One bit per slot in eight bits, so kMaxSlots must not exceed 8.
        const auto bit = static_cast<std::uint8_t>(1u << key.slot);
        // Handling a slot once keeps the used count right and lets modules that target each other
        // in a circle come to an end.
        if (plan.removed[j] || (plan.slotMask[j] & bit)) return;
        plan.slotMask[j] |= bit;
        // Marking an unused slot sets its bit but cannot remove the module; only losing the last
        // used slot does.
        if (modules[j].isSlotUsed(key.slot) && --used[j] == 0)
        {
            plan.removed[j] = 1;
            queue.push_back(key.module);
        }
    };
    for (const AM_ModMatrixSlotKey& key : keys)
        if (key.module >= 0 && key.module < plan.moduleCount && key.slot >= 0 && key.slot < plan.slotCount) mark(key);
    // A module named directly goes even if it has no used slot.
    for (std::int32_t o : ordinals)
        if (o >= 0 && o < plan.moduleCount && !plan.removed[static_cast<std::size_t>(o)])
        {
            plan.removed[static_cast<std::size_t>(o)] = 1;
            queue.push_back(o);
        }
    // Slots aimed at a removed module go with it, which may empty and remove their own
    // module in turn.
    while (!queue.empty())
    {
        // A module is queued only when its removed flag is first set, so the loop ends. If module
        // 2's only used slot targets module 0, removing 0 marks that slot, removes 2, and then
        // marks the slots aimed at 2.
        const std::int32_t t = queue.front();
        queue.pop_front();
        for (const AM_ModMatrixSlotKey& ref : references[static_cast<std::size_t>(t)])
            mark(ref);
    }
    return plan;
}

void AM_ModMatrixModel::commitRemoval(const AM_ModMatrixRemovalPlan& plan) const
{
    const std::int32_t count = plan.moduleCount;
    for (std::int32_t j = 0; j < count; ++j)
    {
        // Removed modules need no slot resets: a later survivor is copied over them or the final
        // loop resets them.
        if (plan.removed[static_cast<std::size_t>(j)]) continue;
        for (std::int32_t k = 0; k < plan.slotCount; ++k)
            if (plan.slotMask[static_cast<std::size_t>(j)] & (1u << k)) modules[static_cast<std::size_t>(j)].resetSlot(k);
    }
    // Survivors are numbered without gaps: of five modules with 1 and 3 removed, the new ordinals
    // are 0, -1, 1, -1, 2 and n is 3.
    std::vector<std::int32_t> newOrdinal(static_cast<std::size_t>(count), -1);
    std::int32_t n = 0;
    for (std::int32_t j = 0; j < count; ++j)
        if (!plan.removed[static_cast<std::size_t>(j)]) newOrdinal[static_cast<std::size_t>(j)] = n++;
    // Must run upwards: a module only moves down, so the place it is copied to was removed or has
    // already been copied on.
    for (std::int32_t j = 0; j < count; ++j)
        if (newOrdinal[static_cast<std::size_t>(j)] >= 0 && newOrdinal[static_cast<std::size_t>(j)] != j)
            copyModule(j, newOrdinal[static_cast<std::size_t>(j)]);

    // Targets inside a module that moved follow it.
    const std::int32_t b = basePosition();
    // Runs after the copying, when the survivors occupy the first n places. With base 200 and
    // stride 60, target 335 is offset 15 in module 2; if that module became 1, the target becomes
    // 275.
    for (std::int32_t j = 0; j < n && parameterStride > 0; ++j)
    {
        const AM_ModMatrixModule& m = modules[static_cast<std::size_t>(j)];
        for (std::int32_t k = 0; k < plan.slotCount; ++k)
        {
            const std::int32_t d = m.dest(k);
            if (d < 0 || d < b) continue;
            const std::int32_t t = (d - b) / parameterStride;
            const std::int32_t o = (d - b) % parameterStride;
            if (t >= count) continue;
            const std::int32_t moved = newOrdinal[static_cast<std::size_t>(t)];
            if (moved >= 0 && moved != t)
                m.set(m.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), k),
                      static_cast<float>(b + parameterStride * moved + o));
        }
    }
    // The places behind the survivors still hold removed modules or the old copies of moved ones.
    for (std::int32_t j = n; j < count; ++j)
        modules[static_cast<std::size_t>(j)].reset();
}

void AM_ModMatrixModel::tellListeners(DeletePhase phase) const
{
    // Walks the live list, so a callback must not add or remove listeners.
    for (const ListenerEntry& e : deleteListeners)
        if (e.callback) e.callback(phase);
}

void AM_ModMatrixModel::removeSlots(const std::vector<AM_ModMatrixSlotKey>& keys)
{
    // Called before planning, so the plan sees any values the listeners change here. Both calls
    // are made even when no slot ends up removed.
    tellListeners(DeletePhase::BeforeDelete);
    commitRemoval(planRemoval(keys, {}));
    tellListeners(DeletePhase::AfterDelete);
}

void AM_ModMatrixModel::removeModules(const std::vector<std::int32_t>& ordinals)
{
    tellListeners(DeletePhase::BeforeDelete);
    commitRemoval(planRemoval({}, ordinals));
    tellListeners(DeletePhase::AfterDelete);
}

// One entry per owner: a second registration is ignored and the first callback stays.
void AM_ModMatrixModel::addDeleteListener(const void* owner, DeleteListener callback)
{
    for (const ListenerEntry& e : deleteListeners)
        if (e.owner == owner) return;
    deleteListeners.push_back({owner, std::move(callback)});
}

void AM_ModMatrixModel::removeDeleteListener(const void* owner)
{
    for (auto it = deleteListeners.begin(); it != deleteListeners.end(); ++it)
        if (it->owner == owner)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            deleteListeners.erase(it);
            return;
        }
}

// Unlike removeModules, this leaves the module in its place: no others move up, and slots aimed at
// it keep their targets.
void AM_ModMatrixModel::resetModule(std::int32_t ordinal)
{
    if (ordinal < 0 || ordinal >= static_cast<std::int32_t>(modules.size())) return;
    tellListeners(DeletePhase::BeforeDelete);
    modules[static_cast<std::size_t>(ordinal)].reset();
    tellListeners(DeletePhase::AfterDelete);
}
