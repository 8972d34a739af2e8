/*
 * Shows the modulation matrix as a rack of slot panes, cloned from one prototype pane and wired to
 * one matrix module each. rebuildSlots makes the panes; refresh then asks computeVisibleSlots for
 * the pane names to show, in order, and hands them to setFilter. While the rack is visible,
 * callbacks on the slot parameters and a listener on the model lead back to refresh. Callbacks
 * must be detached before the panes go, and the filter lists must be filled before panes are made
 * or sorted. A generation counter silences callbacks that were queued before a detach.
 */
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/layout/AM_BrowserPaneTables.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/ModMatrixPaneObserver.h"
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_View_ModMatrixRack
{
namespace
{
const AM_Name32 kRackSortNames[] = {AM_Name32("Slot"), AM_Name32("Source"), AM_Name32("Target"), AM_Name32()};
const AM_Name32 kRackFilterModeNames[] = {AM_Name32("None"), AM_Name32("Module"), AM_Name32("Selection"),
                                          AM_Name32()};
// The position in this list is the value of filterTarget, which rebuildFilterLists tests: 0 fills
// both name lists, 1 the source list, 2 the target list.
const AM_Name32 kRackFilterTargetNames[] = {AM_Name32("Both"), AM_Name32("Source"), AM_Name32("Target"),
                                            AM_Name32()};

bool endsWith(const char* text, const char* tail)
{
    const std::size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Numbers start at 1. The panes get these names in createSlotPane and computeVisibleSlots looks
// them up by the same names, so both must build them here.
std::string slotName(std::int32_t number)
{
    return AM_BrowserPaneTables::kModMatrixModulePrefix + std::to_string(number);
}

// An empty text never matches. sortedModules counts on this, since it gets an empty text for a
// value of 0 or a missing parameter.
bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return !text.empty() && std::find(list.begin(), list.end(), text) != list.end();
}

// Hashes the shorter list and probes it with the longer one; an empty list on either side gives
// false.
bool intersects(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    const std::vector<std::string>& shorter = a.size() < b.size() ? a : b;
    const std::vector<std::string>& longer = a.size() < b.size() ? b : a;
    const std::unordered_set<std::string> set(shorter.begin(), shorter.end());
    return std::any_of(longer.begin(), longer.end(), [&](const std::string& s) { return set.count(s) > 0; });
}

// Stricter about source, via and SH than the test in onSlotParameterChanged, but a destination of
// 0 still counts as empty here, whereas sortedModules treats everything except -1 as a
// destination.
bool isCompletelyEmpty(const ModMatrixInfo& m)
{
    if (m.source >= 1 || m.via >= 1) return false;
    return std::all_of(m.slots.begin(), m.slots.end(),
                       [](const auto& s) { return s.first <= 0 && s.second < 1; });
}
} // namespace

namespace
{
const std::int32_t kModeKinds[] = {kParamKind_Int, kParamKind_Float};
const AM_ViewPortDefinition kRackPorts[] = {{0, "Mode", 2, kModeKinds}};
} // namespace

Control::Control(AM_ViewMan* vm, const AM_Rect& bounds) : AM_ControlClass(vm, bounds, 1, kRackPorts) {}

bool Control::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    const bool result = AM_View_StackedRack::connectParameterPort(port, parameter);
    // Connecting a null parameter leaves the flag as it was.
    if (port == kPortMode && parameter) modeConnected = true;
    return result;
}

std::int32_t Control::setParameterValue(std::int32_t port, const void* value)
{
    if (port == kPortMode && value)
    {
        // The value is read as a float although the port also accepts an integer parameter; the
        // cast cuts the fraction off, so 1.9 gives 1. The resort is only flagged here and done by
        // timerTick, so several values between two ticks cost one refresh.
        mode = static_cast<std::int32_t>(*static_cast<const float*>(value));
        resortPending.store(true);
    }
    return AM_View_StackedRack::setParameterValue(port, value);
}

void Control::timerTick()
{
    AM_View_StackedRack::timerTick();
    // exchange reads and clears the flag in one step before the refresh, so a value that arrives
    // during the refresh is handled on the next tick.
    if (resortPending.exchange(false)) refresh();
}

Control::~Control()
{
    // Queued callbacks hold a raw pointer to this rack. Moving the generation on makes them return
    // before they use it, even while the counter itself still exists.
    ++*callbackGeneration;
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
        vi->getModMatrixModel().removeDeleteListener(this);
}

bool Control::setSlotPrototype(AM_View_Pane* pane)
{
    // Walks up from the pane's parent to see whether this rack is among its ancestors. A null pane
    // skips the walk and clears the prototype. The panes already made are not touched; that takes
    // a rebuildSlots.
    for (AM_ViewControl* c = pane ? pane->parentControl() : nullptr; c; c = c->parentControl())
        if (c == this)
        {
            // Rebuilding deletes every child of the rack, the prototype with them.
            AM_STD::logPrintf("ModMatrixRack '%s' refuses slot prototype '%s': it lies inside the rack",
                              getName(), pane->getName());
            return false;
        }
    slotPrototype = pane;
    return true;
}

// Reads the current parameter values of the matrix into plain integers, in the model's order.
// position is the index into getModules, while moduleId is the module's own index, or 0 if the
// entry has no module. Each slot becomes a pair of destination and SH value.
std::vector<ModMatrixInfo> Control::snapshot() const
{
    std::vector<ModMatrixInfo> list;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return list;
    const std::vector<AM_ModMatrixModule> modules = vi->getModMatrixModel().getModules();
    for (std::size_t i = 0; i < modules.size(); ++i)
    {
        const AM_ModMatrixModule& m = modules[i];
        ModMatrixInfo info;
        info.position = static_cast<std::int32_t>(i);
        info.moduleId = m.module ? m.module->moduleIndex : 0;
        info.source = static_cast<std::int32_t>(
            m.value(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source))));
        info.via = static_cast<std::int32_t>(
            m.value(m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Via))));
        for (std::int32_t s = 0; s < m.numSlots; ++s)
            info.slots.emplace_back(
                static_cast<std::int32_t>(
                    m.value(m.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), s))),
                static_cast<std::int32_t>(
                    m.value(m.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::SH), s))));
        list.push_back(std::move(info));
    }
    return list;
}

// Splits the modules into used, partial and rest, sorts used by the sort key and appends partial
// in model order. Modules for rest are dropped when the caller passes null, and a null group
// leaves a module out of both results. The position taken from snapshot indexes the list fetched
// here, so both calls have to see the same modules.
std::vector<ModMatrixInfo> Control::sortedModules(std::vector<ModMatrixInfo>* rest) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    std::vector<ModMatrixInfo> used, partial;
    if (!vi) return used;
    const std::vector<AM_ModMatrixModule> modules = vi->getModMatrixModel().getModules();
    const std::vector<std::string>& S = sourceFilterNames;
    const std::vector<std::string>& T = targetFilterNames;
    // "Selection" narrows nothing: as "None".
    const bool noFilter = filterMode != kFilterModule || (S.empty() && T.empty());
    for (ModMatrixInfo& m : snapshot())
    {
        const AM_ModMatrixModule& module = modules[static_cast<std::size_t>(m.position)];
        const bool hasDest =
            std::any_of(m.slots.begin(), m.slots.end(), [](const auto& s) { return s.first != -1; });
        const bool hasSH =
            std::any_of(m.slots.begin(), m.slots.end(), [](const auto& s) { return s.second != 0; });
        auto textOf = [&](AM_ModMatrixModuleParam kind, std::int32_t value) -> std::string
        {
            const AM_ParamInfo* p = module.getModuleParameter(static_cast<std::int32_t>(kind));
            if (!p || value == 0) return {};
            AM_View_Interface::ValueString out;
            vi->getParameterDisplayForValue(out, p->ParamID, static_cast<float>(value), 0);
            return out.value;
        };
        std::vector<std::string> destNames;
        for (std::size_t s = 0; s < m.slots.size(); ++s)
            if (m.slots[s].first != -1)
            {
                std::string t = module.getSlotValueText(
                    static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), static_cast<std::int32_t>(s));
                // Keeps the text before the first colon, so "A: B" is compared as "A"; a text
                // without a colon stays whole, because find then returns npos.
                destNames.push_back(t.substr(0, t.find(':')));
            }
        // A module that no branch below places goes to rest. computeVisibleSlots shows nothing
        // from rest except one completely empty module, so a module filtered out this way stays
        // hidden.
        std::vector<ModMatrixInfo>* group = rest;
        if (noFilter)
            group = hasDest || m.source != 0 || m.via != 0 || hasSH ? &used : rest;
        else if (!S.empty() && T.empty())
        {
            // Source filter alone: a module without a source is unfinished, not a mismatch, so it
            // stays visible as partial as soon as anything else in it is set. One whose source or
            // via matches needs a destination to count as used.
            if (m.source == 0)
                group = hasDest || m.via != 0 || hasSH ? &partial : rest;
            else if (contains(S, textOf(AM_ModMatrixModuleParam::Source, m.source)) ||
                     (m.via != 0 && contains(S, textOf(AM_ModMatrixModuleParam::Via, m.via))))
                group = hasDest ? &used : &partial;
        }
        else if (S.empty())
        {
            // Target filter alone: with both a source and a destination the module must match or
            // it is left out entirely. A half-filled module is kept as partial, whatever its
            // destination.
            if (hasDest && m.source != 0)
                group = intersects(destNames, T) ? &used : nullptr;
            else if (hasDest)
                group = &partial;
            else
                group = m.source == 0 && m.via == 0 && !hasSH ? rest : &partial;
        }
        else
        {
            // With both lists a match on source, via or destination is enough. Without a match, a
            // module with both source and destination is hidden through rest, and one with just
            // one of the two remains as partial.
            if (contains(S, textOf(AM_ModMatrixModuleParam::Source, m.source)) ||
                contains(S, textOf(AM_ModMatrixModuleParam::Via, m.via)) || intersects(destNames, T))
                group = &used;
            else if (m.source != 0)
                group = hasDest ? rest : &partial;
            else
                group = hasDest ? &partial : rest;
        }
        if (group) group->push_back(std::move(m));
    }
    // Slots without a destination sort last. For destinations {3, -1} and {3, 5} the first slots
    // tie, then INT_MAX is compared with 5 and the second module comes first.
    auto destKey = [](const ModMatrixInfo& m, std::size_t s)
    { return s < m.slots.size() && m.slots[s].first > 0 ? m.slots[s].first : INT_MAX; };
    const std::int32_t key = sortKey();
    // std::sort does not keep the order of equal elements, so modules that tie on the chosen key
    // may come out in either order.
    std::sort(used.begin(), used.end(),
              [&](const ModMatrixInfo& a, const ModMatrixInfo& b)
              {
                  switch (key)
                  {
                  case 1:
                      return a.source != b.source ? a.source < b.source : a.via < b.via;
                  case 2:
                      for (std::size_t s = 0; s < std::max(a.slots.size(), b.slots.size()); ++s)
                          if (destKey(a, s) != destKey(b, s)) return destKey(a, s) < destKey(b, s);
                      return false;
                  case 3:
                      return a.via != b.via ? a.via < b.via : a.source < b.source;
                  default:
                      return a.moduleId < b.moduleId;
                  }
              });
    used.insert(used.end(), partial.begin(), partial.end());
    return used;
}

// Besides building the name list it switches the layers of the panes it names, so it is not a pure
// query. Panes that do not exist yet are skipped, which makes it usable before the slots are
// built.
std::vector<std::string> Control::computeVisibleSlots()
{
    std::vector<std::string> names;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return names;
    const std::vector<AM_ModMatrixModule> modules = vi->getModMatrixModel().getModules();
    if (modules.empty()) return names;
    const std::int32_t firstId = modules.front().module ? modules.front().module->moduleIndex : 0;
    auto paneNamed = [this](const std::string& name) -> AM_View_Pane*
    {
        for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
            if (std::strcmp(c->getName(), name.c_str()) == 0) return dynamic_cast<AM_View_Pane*>(c);
        return nullptr;
    };
    std::vector<ModMatrixInfo> rest;
    for (const ModMatrixInfo& m : sortedModules(&rest))
    {
        // The slot number is the distance from the first module's index: with a first index of 40,
        // module 42 gives slot 3. createSlotPane numbers by position instead, so the names agree
        // only while the matrix modules have consecutive indices.
        names.push_back(slotName(m.moduleId - firstId + 1));
        if (AM_View_Pane* pane = paneNamed(names.back()); pane && pane->getLayerCount() > 1)
        {
            const AM_ModMatrixModule& module = modules[static_cast<std::size_t>(m.position)];
            const bool active = static_cast<std::int32_t>(module.value(module.getModuleParameter(
                                    static_cast<std::int32_t>(AM_ModMatrixModuleParam::Active)))) != 0;
            // Layer 0 is the normal one and layer 2 shows an inactive module. A pane with just two
            // layers has no layer 2 and stays on 0.
            pane->selectLayer(active || pane->getLayerCount() < 3 ? 0 : 2);
        }
    }
    // rest keeps the model's order, so this offers the first completely empty module, placed after
    // the used ones and shown on layer 1. If there is none, the list ends with the used modules.
    const auto empty = std::find_if(rest.begin(), rest.end(), isCompletelyEmpty);
    if (empty != rest.end())
    {
        names.push_back(slotName(empty->moduleId - firstId + 1));
        if (AM_View_Pane* pane = paneNamed(names.back()); pane && pane->getLayerCount() > 1)
            pane->selectLayer(1);
    }
    return names;
}

void Control::refresh()
{
    setFilter(computeVisibleSlots(), kModeImmediate);
}

void Control::deleteSlotViews()
{
    // This has to come first, because detaching walks the children that the loop deletes.
    detachParameterCallbacks();
    while (AM_ViewControl* child = firstChildControl())
    {
        // Unlinking makes the next child the first one, which is what ends the loop. The view
        // manager is told about the child while the pointer is still valid.
        child->unlink();
        child->setDisposing(true, true);
        if (viewMan) viewMan->forgetControl(child);
        delete child;
    }
    // These lists describe the panes just deleted, so they are emptied with them before anything
    // can read them again.
    members.clear();
    previousMembers.clear();
    memberOrder.clear();
    if (viewMan)
    {
        viewMan->updateTimerChain();
        viewMan->updateDisplayChain();
    }
}

// Deletes the old panes and makes one per module. Without a prototype or view interface the rack
// ends up empty but still counts as built, so visibilitySet does not try again. Callbacks are
// attached only if the rack is visible; otherwise visibilitySet does it on the next show.
void Control::rebuildSlots()
{
    deleteSlotViews();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (slotPrototype && vi)
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(vi->getModMatrixModel().getModules().size());
             ++i)
            createSlotPane(i);
    built = true;
    refresh();
    if (isVisible(false)) attachParameterCallbacks();
}

// Needs a prototype and a view interface; rebuildSlots checks both before calling. The pane is
// cloned with this rack as its parent, then named, wired to its module and, under a source filter,
// given a preset source.
void Control::createSlotPane(std::int32_t index)
{
    auto* copy = dynamic_cast<AM_View_Pane*>(slotPrototype->clone(false, this, 0.0f, 0.0f));
    if (!copy) return;
    const std::string n = slotName(index + 1);
    copy->setName(n.c_str());
    copy->setAssociatedModule(n.c_str());
    copy->setModMatrixSlot(true);
    copy->attachObserver(new ModMatrixPaneObserver(copy));
    copy->setTimerActive(true);
    // Naming is a pass of its own ahead of the wiring, because reconnectParameter recognises the
    // index label and the delete button by the end of the clone's name.
    visitControlPairs(slotPrototype->firstChildControl(), copy->firstChildControl(),
                      [&](AM_ViewControl* original, AM_ViewControl* clone)
                      {
                          // Names are cut to 31 characters. A prototype control whose name ends in
                          // "SlotIndexLabel" or "SlotDeleteButton" must be short enough to keep
                          // that ending after the slot name is put in front.
                          const std::string name = (n + original->getName()).substr(0, 31);
                          clone->setName(name.c_str());
                      });
    // Made by the rack: in edit mode the slot view is no pick-list choice (the prototype
    // is), and no slot control is edited.
    if (getFlags() != 0) copy->setFlags(kGenerated);
    // Generated: neither edited nor written to the skin, the prototype is.
    copy->setEditFlags(false, true, false);
    reconnectParameter(index, slotPrototype, copy);
    visitControlPairs(slotPrototype->firstChildControl(), copy->firstChildControl(),
                      [&](AM_ViewControl* original, AM_ViewControl* clone)
                      {
                          clone->setFlags(kGenerated);
                          reconnectParameter(index, original, clone);
                      });
    AM_View_Interface* vi = viewMan->getViewInterface();
    // With a source filter active, assigners in the new pane that have no source yet start on the
    // filtered module. The front entry of the list is that module's long name, as expandFilterName
    // puts it there first; an assigner with a source of its own is left alone.
    if (filterMode == kFilterModule && !sourceFilterNames.empty() && !sourceFilterNames.front().empty())
    {
        const AM_ModuleTableEntry* m = vi->getModuleByName(sourceFilterNames.front());
        const std::vector<AM_Name32>& names = vi->getModulatorList();
        for (std::size_t j = 0; m && j < names.size(); ++j)
            if (std::strcmp(names[j].c_str(), m->longName) == 0)
            {
                forEachOfType<AM_View_ModAssigner>(copy->firstChildControl(),
                                                   [&](AM_View_ModAssigner* a)
                                                   {
                                                       if (a->getModSource().empty() &&
                                                           a->findModSourceIndex() == 0)
                                                           a->setModSourceIndex(static_cast<std::int32_t>(j));
                                                   });
                break;
            }
    }
}

// Points the ports of a cloned control at the module with the given position. The prototype's
// parameters belong to some module already, so the counterpart is found by short name. An index
// out of range or an entry without a module returns early, before the label and button steps too.
void Control::reconnectParameter(std::int32_t index, AM_ViewControl* prototype, AM_ViewControl* copy)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::vector<AM_ModMatrixModule> modules = vi->getModMatrixModel().getModules();
    if (index < 0 || index >= static_cast<std::int32_t>(modules.size()) ||
        !modules[static_cast<std::size_t>(index)].module)
        return;
    const AM_ModuleTableEntry& module = *modules[static_cast<std::size_t>(index)].module;
    for (std::int32_t k = 0; k < prototype->getNumPorts(); ++k)
    {
        const AM_ParamInfo* p = prototype->getParamInfo(k);
        if (!p) continue;
        const AM_ParamInfo* own = vi->findParameterInModule(module.moduleIndex, p->shortName);
        if (!own)
            AM_STD::logPrintf("[ERROR]: reconnectParameter can't find parameter '%s' '%s'", module.shortName,
                              p->shortName);
        // A parameter the module does not have is reported here as well as above, and the loop
        // goes on with the next port.
        if (!own || !copy->connectParameterPort(k, own))
            AM_STD::logPrintf(
                "[ERROR] ModMatrixRack '%s' could not connect to parameter '%s' of module '%s'.", getName(),
                p->longName, module.longName);
    }
    char number[16];
    // Pads to two digits: index 0 gives "01" and index 9 gives "10".
    std::snprintf(number, sizeof number, "%s%d", index + 1 < 10 ? "0" : "", static_cast<int>(index + 1));
    if (dynamic_cast<AM_View_Label*>(copy) && endsWith(copy->getName(), "SlotIndexLabel"))
        AM_ViewControl::setLabelText(copy, number);
    if (auto* button = dynamic_cast<AM_View_Button*>(copy);
        button && endsWith(copy->getName(), "SlotDeleteButton"))
        button->setMenuDelegate(this);
}

// Adds callbacks to the ports below the rack that show a matrix parameter. The callbacksAttached
// flag makes a second call do nothing, so callers such as visibilitySet can call it right after
// rebuildSlots has done so.
void Control::attachParameterCallbacks()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (callbacksAttached || !firstChildControl() || !vi) return;
    const std::vector<AM_ModMatrixModule> modules = vi->getModMatrixModel().getModules();
    const std::weak_ptr<std::int32_t> token = callbackGeneration;
    const std::int32_t generation = *callbackGeneration;
    forEachOfType<AM_ViewControl>(
        firstChildControl(),
        [&](AM_ViewControl* c)
        {
            for (std::int32_t port = 0; port < c->getNumPorts(); ++port)
            {
                const AM_ParamInfo* p = c->getParamInfo(port);
                if (!p) continue;
                // Counts how often the port's parameter occurs among parameters 0 to 2 of the
                // modules and the destination and SH parameters of their slots. Ports with other
                // parameters get 0 and therefore no callback.
                std::int32_t matches = 0;
                for (const AM_ModMatrixModule& m : modules)
                {
                    for (std::int32_t kind = 0; kind < 3; ++kind)
                        matches += m.getModuleParameter(kind) == p;
                    for (std::int32_t s = 0; s < m.numSlots; ++s)
                        matches += (m.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest),
                                                       s) == p) +
                                   (m.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::SH),
                                                       s) == p);
                }
                const std::int32_t id = p->ParamID;
                for (std::int32_t i = 0; i < matches; ++i)
                {
                    AM_ViewControl::PortExec exec;
                    // The owner is the mark by which detachParameterCallbacks finds its own
                    // entries among those of others.
                    exec.owner = this;
                    // The task carries the parameter id and not the control, so it does not depend
                    // on the pane still existing. The token and the generation decide whether it
                    // may still use the rack.
                    exec.entry.task = [this, token, generation, id](AM_ViewMan&)
                    {
                        if (const auto alive = token.lock(); alive && *alive == generation)
                            onSlotParameterChanged(id);
                        return AM_Exec::Repeat::Done;
                    };
                    c->addPortExec(port, exec);
                }
            }
        });
    callbacksAttached = true;
}

void Control::detachParameterCallbacks()
{
    if (!callbacksAttached || !firstChildControl()) return;
    forEachOfType<AM_ViewControl>(firstChildControl(),
                                  [&](AM_ViewControl* c)
                                  {
                                      for (std::int32_t port = 0; port < c->getNumPorts(); ++port)
                                          while (const std::vector<PortExec>* list = c->getPortExecs(port))
                                          {
                                              const bool ours = std::any_of(list->begin(), list->end(),
                                                                            [this](const PortExec& e)
                                                                            { return e.owner == this; });
                                              if (!ours) break;
                                              c->removePortExec(port, this);
                                          }
                                  });
    // Calls already queued do nothing once the generation moved on.
    ++*callbackGeneration;
    callbacksAttached = false;
}

// Closes gaps: when a module has just become empty and a later one is still in use, the model is
// told to reset it. In the other cases the view is refreshed.
void Control::onSlotParameterChanged(std::int32_t id)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    const std::vector<AM_ModMatrixModule> modules = model.getModules();
    const std::vector<ModMatrixInfo> infos = snapshot();
    const AM_ParamInfo* first = modules.empty() ? nullptr : modules.front().getModuleParameter(0);
    const std::int32_t stride = model.getParameterStride();
    if (first && stride > 0 && id >= first->ParamID)
    {
        // Turns the parameter id into a module position. With a first id of 1000 and a stride of
        // 20, id 1045 gives 45 / 20 = 2. This relies on parameter 0 of the first module having the
        // lowest id and on evenly spaced modules.
        const std::int32_t k = (id - first->ParamID) / stride;
        auto isEmpty = [](const ModMatrixInfo& m)
        {
            return m.source <= 0 &&
                   std::all_of(m.slots.begin(), m.slots.end(), [](const auto& s) { return s.first < 0; });
        };
        if (k < static_cast<std::int32_t>(infos.size()) && isEmpty(infos[static_cast<std::size_t>(k)]))
        {
            std::int32_t lastUsed = -1;
            for (std::size_t i = 0; i < infos.size(); ++i)
                if (!isEmpty(infos[i])) lastUsed = static_cast<std::int32_t>(i);
            // An empty module behind the last used one leaves no gap, so it is not reset. After a
            // reset there is no refresh here; modelChanged does that when the model reports the
            // change.
            if (lastUsed > k)
            {
                model.resetModule(k);
                return;
            }
        }
    }
    refresh();
}

// Called around a deletion in the model. Detaching beforehand keeps the parameter changes of the
// deletion from running onSlotParameterChanged; afterwards the callbacks return and the view and
// the assigners catch up once.
void Control::modelChanged(bool after)
{
    if (!after)
    {
        detachParameterCallbacks();
        return;
    }
    attachParameterCallbacks();
    refresh();
    if (viewMan) AM_View_ModAssigner::refreshModAssigners(*viewMan);
}

// Ties the listener and the callbacks to visibility, so a hidden rack does no work for model
// changes. The refresh on showing makes up for what was missed.
void Control::visibilitySet(bool visible)
{
    AM_View_StackedRack::visibilitySet(visible);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    AM_ModMatrixModel& model = vi->getModMatrixModel();
    if (!visible)
    {
        model.removeDeleteListener(this);
        detachParameterCallbacks();
        return;
    }
    refresh();
    // First showing with a prototype but no panes yet. The filter lists come first because both
    // the assigner preset and the refresh inside rebuildSlots read them.
    if (!built && slotPrototype)
    {
        rebuildFilterLists();
        rebuildSlots();
    }
    model.addDeleteListener(this, [this](AM_ModMatrixModel::DeletePhase phase)
                            { modelChanged(phase != AM_ModMatrixModel::DeletePhase::BeforeDelete); });
    attachParameterCallbacks();
}

// Handles the delete button of a slot pane by reading the slot number out of the button's name,
// then passes the request on to the base in either case.
bool Control::menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                            std::uint32_t modifiers)
{
    if (dynamic_cast<AM_View_Button*>(control) && endsWith(control->getName(), "SlotDeleteButton"))
    {
        const char* name = control->getName();
        const std::size_t length = std::strlen(name);
        const char* blank = std::strchr(name, ' ');
        const std::size_t limit =
            std::min(length > 2 ? length - 2 : 0, blank ? static_cast<std::size_t>(blank - name) : length);
        // The number is expected after a prefix of two characters: if "12SlotDeleteButton" follows
        // it, d becomes 12 and module 11 is reset. Parsing stops at the first character that is
        // not a digit, and a name without digits resets nothing.
        std::size_t i = 2;
        const bool negative = i < 2 + limit && name[i] == '-';
        if (negative) ++i;
        long long d = 0;
        bool digits = false;
        // Testing d before each step stops the growth just past the int range, long before a long
        // long could overflow; the range check below then rejects the value.
        for (; i < 2 + limit && name[i] >= '0' && name[i] <= '9' && d <= INT_MAX; ++i, digits = true)
            d = d * 10 + (name[i] - '0');
        if (negative) d = -d;
        if (digits && d >= INT_MIN && d <= INT_MAX && viewMan && viewMan->getViewInterface())
        {
            // The undo entry is created before the reset and committed after it, so it brackets
            // the change.
            viewMan->addUndo(new ModMatrix_Complete_Undo(viewMan));
            viewMan->getViewInterface()->getModMatrixModel().resetModule(static_cast<std::int32_t>(d) - 1);
            viewMan->commitUndo();
            refresh();
        }
    }
    return AM_View_StackedRack::menuRequested(result, control, position, modifiers);
}

// As the top level it opens the menu and runs it; otherwise it just adds its entries to the menu
// under construction and returns true.
bool Control::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The control base's entries: the stacked rack's own are not offered.
    AM_ViewControl::buildEditMenu(point, false);
    auto offer = [&](const char* title, const char* typeName, const AM_ViewControl* current)
    {
        vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
        const std::int32_t sub = vm.addSubMenu(0, title, nullptr, false);
        // The query lives on the stack, so the controls that answer have to add their entries to
        // the submenu during the notification.
        MenuTypeQuery query;
        query.typeName = typeName;
        query.command = kAttachButton;
        query.current = current;
        notifyAllControls(kMsg_MenuSameType, sub, &query);
    };
    offer("Attach Filter On-Off Button", "Button On-Off", filterButton);
    offer("Slot Prototype", "Pane", this);
    vm.addPopupItem(0, kCmdReconnect, "Reconnect Subviews", nullptr, 0, nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool Control::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                 const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind && entry.id == kCmdReconnect)
    {
        rebuildSlots();
        return true;
    }
    // Both submenus use the same command, so the type of the chosen control decides: an on-off
    // button becomes the filter button, and another choice is taken as the prototype. A choice
    // that is not a pane turns into null and clears the prototype.
    if (kind == kEditMenuKind && (entry.id & 0xFFFF) == kAttachButton)
    {
        auto* chosen = static_cast<AM_ViewControl*>(entry.payload);
        const AM_ControlTypeEntry* type = chosen ? chosen->getTypeName() : nullptr;
        if (type && std::strcmp(type->typeName, "Button On-Off") == 0)
            attachFilterButton(chosen);
        else
            // No rebuild: "Reconnect Subviews" makes the slots from the new prototype.
            setSlotPrototype(dynamic_cast<AM_View_Pane*>(chosen));
        invalidate();
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// Appends the names by which a module may appear: its long name and, if different, its short name,
// followed by those of its members. Slashes are removed for the comparison with the long names;
// the lookup by name that follows a failed search uses the text as given. An unknown text appends
// nothing.
void Control::expandFilterName(const char* text, std::vector<std::string>& list) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi || !text) return;
    std::string wanted(text);
    wanted.erase(std::remove(wanted.begin(), wanted.end(), '/'), wanted.end());
    const AM_ModuleTableEntry* module = nullptr;
    for (std::int32_t i = 0; i < vi->getNumModules() && !module; ++i)
        if (const AM_ModuleTableEntry* m = vi->getModuleInfo(i); m && wanted == m->longName) module = m;
    if (!module) module = vi->getModuleByName(text);
    if (!module) return;
    auto append = [&list](const AM_ModuleTableEntry& m)
    {
        list.emplace_back(m.longName);
        if (std::strcmp(m.shortName, m.longName) != 0) list.emplace_back(m.shortName);
    };
    append(*module);
    for (const std::int16_t id : module->members)
    {
        // The first id below 1 ends the member list.
        if (id < 1) break;
        if (const AM_ModuleTableEntry* m = vi->getModuleInfo(id)) append(*m);
    }
}

// Clears both lists first, so a mode other than Module or an empty text leaves them empty and
// sortedModules applies no filter.
void Control::rebuildFilterLists()
{
    sourceFilterNames.clear();
    targetFilterNames.clear();
    if (filterMode != kFilterModule || filterText[0] == 0) return;
    if (filterTarget == 0 || filterTarget == 1) expandFilterName(filterText.data(), sourceFilterNames);
    if (filterTarget == 0 || filterTarget == 2) expandFilterName(filterText.data(), targetFilterNames);
}

std::int32_t Control::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                     void* data)
{
    // The message about this control's own creation triggers the first build; creation messages
    // for other controls are merely passed on.
    if (message == kMsg_ControlCreated && data == this)
    {
        rebuildFilterLists();
        rebuildSlots();
    }
    return AM_View_StackedRack::receiveMessage(sender, message, argument, data);
}

void Control::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_View_StackedRack::setProperty(name, id, value);
    if (!name || !value || !viewMan) return;
    if (std::strcmp(name, AM_BrowserPaneTables::kSlotPrototypeKey) == 0)
    {
        // The name is looked up below the root control, so the pane must exist by then. A name
        // that finds no pane gives null and clears the prototype.
        auto* pane = dynamic_cast<AM_View_Pane*>(
            static_cast<AM_GuiObject*>(findGuiObjectByName(viewMan->getRootControl(), value)));
        if (!setSlotPrototype(pane)) return;
        // A rack that is not built yet gets its panes later, from receiveMessage or visibilitySet,
        // and outside edit mode existing panes are kept.
        if (built && (getFlags() & kEditMode)) rebuildSlots();
    }
    else if (std::strcmp(name, "FilterOnOffButton") == 0)
        attachFilterButton(
            dynamic_cast<AM_View_Button*>(findGuiObjectByName(viewMan->getRootControl(), value)));
}

void Control::outputProperties(std::FILE* file)
{
    AM_View_StackedRack::outputProperties(file);
    // The references are written as control names, under the same keys that setProperty compares
    // when it reads them back. A reference that is not set writes no line.
    if (filterButton)
        std::fprintf(file, "\nPROPERTY control='%s' name='FilterOnOffButton' id='1' value='%s'", getName(),
                     filterButton->getName());
    if (slotPrototype)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", getName(),
                     AM_BrowserPaneTables::kSlotPrototypeKey, slotPrototype->getName());
}

std::int32_t Control::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_View_StackedRack::describeProperties(records);
    records[n++] = integerProperty("Alt Sort Mode", &altSortMode, kRackSortNames, 0, 2, 0);
    records[n++] = integerProperty("Filter Mode", &filterMode, kRackFilterModeNames, 0, 2, 0);
    records[n++] = integerProperty("Filter Target", &filterTarget, kRackFilterTargetNames, 0, 2, 0);
    AM_View_Property text;
    text.kind = AM_View_Property::kText;
    std::snprintf(text.name, sizeof text.name, "Filter Text");
    // The record points straight at the member's buffer, and textPropertyCapacity recognises the
    // record by this pointer in order to report the buffer's size.
    text.value = filterText.data();
    text.maximum = 64.0f;
    text.defaultValue = 64.0f;
    text.step = 1.0f;
    records[n++] = text;
    return n;
}

std::size_t Control::textPropertyCapacity(const AM_View_Property& record) const
{
    return record.value == filterText.data() ? filterText.size()
                                             : AM_View_StackedRack::textPropertyCapacity(record);
}

void Control::propertyChanged(const char* name)
{
    AM_View_StackedRack::propertyChanged(name);
    // Mode and text decide which names are in the filter lists, so these are rebuilt before the
    // refresh sorts by them. The panes themselves are kept and only their selection and order
    // change.
    if (name && (std::strcmp(name, "Filter Mode") == 0 || std::strcmp(name, "Filter Text") == 0))
    {
        rebuildFilterLists();
        refresh();
    }
}
} // namespace AM_View_ModMatrixRack
