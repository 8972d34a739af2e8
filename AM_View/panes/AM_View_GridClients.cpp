// The module grid's client views: the racks it tells which module panels and modulators
// to show, by grid mode, and the order of the modulation rack.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The module name of a rack member: the text after the first space, unless nothing or a
// single character follows it.
std::string memberModuleName(const std::string& controlName)
{
    const std::size_t space = controlName.find(' ');
    // With "Rack VCA1" the space is at 4 and four characters follow, so "VCA1" is returned. With
    // "Rack 1" one character follows and the whole text is kept.
    if (space == std::string::npos || controlName.size() - space - 1 <= 1) return controlName;
    return controlName.substr(space + 1);
}

const AM_Name32 kGridSortNames[] = {AM_Name32("Row then Column"), AM_Name32("Column then Row"),
                                    AM_Name32("Selection on Top")};
// The position of a name is the value kept in modulatorSortOrder, 0 for fixed and 1 for selection
// on top, and the handlers below test those numbers. Reordering the names changes what a stored
// preference does.
const AM_Name32 kModulatorSortNames[] = {AM_Name32("Fixed"), AM_Name32("Selection on Top")};
// The name count is passed by hand here and again to optionIndex, so adding a sort order means
// changing the table and both counts. getPreferenceDefinitions hands out the address of this
// object, which lives as long as the program.
const AM_PreferenceDefinition kGridSortDefinition{
    "AllViews", "Grid Sort Order", "Row then Column", 1, 1, 1, kGridSortNames, 3};
const AM_PreferenceDefinition kModulatorSortDefinition{"AllViews", "Modulator Sort Order", "Fixed", 1, 1,
                                                       1,          kModulatorSortNames,    2};

std::int32_t optionIndex(const char* text, const AM_Name32* options, std::int32_t count, std::int32_t missing)
{
    // A null text skips the loop and yields the fallback, so callers can pass an unset preference
    // straight in. The match is exact, including case.
    for (std::int32_t i = 0; text && i < count; ++i)
        if (std::strcmp(text, options[i].c_str()) == 0) return i;
    return missing;
}

bool contains(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Walks the control tree depth first: the loop follows the siblings and the recursion follows the
// children. The grid itself is left out, but its children are still searched.
void collectOtherGrids(AM_ViewControl* first, const AM_View_Grid* self, std::vector<AM_View_Grid*>& out)
{
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        if (auto* grid = dynamic_cast<AM_View_Grid*>(c); grid && grid != self) out.push_back(grid);
        collectOtherGrids(c->firstChildControl(), self, out);
    }
}
} // namespace

void AM_View_Grid::setProperty(const char* name, std::int32_t index, const char* value)
{
    // The base class sees each property first, even one with a null name or value, because the
    // checks for this class come after it.
    AM_FontControl::setProperty(name, index, value);
    if (!name || !value || !viewMan) return;
    const bool rack = std::strcmp(name, "clientRack") == 0, paneKey = std::strcmp(name, "clientPane") == 0,
               modKey = std::strcmp(name, "clientModRack") == 0;
    const bool selectorKey = std::strcmp(name, "clientModuleSelector") == 0,
               groupsKey = std::strcmp(name, "clientGroups") == 0;
    if (!rack && !paneKey && !modKey && !selectorKey && !groupsKey) return;
    // The value is the name of another control, looked up from the root at this moment, so the
    // client must already be in the tree when the property is read. A failed look-up logs a line
    // and leaves the earlier client in place.
    AM_GuiObject* found = findGuiObjectByName(viewMan->getRootControl(), value);
    auto* control = dynamic_cast<AM_ViewControl*>(found);
    if (selectorKey)
    {
        auto* selector = dynamic_cast<AM_ModuleSelectorFace*>(control);
        if (!selector)
        {
            AM_STD::logPrintf("WOOOPS... %s wants module selector %s, but it doesn't exist...", getName(),
                              value);
            return;
        }
        selectorControl = control;
        moduleSelector = selector;
        // Attaching by property also registers the grid as the delegate, which the menu path in
        // executeMenuCommand does not do. This branch returns before sendStructure, since the
        // selector is no receiver of the structure.
        selector->setDelegate(this);
        return;
    }
    if (groupsKey)
    {
        auto* groups = dynamic_cast<AM_View_Groups::RackFace*>(control);
        if (!groups)
        {
            AM_STD::logPrintf("WOOOPS... %s wants groups %s, but it doesn't exist...", getName(), value);
            return;
        }
        groupsControl = control;
        groupsView = groups;
        groups->setSelectionDelegate(this);
        return;
    }
    if (rack)
    {
        // One key serves both kinds of rack and the interface decides. The panel interface is
        // tested first, so a control that implements both is attached as a panel rack.
        if (dynamic_cast<AM_GridPanelRackClient*>(control))
            setPanelRack(control);
        else if (control && dynamic_cast<AM_GridRackClient*>(control))
        {
            // The panel rack is dropped before the stacked one is set. outputProperties prefers
            // the panel rack, so a leftover one would be written out instead of the new client.
            setPanelRack(nullptr);
            setStackedRack(control);
        }
        else
        {
            AM_STD::logPrintf("WOOOPS... %s wants clientrack %s, but it doesn't exist...", getName(), value);
            return;
        }
    }
    else if (paneKey)
    {
        // The test is on the object found, not on the cast control, because a pane may be a GUI
        // object that is no AM_ViewControl.
        if (!found)
        {
            AM_STD::logPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(), value);
            return;
        }
        pane = found;
    }
    else
    {
        auto* client = dynamic_cast<AM_GridRackClient*>(control);
        if (!client)
        {
            AM_STD::logPrintf("WOOOPS... %s wants client modulation rack %s, but it doesn't exist...",
                              getName(), value);
            return;
        }
        modRackControl = control;
        modRack = client;
    }
    // Reached only after a rack, pane or modulation rack was attached, so the new client gets the
    // present structure at once instead of waiting for the next change.
    sendStructure();
}

void AM_View_Grid::outputProperties(std::FILE* file)
{
    AM_FontControl::outputProperties(file);
    if (!file) return;
    const auto line = [&](const char* key, const AM_GuiObject* client)
    {
        if (client)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", getName(), key,
                         client->getName());
    };
    // Both rack kinds are saved under the same key, and setProperty tells them apart again by
    // their interface. Clients that are not attached write no line.
    line("clientRack", panelRackControl ? panelRackControl : stackedRack);
    line("clientPane", pane);
    line("clientModRack", modRackControl);
    line("clientModuleSelector", selectorControl);
    line("clientGroups", groupsControl);
}

// Only the top-level call opens the popup and runs it. A nested call just appends its entries to a
// menu the caller has opened, and returns true so that the caller can go on and run it.
bool AM_View_Grid::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel)
    {
        vm.beginPopupMenu(this, point, kEditMenuKind);
        vm.addPopupItem(0, 0, getName(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
    }
    AM_FontControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const struct
    {
        const char* title;
        const char* typeName;
        std::int32_t command;
        const AM_ViewControl* current;
    } picks[] = {{"Attach Rack", "Rack", kCmdAttachClient, panelRackControl},
                 {"Attach StackedRack", "StackedRack", kCmdAttachClient, stackedRack},
                 {"Attach Pane", "Pane", kCmdAttachClient, dynamic_cast<const AM_ViewControl*>(pane)},
                 {"Attach Modulation StackedRack", "StackedRack", kCmdAttachModRack, modRackControl},
                 {"Attach Module Selector", "ModuleSelector", kCmdAttachClient, selectorControl},
                 {"Attach Groups View", "Groups", kCmdAttachClient, groupsControl}};
    // Each pick gets a submenu, and the query goes out as a message to the controls so that those
    // of the wanted type can add themselves. The query is a local, so a receiver must not keep its
    // address.
    for (const auto& pick : picks)
    {
        const std::int32_t sub = vm.addSubMenu(0, pick.title, nullptr, false);
        MenuTypeQuery query;
        query.typeName = pick.typeName;
        query.command = pick.command;
        query.current = pick.current;
        query.skipWithin = this;
        notifyAllControls(kMsg_MenuSameType, sub, &query);
    }
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_Grid::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                      const AM_MenuEntry& entry)
{
    // An entry id packs two numbers: the low 16 bits are the command and the high 16 bits a cell
    // command. An id of 0x00030000 plus kCmdCell thus runs cell command 3. Going through unsigned
    // keeps the shift from dragging in a sign bit.
    const auto command = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.id) & 0xFFFFu);
    if (command == kCmdCell && entry.payload)
        return runCellCommand(static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.id) >> 16),
                              *static_cast<Cell*>(entry.payload));
    // Entries of other menus, and commands this class does not know, go to the base class. A cell
    // command without a payload ends up there too.
    if (kind != kEditMenuKind || entryNumber == 0 ||
        (command != kCmdAttachClient && command != kCmdAttachModRack))
        return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    // The payload is taken as an AM_ViewControl without a check, so whoever fills the entry must
    // have stored exactly that pointer type. A null payload is valid and leaves the type text
    // empty.
    auto* chosen = static_cast<AM_ViewControl*>(entry.payload);
    const std::string type = chosen && chosen->getTypeName() ? chosen->getTypeName()->typeName : "";
    if (command == kCmdAttachModRack)
    {
        if (auto* client = dynamic_cast<AM_GridRackClient*>(chosen); client && type == "StackedRack")
        {
            // The control pointer and the interface pointer refer to the same object and must
            // change together. The names are reloaded right after, because modOrder holds indices
            // into the name list of the rack.
            modRackControl = chosen;
            modRack = client;
            loadModRackNames();
        }
    }
    else if (!chosen)
    {
        // An attach entry that carries no control means "none" and detaches these clients.
        setPanelRack(nullptr);
        setStackedRack(nullptr);
        pane = nullptr;
        groupsControl = nullptr;
        groupsView = nullptr;
    }
    else if (type == "Rack" && dynamic_cast<AM_GridPanelRackClient*>(chosen))
        setPanelRack(chosen);
    else if (type == "StackedRack")
    {
        setPanelRack(nullptr);
        setStackedRack(chosen);
    }
    else if (type == "Pane")
        pane = chosen;
    // Picked here, neither takes the grid as its delegate: the skin property does that.
    else if (auto* selector = dynamic_cast<AM_ModuleSelectorFace*>(chosen);
             selector && type == "ModuleSelector")
    {
        selectorControl = chosen;
        moduleSelector = selector;
    }
    else if (auto* groups = dynamic_cast<AM_View_Groups::RackFace*>(chosen); groups && type == "Groups")
    {
        groupsControl = chosen;
        groupsView = groups;
    }
    invalidate();
    return true;
}

// Compares addresses only and never looks into the object, so it can be called while the object is
// being destroyed. The tests are separate rather than chained because one control may fill several
// roles. Where a client has both a control and an interface pointer, both are cleared, or the
// second would dangle.
void AM_View_Grid::forgetClient(const AM_Object* gone)
{
    if (!gone) return;
    if (gone == stackedRack) setStackedRack(nullptr);
    if (gone == panelRackControl) setPanelRack(nullptr);
    if (gone == pane) pane = nullptr;
    if (gone == modRackControl)
    {
        modRackControl = nullptr;
        modRack = nullptr;
    }
    if (gone == groupsControl)
    {
        groupsControl = nullptr;
        groupsView = nullptr;
    }
    if (gone == selectorControl)
    {
        selectorControl = nullptr;
        moduleSelector = nullptr;
    }
}

void AM_View_Grid::showInPanelRack(std::string_view name, std::int32_t mode)
{
    if (panelRack && !name.empty()) panelRack->setModuleShown(std::string(name), mode);
}

void AM_View_Grid::buildExtraModuleIds()
{
    // Clearing first means that a grid without a view interface ends up with an empty list rather
    // than ids from an earlier table.
    extraModuleIds.clear();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    // Seven fixed names plus MM1 to MM32 make 39 candidates, and names the module table does not
    // know are skipped. updateClients searches the resulting modules for modulators in each grid
    // mode, whether or not they sit in a cell.
    std::vector<std::string> names = {"VCA1", "GridAmp", "PG1", "PG2", "PG3", "PG4", "Gran"};
    for (std::int32_t i = 1; i <= 32; ++i)
        names.push_back("MM" + std::to_string(i));
    for (const std::string& name : names)
        if (const AM_ModuleTableEntry* m = vi->getModuleByName(name))
            extraModuleIds.push_back(m->moduleIndex);
}

std::int32_t AM_View_Grid::effectiveGridMode() const
{
    if (gridMode != kModeAuto) return gridMode;
    // Automatic mode turns to the selection at two selected modules, or at one if it came from a
    // group. A single module picked by itself keeps the view on all modules.
    const bool several = selection.size() >= 2 || (!selection.empty() && groupSelection);
    return several ? kModeSelection : kModeAll;
}

void AM_View_Grid::collectModulators(std::int32_t moduleIndex, std::vector<std::string>& names) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t count = vi->getNumParameters();
    for (std::int32_t p = 0; p < count; ++p)
    {
        const AM_ParamInfo* info = vi->getParamInfo(p, false);
        // Only parameters of this module that select a modulation source count, and a value that
        // truncates to 0 means no source is chosen.
        if (!info || info->ownerIndex != moduleIndex || !(info->flags & kParam_ModSourceSelector)) continue;
        const float value = vi->getParameterValue(p, false);
        if (static_cast<std::int32_t>(value) == 0) continue;
        AM_View_Interface::ValueString text;
        vi->getParameterDisplayForValue(text, p, value, 0);
        // The display text is read up to 31 characters, so a text without a terminator cannot run
        // past that.
        const std::string source(text.value, strnlen(text.value, 31));
        if (source.empty() || contains(names, source)) continue;
        // The name is added before the recursion, and known names are skipped above. That is what
        // ends the search when two modulators modulate each other: the second visit finds the name
        // and goes no deeper.
        names.push_back(source);
        if (const AM_ModuleTableEntry* m = vi->getModuleByLongName(source.c_str()))
            collectModulators(m->moduleIndex, names);
    }
}

void AM_View_Grid::loadModRackNames()
{
    if (modRack)
    {
        modRackNames.clear();
        for (const std::string& control : modRack->memberControlNames())
            modRackNames.push_back(memberModuleName(control));
    }
    // The order holds indices into modRackNames, so it is rebuilt whenever the names may have
    // changed. Without a modulation rack the old names stay, but the order still goes back to the
    // fixed one.
    resetModOrder();
}

void AM_View_Grid::resetModOrder()
{
    modOrder.resize(modRackNames.size());
    for (std::size_t i = 0; i < modOrder.size(); ++i)
        modOrder[i] = static_cast<std::int32_t>(i);
}

std::vector<std::string> AM_View_Grid::modRackNamesInOrder(const std::vector<std::string>& names) const
{
    std::vector<std::string> ordered;
    // The result follows modOrder, not the order of the argument, and drops names the rack lacks.
    // With rack names A, B, C, order 2, 0, 1 and wanted names A and C it gives C, A. An index out
    // of range is passed over.
    for (const std::int32_t i : modOrder)
        if (i >= 0 && static_cast<std::size_t>(i) < modRackNames.size() &&
            contains(names, modRackNames[static_cast<std::size_t>(i)]))
            ordered.push_back(modRackNames[static_cast<std::size_t>(i)]);
    return ordered;
}

void AM_View_Grid::moveModulatorToFront(std::string_view name)
{
    const auto named = std::find(modRackNames.begin(), modRackNames.end(), name);
    if (named != modRackNames.end())
    {
        const auto index = static_cast<std::int32_t>(named - modRackNames.begin());
        const auto at = std::find(modOrder.begin(), modOrder.end(), index);
        // Rotating moves one index to the front and keeps the others in sequence: 0, 1, 2, 3 with
        // modulator 2 becomes 2, 0, 1, 3. Swapping would disturb the remaining order.
        if (at != modOrder.end() && at != modOrder.begin()) std::rotate(modOrder.begin(), at, at + 1);
    }
    if (portConnected(kPortModOrder) && !modOrder.empty())
    {
        // The block holds one index per modulator; the parameter's size bounds what is sent.
        std::vector<std::int32_t> block(std::max<std::size_t>(modOrder.size(), 64), 0);
        // A shorter order leaves zeros behind it, so 5 modulators send 5 indices followed by 59
        // zeros.
        std::copy(modOrder.begin(), modOrder.end(), block.begin());
        setAndSendParameterValue(kPortModOrder, block.data());
    }
}

void AM_View_Grid::updateClients(std::int32_t lane)
{
    if (!rackClient) return;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    std::vector<std::string> modulators;
    const auto collectFor = [&](std::int32_t moduleIndex)
    {
        // Looks through the module and then its member modules, a list that ends at the first
        // negative index or after 32. Calling this twice for the same module adds nothing, as
        // collectModulators skips known names.
        collectModulators(moduleIndex, modulators);
        const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(moduleIndex) : nullptr;
        for (std::int32_t k = 0; m && k < 32 && m->members[k] >= 0; ++k)
            collectModulators(m->members[k], modulators);
    };
    const auto showModulators = [&](std::int32_t direction, bool selectReported)
    {
        if (!modRack) return;
        // The modulation rack may report a module name in return. Only the modes that ask for it
        // pass that name on as the new selection.
        const std::optional<std::string> reported =
            modRack->showModules(modRackNamesInOrder(modulators), direction);
        if (reported && selectReported && viewMan) viewMan->selectModule(reported->c_str(), modRackControl);
    };
    const auto laneCells = [&](std::int32_t l)
    {
        std::vector<std::string> names;
        // A lane of -1, or one beyond the structure, gives an empty list, so lane mode then shows
        // no modules.
        if (l < 0 || l >= structure.laneCount()) return names;
        for (std::int32_t r = 0; r < structure.rowCount(); ++r)
            if (const Cell& c = cell(r, l); !c.empty() && c.active()) names.emplace_back(c.nameView());
        return names;
    };
    const auto moduleIndexOf = [&](const std::string& name)
    {
        const AM_ModuleTableEntry* m = vi ? vi->getModuleByName(name) : nullptr;
        return m ? m->moduleIndex : -1;
    };
    switch (effectiveGridMode())
    {
    case kModeAll:
    {
        std::vector<std::int32_t> ids = activeModuleIds();
        ids.insert(ids.end(), extraModuleIds.begin(), extraModuleIds.end());
        std::vector<AM_View_Grid*> others;
        // The modulation rack serves the other grids too, so their active modules are searched as
        // well. The module rack further down still gets only the modules of this grid.
        if (viewMan) collectOtherGrids(viewMan->getRootControl(), this, others);
        for (const AM_View_Grid* other : others)
        {
            const std::vector<std::int32_t> theirs = other->activeModuleIds();
            ids.insert(ids.end(), theirs.begin(), theirs.end());
        }
        for (const std::int32_t id : ids)
            collectFor(id);
        showModulators(0, true);
        rackClient->showModules(activeModulesInSortOrder(), 0);
        showGroupsSelection(selection);
        break;
    }
    case kModeSelection:
    {
        const std::vector<std::string> shown = selectionInSortOrder();
        for (const std::string& name : shown)
            if (const std::int32_t id = moduleIndexOf(name); id >= 0) collectFor(id);
        for (const std::int32_t id : extraModuleIds)
            collectFor(id);
        showModulators(0, true);
        rackClient->showModules(shown, 0);
        showGroupsSelection(selection);
        break;
    }
    case kModeLane:
    {
        const std::vector<std::string> shown = laneCells(lane);
        for (const std::string& name : shown)
            if (const std::int32_t id = moduleIndexOf(name); id >= 0) collectFor(id);
        for (const std::int32_t id : extraModuleIds)
            collectFor(id);
        // The direction is 0 when the lane is unchanged or either lane is unknown, 2 towards a
        // higher lane and 1 towards a lower one. Going from lane 1 to lane 3 gives 2, and going
        // back gives 1.
        const std::int32_t direction = (lane == lastLane || lane == -1 || lastLane == -1) ? 0
                                       : lastLane < lane                                  ? 2
                                                                                          : 1;
        showModulators(direction, false);
        rackClient->showModules(shown, direction);
        break;
    }
    default:
    {
        std::vector<std::string> shown;
        for (std::int32_t l = 0; l < structure.laneCount(); ++l)
        {
            const std::vector<std::string> names = laneCells(l);
            if (names.empty()) continue;
            for (const std::string& name : names)
                if (const std::int32_t id = moduleIndexOf(name); id >= 0) collectFor(id);
            // Each lane that has modules starts with a separator carrying its own lane number, and
            // empty lanes add none. With modules in lanes 0 and 2 the list holds Separator0 and
            // Separator2, but no Separator1.
            shown.push_back("Separator" + std::to_string(l));
            shown.insert(shown.end(), names.begin(), names.end());
        }
        for (const std::int32_t id : extraModuleIds)
            collectFor(id);
        showModulators(0, false);
        rackClient->showModules(shown, 0);
        showGroupsSelection(selection);
        break;
    }
    }
    // Stored only after the switch, because lane mode compares against the previous lane. Set
    // earlier, the direction would come out as 0 each time.
    lastLane = lane;
}

void AM_View_Grid::getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const
{
    list.push_back(&kGridSortDefinition);
    list.push_back(&kModulatorSortDefinition);
}

void AM_View_Grid::onGridSortOrderPreference(const char* text)
{
    if (!modRack) return;
    const std::int32_t order = optionIndex(text, kGridSortNames, 3, kColumnThenRow);
    // An unchanged order returns here, so reading the preferences again does not rebuild the
    // racks.
    if (order == gridSortOrder) return;
    gridSortOrder = order;
    updateClients(lastLane);
}

void AM_View_Grid::onModulatorSortOrderPreference(const char* text)
{
    if (!modRack) return;
    const std::int32_t order = optionIndex(text, kModulatorSortNames, 2, 0);
    if (order == modulatorSortOrder) return;
    modulatorSortOrder = order;
    // Going back to the fixed order discards the earlier moves to the front. Switching to
    // selection on top keeps the present order and lets later changes rearrange it.
    if (order == 0) resetModOrder();
    updateClients(lastLane);
}

void AM_View_Grid::readSortPreferences()
{
    if (!modRack || !viewMan) return;
    const std::optional<std::string> grid = viewMan->getPreference("AllViews", "Grid Sort Order", 0);
    // An unset preference is passed on as null, which makes optionIndex return its fallback.
    onGridSortOrderPreference(grid ? grid->c_str() : nullptr);
    const std::optional<std::string> modulators =
        viewMan->getPreference("AllViews", "Modulator Sort Order", 0);
    onModulatorSortOrderPreference(modulators ? modulators->c_str() : nullptr);
}

void AM_View_Grid::onParameterChanged(std::int32_t parameter)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!modRack || !vi) return;
    const AM_ParamInfo* info = vi->getParamInfo(parameter, false);
    // Reacts only to integer parameters that choose a modulation source, as the others cannot
    // change which modulators are in use.
    if (!info || !(info->flags & kParam_ModSourceSelector) || info->kindLow() != kParamKind_Int) return;
    const float value = vi->getParameterValue(parameter, false);
    AM_View_Interface::ValueString text;
    vi->getParameterDisplayForValue(text, parameter, value, 0);
    const std::string source(text.value, strnlen(text.value, 31));
    // The move comes before updateClients, which reads modOrder, so the chosen modulator already
    // leads in this refresh. The value 0 stands for no source and moves nothing.
    if (modulatorSortOrder == 1 && static_cast<std::int32_t>(value) > 0) moveModulatorToFront(source);
    viewMan->selectModule(source.c_str(), modRackControl);
    // Passing the last lane again makes the direction 0, so in lane mode the racks refresh without
    // a change of lane.
    updateClients(lastLane);
}

void AM_View_Grid::showGroupsSelection(const std::vector<std::string>& names)
{
    if (groupsView) groupsView->setSelection(names);
}
