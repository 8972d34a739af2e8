/*
 * Keeps the module grid's structure, selection and selection order in step with the parameters and
 * with the racks that follow the grid. Edits change the cells' flags or positions in place and
 * then send the whole structure, while blocks arriving from outside come in through
 * setParameterValue. That method copies and checks them at once but leaves the preset lists and
 * the racks to the next timerTick. The selection holds module names, whereas selectionOrder holds
 * cell positions with the latest at the end, so code that moves modules has to look after both.
 */
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The grid structure (complex data of kind 5) and the two order blocks.
const std::int32_t kStructureKinds[] = {0x504};
const std::int32_t kOrderKinds[] = {static_cast<std::int32_t>(kParamKind_Complex)};
const AM_ViewPortDefinition kGridPorts[] = {{0, "Grid Structure", 1, kStructureKinds},
                                            {1, "Custom Order", 1, kOrderKinds},
                                            {2, "Mod Order", 1, kOrderKinds}};
// The number of bytes setParameterValue copies from an order block, a row and a column for each
// pair; the block must hold at least that many.
constexpr std::size_t kOrderBytes = AM_View_Grid::kOrderPairs * 2 * sizeof(std::int32_t);

const AM_Name32 kGridColours[AM_View_Grid::kNumColours] = {AM_Name32("Background"),
                                                           AM_Name32("Border"),
                                                           AM_Name32("Dot"),
                                                           AM_Name32("Line"),
                                                           AM_Name32("Text"),
                                                           AM_Name32("Moduleback"),
                                                           AM_Name32("Moduleborder"),
                                                           AM_Name32("Moduleshade"),
                                                           AM_Name32("ModuleSelect"),
                                                           AM_Name32("TextSelect"),
                                                           AM_Name32("TextOff"),
                                                           AM_Name32("ModulebackOff"),
                                                           AM_Name32("SideChainLine"),
                                                           AM_Name32("LineOff"),
                                                           AM_Name32("Number"),
                                                           AM_Name32("NumberSelected"),
                                                           AM_Name32("NumberOff"),
                                                           AM_Name32("Line Ch 1"),
                                                           AM_Name32("Line Ch 2"),
                                                           AM_Name32("Line Ch 3"),
                                                           AM_Name32("Line Ch 4"),
                                                           AM_Name32("Text Off Selected"),
                                                           AM_Name32("NumberOffSelected"),
                                                           AM_Name32("MG1 Text"),
                                                           AM_Name32("MG2 Text"),
                                                           AM_Name32("MG3 Text"),
                                                           AM_Name32("MG4 Text"),
                                                           AM_Name32("MG5 Text"),
                                                           AM_Name32("MG6 Text")};
const AM_Name32 kGridGraphics[AM_View_Grid::kNumGraphics] = {AM_Name32("Background"),
                                                             AM_Name32("Module"),
                                                             AM_Name32("Module Selected"),
                                                             AM_Name32("Module Off"),
                                                             AM_Name32("Module Off Selected"),
                                                             AM_Name32("Module Empty"),
                                                             AM_Name32("Module Empty Selected"),
                                                             AM_Name32("Pin Input"),
                                                             AM_Name32("Pin Output"),
                                                             AM_Name32("unused1"),
                                                             AM_Name32("unused2"),
                                                             AM_Name32("unused3"),
                                                             AM_Name32("unused4"),
                                                             AM_Name32("Module Focus Overlay"),
                                                             AM_Name32("MG1"),
                                                             AM_Name32("MG2"),
                                                             AM_Name32("MG3"),
                                                             AM_Name32("MG4"),
                                                             AM_Name32("MG5"),
                                                             AM_Name32("MG6")};
} // namespace

AM_View_Grid::AM_View_Grid(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 3, kGridPorts, 0, nullptr, kNumColours, kGridColours, kNumGraphics, kGridGraphics,
                     true);
    setDefaultName(getObjectId());
    addPreferenceHandler("Grid Sort Order", [this](const char* value) { onGridSortOrderPreference(value); });
    addPreferenceHandler("Modulator Sort Order",
                         [this](const char* value) { onModulatorSortOrderPreference(value); });
}

// A true answer also means that getParamInfo gave a description, which is why setParameterValue
// reads maxValue from it without a further test.
bool AM_View_Grid::portConnected(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0 && getParamInfo(port);
}

std::int32_t AM_View_Grid::setParameterValue(std::int32_t port, const void* value)
{
    switch (port)
    {
    case kPortStructure:
    {
        // The base class receives the value before the magic is checked, so it also sees blocks
        // that are refused below.
        AM_FontControl::setParameterValue(port, value);
        // Starting from 0 makes a null value fail the test in the same way as a foreign block.
        std::uint32_t magic = 0;
        if (value) std::memcpy(&magic, value, sizeof magic);
        if (magic != GridStructure::kMagic)
        {
            AM_STD::logPrintf(
                "ERROR: AM_View_Grid::setParameterValue encountered non-Grid parameter structure!");
            return 0;
        }
        if (!portConnected(port))
        {
            AM_STD::logPrintf(
                "ERROR: AM_View_Grid::setParameterValue ( int inNumPort, void* inValue ) value NULL.");
            return 0;
        }
        // The block is read at its parameter's size, but never beyond the structure.
        if (value != &structure)
        {
            // sendStructure hands over the grid's own structure, and memcpy may not copy a block
            // onto itself, hence the test before this. A negative size becomes 0, and a parameter
            // smaller than the structure leaves the remaining bytes as they were.
            const auto size =
                static_cast<std::size_t>(std::clamp(static_cast<std::int32_t>(getParamInfo(port)->maxValue),
                                                    0, static_cast<std::int32_t>(sizeof structure)));
            std::memcpy(&structure, value, size);
        }
        columns = structure.columns;
        rows = structure.rows;
        // The new block may have put other modules into the cells, so a drag begun on the old one
        // is dropped, and selected names that are gone or removed leave the selection.
        dragSource.reset();
        pruneSelection();
        // Set last, once the structure has been copied; timerTick picks it up and does the slower
        // work.
        structureChanged.store(true);
        invalidate();
        return 0;
    }
    case kPortCustomOrder:
    {
        if (!portConnected(port)) return 0;
        // Without a value the port's stored data are read instead.
        const void* block = value ? value : getPortComplexData(port);
        if (!block) return 0;
        std::int32_t pairs[kOrderPairs * 2];
        std::memcpy(pairs, block, kOrderBytes);
        std::vector<CellIndex> order;
        for (std::int32_t k = 0; k < kOrderPairs; ++k)
        {
            // The block 2, 1, 0, 3, -1, -1 gives the cells (2, 1) and (0, 3); the negative pair is
            // skipped.
            const std::int32_t row = pairs[2 * k], column = pairs[2 * k + 1];
            // Unused slots are negative; nothing outside the cells is kept.
            if (row < 0 || column < 0 || row >= kRows || column >= kColumns) continue;
            order.emplace_back(row, column);
        }
        // A block that repeats the present order leaves the selection alone, whereas a different
        // order drops it.
        if (order == selectionOrder) return 0;
        selectionOrder = std::move(order);
        deselectAll();
        return 0;
    }
    case kPortModOrder:
    {
        // The stored modulator order counts just while the sort preference has the value 1; under
        // another preference the block is ignored.
        if (!portConnected(port) || modulatorSortOrder != 1) return 0;
        const void* block = value ? value : getPortComplexData(port);
        if (!block) return 0;
        // One index per modulator, read within the parameter's block; anything but a
        // permutation of the modulators is ignored.
        const std::size_t n = modRackNames.size();
        // The block must hold one 32-bit index per modulator: six modulators need 24 bytes, and a
        // smaller parameter is refused before anything is read.
        const auto bytes = static_cast<std::size_t>(std::max(0.0f, getParamInfo(port)->maxValue));
        if (n * sizeof(std::int32_t) > bytes) return 0;
        std::vector<std::int32_t> order(n);
        if (n) std::memcpy(order.data(), block, n * sizeof(std::int32_t));
        // As many indices as modulators, each in range and none repeated, make a permutation. With
        // three modulators 2, 0, 1 is accepted, while 2, 0, 2 is refused at its third entry and
        // the old order stays.
        std::vector<bool> seen(n, false);
        for (const std::int32_t i : order)
        {
            if (i < 0 || static_cast<std::size_t>(i) >= n || seen[static_cast<std::size_t>(i)])
            {
                AM_STD::logPrintf("AM_View_Grid: modulator order ignored, not a permutation of %d entries",
                                  static_cast<int>(n));
                return 0;
            }
            seen[static_cast<std::size_t>(i)] = true;
        }
        modOrder = std::move(order);
        return 0;
    }
    default:
        return AM_FontControl::setParameterValue(port, value);
    }
}

// Creates a preset list for the module's type unless one exists already. The list is looked up by
// the long name, so several modules of one type share it, and the module that comes first gives it
// its name.
void AM_View_Grid::ensurePresetList(std::string_view name)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* module = vi ? vi->getModuleByName(name) : nullptr;
    if (!module) return;
    // strnlen stops at the end of the field, so a long name that fills it without a terminator is
    // still read within bounds.
    const std::string type(module->longName, strnlen(module->longName, sizeof module->longName));
    if (type.empty() || vi->findModulePresetList(type.c_str())) return;
    // The list's parameter is the one named after the type in the preset module.
    std::int32_t parameter = 32;
    // The first parameter that belongs to the preset module and whose short name equals the type
    // wins; without a match the value above stays.
    if (const AM_ModuleTableEntry* presets = vi->getModuleByName("MPreset"))
        for (std::int32_t p = 0; p < vi->getNumParams(false); ++p)
            if (const AM_ParamInfo* info = vi->getParamInfo(p, false);
                info && info->ownerIndex == presets->moduleIndex &&
                std::string_view(info->shortName, strnlen(info->shortName, sizeof info->shortName)) == type)
            {
                parameter = info->ParamID;
                break;
            }
    vi->createModulePresetList({type, std::string(name), 2, parameter, std::nullopt});
}

void AM_View_Grid::timerTick()
{
    // exchange reads and resets the flag in one step, so a structure that arrives during the work
    // below sets it again and is handled on the next tick.
    if (!structureChanged.exchange(false)) return;
    for (const auto& row : structure.cells)
        for (const Cell& c : row)
            if (!c.empty()) ensurePresetList(c.nameView());
    // The loop runs over a copy because deselectModule erases from the selection.
    for (const std::string& name : std::vector<std::string>(selection))
        if (const Cell* c = findCellByName(name); c && c->removed()) deselectModule(name);
    updateClients(lastLane);
    invalidate();
}

// Reacts to the messages that concern the grid and then passes every message on to the base class,
// whether or not it was handled here.
std::int32_t AM_View_Grid::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                          void* data)
{
    switch (message)
    {
    case kMsg_ControlDeleted:
        forgetClient(sender);
        break;
    case kMsg_LayerChanged:
        if (modRack) modRack->relayoutMembers();
        if (rackClient) rackClient->relayoutMembers();
        break;
    case kMsg_SkinSetUp:
        buildExtraModuleIds();
        computeAutomaticGeometry();
        readSortPreferences();
        loadModRackNames();
        break;
    case kMsg_HighlightByName:
        // announce sends the same message with 1 for a selected and 0 for a deselected name, so a
        // deselection does not reorder the modulators. A name that is no modulator is ignored.
        if (modRack && argument != 0 && data && modulatorSortOrder == 1)
            if (const std::string name(static_cast<const char*>(data));
                std::find(modRackNames.begin(), modRackNames.end(), name) != modRackNames.end())
            {
                moveModulatorToFront(name);
                updateClients(lastLane);
            }
        break;
    case kMsg_PresetChanged:
        if (data && std::strcmp(static_cast<const char*>(data), "Presets") == 0)
        {
            groupSelection = false;
            deselectAll();
            closeModuleSelector();
            invalidate();
        }
        break;
    case kMsg_OtherGridFocus:
        // The grid's own focus message must not close its own selector, so the sender has to be
        // another control.
        if (sender && sender != this && dynamic_cast<AM_ViewControl*>(sender) && selectorShown())
        {
            closeModuleSelector();
            invalidate();
        }
        break;
    case kMsg_ParameterChanged:
        onParameterChanged(argument);
        break;
    case kMsg_ControlCreated:
        loadModRackNames();
        updateClients(lastLane);
        break;
    default:
        break;
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

// Searches the whole storage row by row and answers the first match. Cells beyond the structure's
// current row and lane counts are searched too, unlike in countVisibleActive.
std::optional<AM_View_Grid::CellIndex>
AM_View_Grid::findCell(const std::function<bool(const Cell&)>& match) const
{
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t c = 0; c < kColumns; ++c)
            if (match(cell(r, c))) return CellIndex{r, c};
    return std::nullopt;
}

std::optional<AM_View_Grid::CellIndex> AM_View_Grid::positionOf(std::string_view name) const
{
    // Empty cells carry an empty name, so without this test an empty name would match the first of
    // them.
    if (name.empty()) return std::nullopt;
    return findCell([name](const Cell& c) { return c.nameView() == name; });
}

// The pointer names a place in the grid, not a module: after a swap or a new structure the same
// cell may hold another one.
AM_View_Grid::Cell* AM_View_Grid::findCellByName(std::string_view name)
{
    const auto at = positionOf(name);
    return at ? &cell(at->first, at->second) : nullptr;
}

// Answers -1 when the index is unknown to the interface or the module sits in no cell.
std::int32_t AM_View_Grid::laneOfModule(std::int32_t moduleIndex) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* module = vi ? vi->getModuleInfo(moduleIndex) : nullptr;
    if (!module) return -1;
    const auto at = positionOf(module->shortName);
    return at ? at->second : -1;
}

std::int32_t AM_View_Grid::countVisibleActive() const
{
    std::int32_t count = 0;
    for (std::int32_t r = 0; r < structure.rowCount(); ++r)
        for (std::int32_t c = 0; c < structure.laneCount(); ++c)
            if (const Cell& k = cell(r, c); !k.empty() && k.active() && !k.removed()) ++count;
    return count;
}

bool AM_View_Grid::isInSelection(std::string_view name) const
{
    return std::find(selection.begin(), selection.end(), name) != selection.end();
}

// A removed module is reported as not selected even if its name is still in the list. That state
// breaks the rule that removed modules leave the selection, so it is logged with a stack trace.
bool AM_View_Grid::isSelected(const Cell& c) const
{
    if (!isInSelection(c.nameView())) return false;
    if (!c.removed()) return true;
    AM_STD::logPrintf("ALERT! AM_View_Grid: module %s is hidden but selected",
                      std::string(c.nameView()).c_str());
    printStackTrace();
    return false;
}

// The receiver gets a bare pointer to the characters of name, so the string has to stay alive and
// unchanged until notifyBoss returns.
void AM_View_Grid::announce(const std::string& name, bool selected)
{
    notifyBoss(kKindControl, kMsg_HighlightByName, selected ? 1 : 0, const_cast<char*>(name.c_str()));
}

// Makes the cell the selection, or adds it when add is set and multiselection is on; with a null
// cell it just clears and updates the clients. When adding it does not look for the name in the
// list, which is why selectRange tests isInSelection first.
void AM_View_Grid::clearSelection(std::optional<CellIndex> position, const Cell* c, bool add)
{
    if (!(add && multiselection)) deselectAll();
    if (!c)
    {
        updateClients(lastLane);
        return;
    }
    const std::string name(c->nameView());
    selection.push_back(name);
    if (position)
    {
        // Erasing the old entry before appending keeps a position from appearing twice and moves
        // it to the end, where selectedCell looks first.
        std::erase(selectionOrder, *position);
        selectionOrder.push_back(*position);
    }
    sendSelectionOrder();
    announce(name, true);
    invalidate();
    updateClients(position ? position->second : lastLane);
    showGroupsSelection(selection);
}

// A name that is not selected is ignored, so callers need not test first. The name is still in the
// list while the message goes out, unlike in deselectAll.
void AM_View_Grid::deselectModule(std::string_view name)
{
    const auto found = std::find(selection.begin(), selection.end(), name);
    if (found == selection.end()) return;
    const std::string gone = *found;
    announce(gone, false);
    selection.erase(std::find(selection.begin(), selection.end(), gone));
}

void AM_View_Grid::deselectAll()
{
    // The list is emptied before the first message, so a receiver that asks for the selection
    // finds nothing in it. The names live on in the local copy until they have been announced.
    const std::vector<std::string> gone = std::move(selection);
    selection.clear();
    for (const std::string& name : gone)
        announce(name, false);
}

// Drops names that no cell carries any more or whose module is removed, and tells whether there
// were any. Inactive modules stay selected here. The shortened list is in place before the
// messages go out.
bool AM_View_Grid::pruneSelection()
{
    std::vector<std::string> kept, dropped;
    for (const std::string& name : selection)
    {
        const Cell* c = findCellByName(name);
        (c && !c->removed() ? kept : dropped).push_back(name);
    }
    if (dropped.empty()) return false;
    selection = std::move(kept);
    for (const std::string& name : dropped)
        announce(name, false);
    return true;
}

// Switching off also takes the module out of the selection; switching on makes it the sole
// selection. The panel rack is told in both cases, and the structure is sent once at the end.
void AM_View_Grid::toggleActive(CellIndex position, Cell& c)
{
    if (c.active())
    {
        showInPanelRack(c.nameView(), 0);
        c.flags &= ~GridObject::kActive;
        deselectModule(c.nameView());
    }
    else
    {
        showInPanelRack(c.nameView(), 1);
        c.flags |= GridObject::kActive;
        clearSelection(position, &c, false);
    }
    sendStructure();
}

// The cell keeps its name and routing and is merely marked as removed and inactive, so positionOf
// still finds the module and installModule can bring it back.
void AM_View_Grid::removeModule(Cell& c)
{
    c.flags = (c.flags & ~GridObject::kActive) | GridObject::kRemoved;
    deselectModule(c.nameView());
    if (groupsView)
    {
        groupsView->removeElement(std::string(c.nameView()));
        showGroupsSelection(selectionInSortOrder());
    }
    sendStructure();
}

// The names must not be the selection itself, because deselectModule erases from that list during
// the loop; callers pass a copy. Names without a cell are skipped, and the structure is sent once
// for the whole batch.
void AM_View_Grid::removeModules(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (Cell* c = findCellByName(name))
        {
            c->flags = (c->flags & ~GridObject::kActive) | GridObject::kRemoved;
            deselectModule(name);
            if (groupsView) groupsView->removeElement(name);
        }
    showGroupsSelection(selectionInSortOrder());
    sendStructure();
}

void AM_View_Grid::installModule(Cell& moduleCell, CellIndex target)
{
    // With a count of 0 the upper limit is still 0, because clamp needs a lower bound that does
    // not exceed the upper one.
    const std::int32_t row = std::clamp(target.first, 0, std::max(structure.rowCount(), 1) - 1);
    const std::int32_t lane = std::clamp(target.second, 0, std::max(structure.laneCount(), 1) - 1);
    // The old lane bits are cleared before the new one is set, so input A names a single lane:
    // lane 2 gives 0x400. The removed mark goes and the module becomes active.
    moduleCell.flags = (moduleCell.flags & ~(GridObject::kInputALanes | GridObject::kRemoved)) |
                       GridObject::inputALane(lane) | GridObject::kActive;
    Cell& into = cell(row, lane);
    // After the swap `into` holds the installed module, and moduleCell holds whatever occupied the
    // target, so nothing is overwritten.
    std::swap(moduleCell, into);
    sendStructure();
    pruneSelection();
    groupSelection = false;
    clearSelection(CellIndex{row, lane}, &into, false);
}

// The names come by value because runCellMenuEntry passes the selection itself, which changes in
// here. If the clicked cell belongs to the selection, the given names are kept; otherwise the
// cell's module alone is kept and becomes the selection.
void AM_View_Grid::solo(CellIndex position, Cell& c, std::vector<std::string> keptNames)
{
    if (!isSelected(c))
    {
        deselectAll();
        keptNames = {std::string(c.nameView())};
        clearSelection(position, &c, false);
    }
    // The list holds copies of the names, so switching modules off inside the loop does not
    // disturb it.
    for (const std::string& name : activeModulesInSortOrder())
    {
        if (std::find(keptNames.begin(), keptNames.end(), name) != keptNames.end()) continue;
        if (Cell* k = findCellByName(name); k && k->active())
        {
            showInPanelRack(name, 0);
            k->flags &= ~GridObject::kActive;
            deselectModule(name);
        }
    }
    sendStructure();
    // The clicked module may itself be off, as with "Activate & Solo"; when it is the one to keep,
    // it is switched on after the others have gone.
    if (keptNames.size() == 1 && !c.active())
        if (const auto at = positionOf(keptNames.front())) toggleActive(*at, cell(at->first, at->second));
}

// Handles Alt with Backspace, which removes the selected modules; false leaves other keys to the
// caller. The undo state is recorded before the structure changes and committed afterwards, so the
// removal forms one step.
bool AM_View_Grid::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    if (code != AM_KeyCode::Backspace || !(modifiers & AM_Modifier::Alt)) return false;
    recordParameterUndo(kPortStructure);
    removeModules(std::vector<std::string>(selection));
    if (viewMan) viewMan->commitUndo();
    return true;
}

// Selects an active module alone and brings its panel into view. The cell also becomes the anchor
// for a later selectRange, and the previous range is forgotten so that it is not taken back then.
void AM_View_Grid::clickSelect(CellIndex position)
{
    Cell* c = structure.realCell(position.first, position.second);
    if (!c || !c->active()) return;
    groupSelection = false;
    showInPanelRack(c->nameView(), 2);
    clearSelection(position, c, false);
    rangeAnchor = position;
    rangeEnd.reset();
    rangeActive = false;
}

void AM_View_Grid::selectRange(CellIndex position)
{
    dragSource.reset();
    if (!multiselection || !structure.realCell(position.first, position.second)) return;
    // A Shift-click before any anchor anchors at the clicked cell.
    if (!rangeAnchor) rangeAnchor = position;
    // The two cells may be opposite corners in either direction, since min and max sort out rows
    // and lanes. Empty and inactive cells are passed over.
    const auto eachActive =
        [this](CellIndex a, CellIndex b, const std::function<void(CellIndex, Cell&)>& visit)
    {
        for (std::int32_t r = std::min(a.first, b.first); r <= std::max(a.first, b.first); ++r)
            for (std::int32_t c = std::min(a.second, b.second); c <= std::max(a.second, b.second); ++c)
                if (Cell& k = cell(r, c); !k.empty() && k.active()) visit({r, c}, k);
    };
    // The previous range is taken back before the new one is selected, so a range can shrink. With
    // the anchor at (1, 0), going from (3, 1) to (2, 2) first deselects rows 1 to 3 in lanes 0 and
    // 1, then selects rows 1 and 2 in lanes 0 to 2.
    if (rangeActive && rangeEnd)
        eachActive(*rangeAnchor, *rangeEnd, [this](CellIndex, Cell& k) { deselectModule(k.nameView()); });
    eachActive(*rangeAnchor, position,
               [this](CellIndex at, Cell& k)
               {
                   // A module that is already selected is skipped, as adding it again would put
                   // its name into the list twice.
                   if (!isInSelection(k.nameView())) clearSelection(at, &k, true);
               });
    rangeEnd = position;
    rangeActive = true;
    updateClients(position.second);
}

void AM_View_Grid::doubleClick(const vec2& point, std::uint32_t modifiers)
{
    const std::int32_t lanes = structure.laneCount(), rowCount = structure.rowCount();
    const AM_Rect b = getBounds();
    // Rules out a division by zero below and an upper limit below zero in clamp.
    if (lanes < 1 || rowCount < 1 || b.width <= 0 || b.height <= 0) return;
    const auto index = [](float offset, std::int32_t count, float size)
    {
        // With 4 lanes over a width of 400, an offset of 250 gives 2.5 and so lane 2. An offset of
        // 400, right on the edge, gives 4 and is clamped to lane 3.
        return std::clamp(static_cast<std::int32_t>(std::floor(offset * static_cast<float>(count) / size)), 0,
                          count - 1);
    };
    const CellIndex at{index(point.y - b.y, rowCount, b.height), index(point.x - b.x, lanes, b.width)};
    Cell& c = cell(at.first, at.second);
    if (c.empty()) return;
    // Control removes the module instead of toggling it; a cell that is already removed stays as
    // it is with or without the key.
    if (modifiers & AM_Modifier::Control)
    {
        if (!c.removed()) removeModule(c);
        return;
    }
    if (c.removed()) return;
    if (c.active())
    {
        showInPanelRack(c.nameView(), 0);
        deselectModule(c.nameView());
        c.flags &= ~GridObject::kActive;
    }
    else
    {
        showInPanelRack(c.nameView(), 1);
        c.flags |= GridObject::kActive;
        // With Alt the module joins the present selection, provided multiselection is on; without
        // it the selection is replaced.
        clearSelection(at, &c, (modifiers & AM_Modifier::Alt) != 0);
    }
    sendStructure();
}

// Ends a drag in one of two ways: a press and release on the same cell without movement toggles a
// module that carries kClickToggles, and a release on another cell moves the module there. Without
// a drag source nothing happens, not even a send.
void AM_View_Grid::releaseDrag(CellIndex target, bool hasMoved)
{
    if (!dragSource) return;
    const CellIndex source = *dragSource;
    Cell* from = structure.realCell(source.first, source.second);
    const bool inside = structure.realCell(target.first, target.second) != nullptr;
    if (from && (from->flags & GridObject::kClickToggles) && target == source && !hasMoved)
    {
        if (from->active())
        {
            showInPanelRack(from->nameView(), 0);
            deselectModule(from->nameView());
            from->flags &= ~GridObject::kActive;
        }
        else
        {
            showInPanelRack(from->nameView(), 1);
            clearSelection(source, from, true);
            from->flags |= GridObject::kActive;
        }
    }
    if (from && inside && target != source)
    {
        if (structure.laneCount() == 1)
        {
            // An insertion: the cells between shift one row toward the source's old place.
            const std::int32_t lane = source.second, to = target.first;
            // The copy is needed because the first step of the loop overwrites the source cell.
            // Moving row 1 to row 4 shifts rows 2, 3 and 4 to 1, 2 and 3 and then writes the copy
            // to row 4.
            const Cell moving = *from;
            for (std::int32_t r = source.first; r != to; r += to > r ? 1 : -1)
                cell(r, lane) = cell(to > r ? r + 1 : r - 1, lane);
            cell(to, lane) = moving;
            target.second = lane;
        }
        else
        {
            std::swap(*from, cell(target.first, target.second));
            // The order lists positions, not names. When both cells are listed, exchanging their
            // entries keeps each module's rank although the modules have changed places.
            const auto s = std::find(selectionOrder.begin(), selectionOrder.end(), source);
            const auto t = std::find(selectionOrder.begin(), selectionOrder.end(), target);
            if (s != selectionOrder.end() && t != selectionOrder.end())
                std::iter_swap(s, t);
            else if (s != selectionOrder.end())
                selectionOrder.erase(s);
            sendSelectionOrder();
        }
        Cell& landed = cell(target.first, target.second);
        // Input A of such a module follows the module's own lane, so its lane bit is rewritten
        // after the move: landing in lane 3 leaves 0x800 in the field.
        if (landed.flags & GridObject::kInputASame)
            landed.flags = (landed.flags & ~GridObject::kInputALanes) | GridObject::inputALane(target.second);
    }
    sendStructure();
    dragSource.reset();
}

// Removed modules stay off. The selection and the panel rack are left alone, unlike in
// toggleActive.
void AM_View_Grid::activateAll()
{
    for (auto& row : structure.cells)
        for (Cell& c : row)
            if (!c.empty() && !(c.flags & (GridObject::kActive | GridObject::kRemoved)))
                c.flags |= GridObject::kActive;
    sendStructure();
}

// Toggles the cell in spite of the name: an active module is switched off and deselected, an
// inactive one switched on and made the sole selection. Without a position it does nothing. It
// does not send the structure; deactivateSelected does so once after its loop.
void AM_View_Grid::deselectActive(std::string_view name, std::optional<CellIndex> position)
{
    Cell* c = position ? &cell(position->first, position->second) : nullptr;
    if (!c) return;
    if (c->active())
    {
        showInPanelRack(name, 0);
        c->flags &= ~GridObject::kActive;
        deselectModule(name);
    }
    else
    {
        showInPanelRack(name, 1);
        c->flags |= GridObject::kActive;
        clearSelection(position, c, false);
    }
}

void AM_View_Grid::deactivateSelected()
{
    // A copy is walked, since deselectActive changes the selection on both of its paths.
    for (const std::string& name : std::vector<std::string>(selection))
        deselectActive(name, positionOf(name));
    sendStructure();
}

// Fixes an input to one lane. The Same bit is cleared along with the old lane bits, so releaseDrag
// no longer adapts input A when the module moves. Lane 2 gives 0x400 for input 0 and 0x10000 for
// the other input.
void AM_View_Grid::setInputLane(Cell& c, std::int32_t input, std::int32_t lane)
{
    if (lane < 0 || lane >= kColumns) return;
    if (input == 0)
        c.flags =
            (c.flags & ~(GridObject::kInputALanes | GridObject::kInputASame)) | GridObject::inputALane(lane);
    else
        c.flags =
            (c.flags & ~(GridObject::kInputBLanes | GridObject::kInputBSame)) | GridObject::inputBLane(lane);
    sendStructure();
}

// The lane bit is written together with the Same bit, so GridObject::inputLane reads such an input
// like a fixed one and needs no case of its own.
void AM_View_Grid::setInputSame(Cell& c, std::int32_t column, std::int32_t input)
{
    if (column < 0 || column >= kColumns) return;
    if (input == 0)
        c.flags =
            (c.flags & ~GridObject::kInputALanes) | GridObject::inputALane(column) | GridObject::kInputASame;
    else
        c.flags =
            (c.flags & ~GridObject::kInputBLanes) | GridObject::inputBLane(column) | GridObject::kInputBSame;
    sendStructure();
}

// Carries out a cell menu entry chosen by its text and answers false for a position outside the
// cells or a text it does not know. The texts are compared literally, so they have to agree with
// those the menu shows.
bool AM_View_Grid::runCellMenuEntry(std::string_view text, CellIndex position)
{
    Cell* c = structure.realCell(position.first, position.second);
    if (!c) return false;
    if (text == "Activate" || text == "Deactivate")
        toggleActive(position, *c);
    else if (text == "Deactivate Selected")
        deactivateSelected();
    else if (text == "Solo" || text == "Solo Selected" || text == "Activate & Solo")
        solo(position, *c, selection);
    else if (text == "Activate All")
        activateAll();
    else if (text == "Remove")
        removeModule(*c);
    else if (text == "Remove Selected")
        removeModules(std::vector<std::string>(selection));
    else
    {
        // The input entries: "<input>: Lane n" (n from 1) and "<input>: Same".
        const std::size_t colon = text.find(": ");
        if (colon == std::string_view::npos) return false;
        // "In B: Lane 3" splits into "In B" and "Lane 3", which gives input 1 and lane 2, as the
        // menu counts lanes from 1. "Side" addresses the same input as "In B".
        const std::string_view input = text.substr(0, colon), choice = text.substr(colon + 2);
        std::int32_t k = -1;
        if (input == "In" || input == "In A") k = 0;
        if (input == "In B" || input == "Side") k = 1;
        if (k < 0) return false;
        if (choice == "Same")
            setInputSame(*c, position.second, k);
        else if (choice.size() == 6 && choice.substr(0, 5) == "Lane " && choice[5] >= '1' && choice[5] <= '4')
            setInputLane(*c, k, choice[5] - '1');
        else
            return false;
    }
    return true;
}

void AM_View_Grid::selectCell(std::int32_t row, std::int32_t column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
    clearSelection(CellIndex{row, column}, &cell(row, column), false);
}

// Walks the order from its end, so the cell chosen most recently wins. Positions whose module is
// no longer selected are passed over; they may remain in the order after a deselection.
std::optional<AM_View_Grid::CellIndex> AM_View_Grid::selectedCell() const
{
    for (auto at = selectionOrder.rbegin(); at != selectionOrder.rend(); ++at)
        if (isSelected(cell(at->first, at->second))) return *at;
    return std::nullopt;
}

// Visits the cells within the current counts in the order the preference asks for, empty ones
// included, so callers filter for themselves.
void AM_View_Grid::forEachInSortOrder(const std::function<void(CellIndex, const Cell&)>& visit) const
{
    const std::int32_t lanes = structure.laneCount(), rowCount = structure.rowCount();
    switch (gridSortOrder)
    {
    case kRowThenColumn:
        for (std::int32_t r = 0; r < rowCount; ++r)
            for (std::int32_t c = 0; c < lanes; ++c)
                visit({r, c}, cell(r, c));
        break;
    case kColumnThenRow:
        for (std::int32_t c = 0; c < lanes; ++c)
            for (std::int32_t r = 0; r < rowCount; ++r)
                visit({r, c}, cell(r, c));
        break;
    default:
        // The custom order runs from the latest selected cell back to the oldest and reaches just
        // the cells listed in it. Entries beyond the current counts are skipped, since the order
        // may be older than the structure.
        for (auto at = selectionOrder.rbegin(); at != selectionOrder.rend(); ++at)
            if (at->first < rowCount && at->second < lanes) visit(*at, cell(at->first, at->second));
        break;
    }
}

// The names are copies, so callers such as solo can change the cells while they go through the
// result.
std::vector<std::string> AM_View_Grid::activeModulesInSortOrder() const
{
    std::vector<std::string> names;
    forEachInSortOrder(
        [&](CellIndex, const Cell& c)
        {
            if (!c.empty() && c.active()) names.emplace_back(c.nameView());
        });
    return names;
}

// Leaves out selected names whose module is inactive, so the result can be shorter than the
// selection itself.
std::vector<std::string> AM_View_Grid::selectionInSortOrder() const
{
    std::vector<std::string> names;
    forEachInSortOrder(
        [&](CellIndex, const Cell& c)
        {
            if (!c.empty() && c.active() && isInSelection(c.nameView())) names.emplace_back(c.nameView());
        });
    return names;
}

// Modules the interface does not know are left out, so the result can be shorter than the list of
// active names and must not be matched with it by position.
std::vector<std::int32_t> AM_View_Grid::activeModuleIds() const
{
    std::vector<std::int32_t> ids;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return ids;
    for (const std::string& name : activeModulesInSortOrder())
        if (const AM_ModuleTableEntry* m = vi->getModuleByName(name)) ids.push_back(m->moduleIndex);
    return ids;
}

void AM_View_Grid::sendStructure()
{
    // Passes the address of the member itself, which setParameterValue recognises and does not
    // copy.
    setAndSendParameterValue(kPortStructure, &structure);
}

void AM_View_Grid::sendSelectionOrder()
{
    if (!portConnected(kPortCustomOrder)) return;
    std::int32_t pairs[kOrderPairs * 2];
    // Unused pairs are sent as -1, which setParameterValue skips when the block is read back. The
    // order (2, 1), (0, 3) becomes 2, 1, 0, 3 followed by -1 up to the end.
    std::fill(std::begin(pairs), std::end(pairs), -1);
    // Entries past the block's capacity are cut off; as the oldest come first, those are the
    // latest ones.
    const std::size_t n = std::min<std::size_t>(kOrderPairs, selectionOrder.size());
    for (std::size_t k = 0; k < n; ++k)
    {
        pairs[2 * k] = selectionOrder[k].first;
        pairs[2 * k + 1] = selectionOrder[k].second;
    }
    setAndSendParameterValue(kPortCustomOrder, pairs);
}

namespace
{
// Walks siblings in the loop and children by recursion, so grids at any depth are found, a parent
// before its children and both before the next sibling.
void collectGrids(AM_ViewControl* first, const AM_ViewControl* rack, std::vector<AM_View_Grid*>& out)
{
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        if (auto* grid = dynamic_cast<AM_View_Grid*>(c); grid && grid->getStackedRack() == rack)
            out.push_back(grid);
        collectGrids(c->firstChildControl(), rack, out);
    }
}
} // namespace

std::vector<AM_View_Grid*> AM_View_Grid::gridsOf(AM_ViewMan* viewMan, const AM_ViewControl* rack)
{
    std::vector<AM_View_Grid*> grids;
    // A null rack has to be refused here, because it would match the grids whose getStackedRack
    // answers null.
    if (viewMan && rack) collectGrids(viewMan->getRootControl(), rack, grids);
    return grids;
}
