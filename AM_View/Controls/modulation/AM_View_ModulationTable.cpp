/*
 * Shows the parameter slots whose current value equals the watched modulation source, one row per
 * slot, together with the depth parameter that belongs to each slot. The engine's parameters are
 * the only master copy: edits go through the view interface inside an undo record, and
 * refreshRows(), called after edits and by the timer, compares the row list with the engine and
 * repairs it. parseParameterList() must have filled the slot list before refreshRows() can find
 * anything, and setWatchedSource() keeps that order. Tables linked as master and slaves share the
 * root's slot list and its source. The column interactions hold no row data; they look a row up by
 * its index on each call.
 */
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_PanelNames.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_ValueToString.h"

namespace
{
// Kept as a function-local static, so the counter is initialised on first use, whichever table is
// built first.
std::int32_t& modulationTableCount()
{
    static std::int32_t count = 0;
    return count;
}

// A row may carry no module, so null becomes an empty string that can go straight into logPrintf
// or a std::string.
const char* moduleName(const AM_ModuleTableEntry* m) { return m ? m->shortName : ""; }

// The cast is unchecked: these columns and interactions may only be put into an
// AM_View_ModulationTable, as create() does. A null table stays null, which the callers test for.
AM_View_ModulationTable* modulationTable(AM_View_AbstractTableControl* t)
{
    return static_cast<AM_View_ModulationTable*>(t);
}

// The cell of the new row asks for a slot; the others name the slot's module and slot.
class ModulationTableTableColumn_Parameter : public AbstractTableColumn
{
public:
    using AbstractTableColumn::AbstractTableColumn;
    // The new row has no entry in the table's row list, so rowAt() gives null for it and the
    // placeholder text stays.
    void drawCell(AM_Context& context, std::int32_t row, float y, float, AM_Colour* frame, AM_Colour* text,
                  AM_Colour* background) override
    {
        AM_View_ModulationTable* t = modulationTable(table);
        if (!t) return;
        const AM_View_ModulationTable::Row* r = t->rowAt(row);
        std::string label = "-click to assign-";
        if (r) label = t->rowName(*r);
        t->drawTableCell(context, label.c_str(), x, y, width, frame, text, background, alignment);
    }
};

// On the new row: the menu of free slots.
class ModulationTableTableColumn_ParameterInteraction : public ValueChooserMenuInteraction
{
public:
    bool onMouseDown(const vec2& point, std::uint32_t, std::int32_t r) override
    {
        AM_STD::logPrintf("ModulationTableTableColumn_ParameterInteraction::onMouseDown");
        AM_View_ModulationTable* t = modulationTable(table);
        // Only the new row opens the menu: it is the index without an entry while the table shows
        // a new row. A click on an existing row does nothing.
        if (!t || !t->hasNewRow() || t->rowAt(r)) return false;
        AM_STD::logPrintf("ModulationTableTableColumn_ParameterInteraction::onMouseDown hier");
        // The click is shifted by the table's own origin before the menu is placed: a click at
        // (10, 20) in a table at (100, 50) opens the menu at (110, 70).
        t->showSlotMenu({point.x + t->getBounds().x, point.y + t->getBounds().y});
        return false;
    }
};

// Both depth columns: the depth of the row's slot, one undo record per gesture.
class ModulationTable_DragDepthInteraction : public DragFloatValueInteraction
{
public:
    using DragFloatValueInteraction::DragFloatValueInteraction;

    // The new row asks for a slot and has no depth until one is chosen.
    bool hasNoValue(std::int32_t r) override
    {
        const AM_View_ModulationTable::Row* row = rowOf(r);
        return !row || !row->depth;
    }
    // Gives 0 on the new row and 1 for a slot that has no depth parameter. hasNoValue() is true in
    // both cases, so neither number is a real setting.
    float getValue(std::int32_t r) override
    {
        const AM_ParamInfo* d = depthOf(r);
        const AM_View_ModulationTable::Row* row = rowOf(r);
        if (!row) return 0.0f;
        return d ? read(*d) : 1.0f;
    }
    // Writes straight to the engine without touching undo. The record is opened by onMouseDown()
    // and closed by onMouseUp(), so however many values a drag writes, they form one step.
    void setValue(std::int32_t r, float v) override
    {
        const AM_ParamInfo* d = depthOf(r);
        AM_View_Interface* vi = viewInterface();
        if (d && vi) vi->view_setParameter(d->ParamID, &v);
    }
    // The depth as the engine writes it (the panel's text under the depth knob).
    std::string valueText(std::int32_t r) override
    {
        const AM_ParamInfo* d = depthOf(r);
        AM_View_Interface* vi = viewInterface();
        if (!d || !vi) return DragFloatValueInteraction::valueText(r);
        AM_View_Interface::ValueString text;
        vi->getParameterDisplay(text, d->ParamID, 0);
        return AM_ValueToString::formatValueString(text);
    }
    float getMinValue(std::int32_t r) override
    {
        const AM_ParamInfo* d = depthOf(r);
        return d ? d->minValue : 0.0f;
    }
    float getMaxValue(std::int32_t r) override
    {
        const AM_ParamInfo* d = depthOf(r);
        return d ? d->maxValue : 1.0f;
    }
    float getDefaultValue(std::int32_t r) override
    {
        const AM_ParamInfo* d = depthOf(r);
        return d ? d->defaultValue : 0.0f;
    }
    // The base handles the press first, then its result is overruled: a row without a depth, or a
    // table without a view manager, clears `active` again and refuses the gesture. The undo record
    // has to be added here, before the drag writes its first value.
    bool onMouseDown(const vec2& point, std::uint32_t modifiers, std::int32_t r) override
    {
        DragFloatValueInteraction::onMouseDown(point, modifiers, r);
        const AM_ParamInfo* d = depthOf(r);
        AM_ViewMan* vm = table ? table->getViewMan() : nullptr;
        // Remembered for the release and the double click, which are given no row index of their
        // own.
        onNewRow = !rowOf(r);
        if (!d || !vm)
        {
            active = false;
            return false;
        }
        vm->addUndo(new AM_ViewControl_ParameterUndo(vm, "Change Parameter", d, table));
        undoPending = true;
        return true;
    }
    void onMouseUp(const vec2&) override
    {
        // A press on the new row opened no undo record, so there is nothing to close.
        if (onNewRow) return;
        fine = false;
        commit();
    }
    void onDoubleClick(const vec2&, std::uint32_t) override
    {
        // `row` is the inherited member, not a parameter: the double click passes only a point.
        const AM_ParamInfo* d = depthOf(row);
        AM_ViewMan* vm = table ? table->getViewMan() : nullptr;
        if (onNewRow || !d || !vm) return;
        // The reset is a step of its own: the press's record closed with the release.
        vm->addUndo(new AM_ViewControl_ParameterUndo(vm, "Change Parameter", d, table));
        setValue(row, defaultValue);
        vm->commitUndo();
        if (table) table->invalidate();
    }

private:
    const AM_View_ModulationTable::Row* rowOf(std::int32_t r) const
    {
        AM_View_ModulationTable* t = modulationTable(table);
        return t ? t->rowAt(r) : nullptr;
    }
    const AM_ParamInfo* depthOf(std::int32_t r) const
    {
        const AM_View_ModulationTable::Row* row = rowOf(r);
        return row ? row->depth : nullptr;
    }
    AM_View_Interface* viewInterface() const
    {
        AM_ViewMan* vm = table ? table->getViewMan() : nullptr;
        return vm ? vm->getViewInterface() : nullptr;
    }
    float read(const AM_ParamInfo& p) const
    {
        AM_View_Interface* vi = viewInterface();
        return vi ? vi->fetchParameterValue(p.ParamID, false) : 0.0f;
    }
    // Commits only if this gesture added a record. A release after a refused press must not
    // commit, since no record of this interaction would be open.
    void commit()
    {
        AM_ViewMan* vm = table ? table->getViewMan() : nullptr;
        if (undoPending && vm) vm->commitUndo();
        undoPending = false;
    }
    bool onNewRow = false;
    bool undoPending = false;
};

// Passes the new row on as well; deleteRow() then hides it instead of changing a parameter.
class ModulationTableTableColumn_DeleteInteraction : public AbstractTriggerColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t r) override
    {
        if (AM_View_ModulationTable* t = modulationTable(table)) t->deleteRow(r);
        return false;
    }
};

// Only makes the new row visible. No parameter changes until a slot is picked from the menu that
// the row's first cell opens.
class ModulationTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t) override
    {
        if (table) table->showNewRow(true);
        return false;
    }
};
} // namespace

// Parses into a local list, leaving `slots` alone, just to learn the source names. They are taken
// from the slot with the widest value range, the first one if several are equal, so that names
// exist for as many source values as possible. Without a slot of non-zero range the name list is
// left as it was.
AM_View_ModulationTable::AM_View_ModulationTable(AM_ViewMan* vm, const AM_Rect& r,
                                                 std::vector<AbstractTableColumn*> columnList,
                                                 std::vector<TableToolbarButton*> buttonList)
    : AM_ControlClass(vm, r, std::move(columnList), std::move(buttonList))
{
    setDefaultName(getObjectId());
    std::vector<Row> found;
    parseParameterList(&found);
    const AM_ParamInfo* widest = nullptr;
    for (const Row& row : found)
        if (!widest || row.slot->maxValue - row.slot->minValue > widest->maxValue - widest->minValue)
            widest = row.slot;
    if (widest && widest->maxValue - widest->minValue > 0.0f)
    {
        sourceMinimum = static_cast<std::int32_t>(widest->minValue);
        sourceMaximum = static_cast<std::int32_t>(widest->maxValue);
        sourceNames = listParameterValueStrings(*widest);
    }
    setTimerActive(true);
    ++modulationTableCount();
}

AM_View_ModulationTable::~AM_View_ModulationTable()
{
    // The decrement sits inside the log call's argument, so removing this line would also stop the
    // count from going down.
    AM_STD::logPrintf("instantCounter: %d", --modulationTableCount());
}

std::int32_t AM_View_ModulationTable::liveCount() { return modulationTableCount(); }

// Both depth columns use the same interaction class with a different drag direction, so slider and
// number edit one parameter and follow the same undo rules.
AM_ViewControl* AM_View_ModulationTable::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    std::vector<AbstractTableColumn*> columns{
        new ModulationTableTableColumn_Parameter("Parameter", 0, 0,
                                                 new ModulationTableTableColumn_ParameterInteraction()),
        new GenericTableColumn_FloatValueSlider(
            "Mod Depth", new ModulationTable_DragDepthInteraction(DragFloatValueInteraction::kHorizontal)),
        new GenericTableColumn_FloatValueDisplay(
            "Mod Depth 2", 1, 2, new ModulationTable_DragDepthInteraction(DragFloatValueInteraction::kVertical)),
        new GenericTableColumn_NoHeaderTrigger("Delete", 3, new ModulationTableTableColumn_DeleteInteraction(),
                                               "deleteRow")};
    std::vector<TableToolbarButton*> buttons{
        new TableToolbarButton("Add", new ModulationTable_AddNewRowInteraction(), false)};
    auto* table = new AM_View_ModulationTable(viewMan, bounds, std::move(columns), std::move(buttons));
    table->createPageActions();
    return table;
}

// --- slots and rows ----------------------------------------------------------------------

float AM_View_ModulationTable::slotValue(const AM_ParamInfo& p) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->fetchParameterValue(p.ParamID, false) : 0.0f;
}

// Fills the given list, or `slots` when it is null, with the parameters flagged as source
// selectors and pairs each with its depth. The list is cleared first, so without a view interface
// it ends up empty.
void AM_View_ModulationTable::parseParameterList(std::vector<Row>* list)
{
    std::vector<Row>& out = list ? *list : slots;
    out.clear();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t n = vi->getNumParams(false);
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_ParamInfo* p = vi->getParamInfo(i, false);
        if (!p || !(p->flags & kParam_ModSourceSelector)) continue;
        Row row;
        row.slot = p;
        row.module = vi->getModuleInfo(p->ownerIndex);
        if (row.module && p->companionShortName[0])
        {
            // One byte longer than the source field and zeroed, so the name is terminated even
            // when it fills the whole field.
            char depthName[sizeof p->companionShortName + 1] = {};
            std::memcpy(depthName, p->companionShortName, sizeof p->companionShortName);
            row.depth = vi->findParameter(row.module->shortName, depthName);
        }
        // A matrix slot names no depth of its own: its destination, the first reference of its
        // module after it, is modulated by the depth that follows the reference.
        for (std::int32_t k = i + 1; !row.depth && k < n; ++k)
        {
            const AM_ParamInfo* q = vi->getParamInfo(k, false);
            if (!q || q->ownerIndex != p->ownerIndex) break;
            if (q->kindLow() != kParamKind_ParamRef) continue;
            const AM_ParamInfo* depth = vi->getParamInfo(k + 1, false);
            row.target = q;
            if (depth && depth->ownerIndex == p->ownerIndex && depth->kindLow() == kParamKind_Float) row.depth = depth;
            break;
        }
        // Leaves out slots that cannot take the watched source. The comparison is strict: with
        // source 5, a slot whose maximum is 5 is dropped and one whose maximum is 6 is kept. A
        // negative source filters nothing.
        if (watchedSource >= 0 && !(static_cast<float>(watchedSource) < p->maxValue)) continue;
        // The row is kept all the same: its name then starts with an empty module part, and
        // buildSlotMenu() passes over it.
        if (!row.module) AM_STD::logPrintf("WARNING! AM_View_ModulationTable::parseParameterList: no module info???");
        out.push_back(row);
    }
}

// Goes up the master links to the root table, whose list serves the whole chain, since
// setWatchedSource() parses only for the table it is called on. The limit of 64 steps ends the
// walk even if the links form a ring. A root of another table type makes the table fall back to
// its own list.
std::vector<AM_View_ModulationTable::Row>& AM_View_ModulationTable::chainSlots()
{
    AM_View_AbstractTableControl* root = this;
    for (std::int32_t steps = 0; root->getMasterTable() && steps < 64; ++steps)
        root = root->getMasterTable();
    auto* first = dynamic_cast<AM_View_ModulationTable*>(root);
    return first ? first->slots : slots;
}

// Slots are identified by the address of their parameter info, not by name, so equal short names
// in two modules do not clash.
bool AM_View_ModulationTable::rowHolds(const AM_ParamInfo* slot) const
{
    return std::any_of(rows.begin(), rows.end(), [slot](const Row& r) { return r.slot == slot; });
}

// Works in two passes: first it drops rows whose slot no longer holds the source, then it appends
// slots that hold it but have no row yet. Surviving rows therefore keep their order and new ones
// come last. Depth and target are compared with the values last seen, so a change made elsewhere
// also redraws the table, while an unchanged state costs no redraw.
void AM_View_ModulationTable::refreshRows()
{
    bool changed = false;
    for (auto it = rows.begin(); it != rows.end();)
    {
        const float value = slotValue(*it->slot);
        if (it->target && slotValue(*it->target) != it->lastTarget)
        {
            it->lastTarget = slotValue(*it->target);
            changed = true;
        }
        if (it->depth)
        {
            const float depth = slotValue(*it->depth);
            if (depth != it->lastDepth)
            {
                it->lastDepth = depth;
                changed = true;
            }
        }
        if (static_cast<std::int32_t>(value) == watchedSource)
        {
            ++it;
            continue;
        }
        AM_STD::logPrintf("removing %s %s", moduleName(it->module), it->slot->shortName);
        // erase() returns the row after the removed one, so the iterator must not be advanced as
        // well.
        it = rows.erase(it);
        changed = true;
    }
    for (const Row& r : chainSlots())
    {
        if (static_cast<std::int32_t>(slotValue(*r.slot)) != watchedSource || rowHolds(r.slot)) continue;
        AM_STD::logPrintf("updating / adding %s %s", moduleName(r.module), r.slot->shortName);
        Row added = r;
        // The copy starts with the current values; otherwise the next refresh could take them for
        // a change and redraw again.
        if (added.depth) added.lastDepth = slotValue(*added.depth);
        if (added.target) added.lastTarget = slotValue(*added.target);
        rows.push_back(added);
        changed = true;
    }
    if (changed) invalidate();
}

// A slot with a target is named after what it modulates. The target's value is itself a parameter
// index, so a value of 12 gives the name of parameter 12. A negative value or an unknown index
// falls back to the module and slot names, such as "MM3:" followed by the slot's short name.
std::string AM_View_ModulationTable::rowName(const Row& row)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi && row.target)
    {
        const float id = slotValue(*row.target);
        const AM_ParamInfo* modulated = id >= 0.0f ? vi->getParamInfo(static_cast<std::int32_t>(id), false) : nullptr;
        if (modulated) return AM_PanelNames::nameOfParameter(*viewMan, *modulated);
    }
    return std::string(moduleName(row.module)) + ":" + row.slot->shortName;
}

// Null means that the index has no slot behind it, which is how callers recognise the new row. The
// pointer goes into `rows`, so it must not be used after refreshRows(), which can erase or append.
const AM_View_ModulationTable::Row* AM_View_ModulationTable::rowAt(std::int32_t r) const
{
    return r >= 0 && r < static_cast<std::int32_t>(rows.size()) ? &rows[static_cast<std::size_t>(r)] : nullptr;
}

void AM_View_ModulationTable::setSlaveTable(AM_View_AbstractTableControl* table)
{
    // The link comes first because the slave's refreshRows() reaches the shared slot list through
    // its master.
    AM_View_AbstractTableControl::setSlaveTable(table);
    if (auto* slave = dynamic_cast<AM_View_ModulationTable*>(table); slave && slave != this)
    {
        slave->watchedSource = watchedSource;
        slave->rows.clear();
        slave->refreshRows();
    }
}

// Source values start at sourceMinimum, while the name list starts at 0: with a minimum of 1,
// value 3 reads entry 2. Values outside the list give an empty string. The pointer belongs to
// `sourceNames` and lasts only while that list is unchanged.
const char* AM_View_ModulationTable::sourceName(std::int32_t index) const
{
    const std::int32_t i = index - sourceMinimum;
    return i >= 0 && i < static_cast<std::int32_t>(sourceNames.size()) ? sourceNames[static_cast<std::size_t>(i)].c_str()
                                                                        : "";
}

// The source is set before parsing because the parser filters by it, and the slaves are refreshed
// last because they read the list parsed here. Clearing the rows puts them back into parameter
// order for the new source.
void AM_View_ModulationTable::setWatchedSource(std::int32_t index)
{
    watchedSource = index;
    parseParameterList();
    rows.clear();
    refreshRows();
    // The chain follows the root's source.
    for (AM_View_AbstractTableControl* s = getSlaveTable(); s && s != this; s = s->getSlaveTable())
        if (auto* slave = dynamic_cast<AM_View_ModulationTable*>(s))
        {
            slave->watchedSource = index;
            slave->rows.clear();
            slave->refreshRows();
        }
    // Needed even after refreshRows(): the rows were cleared beforehand, so if no slot holds the
    // new source it sees no change and asks for no redraw.
    invalidate();
}

// If two sources share a name, the first one wins. On failure the watched source stays as it was
// and the result is false.
bool AM_View_ModulationTable::watchSource(const char* name)
{
    if (!name) return false;
    const std::int32_t count = sourceMaximum - sourceMinimum;
    const auto find = [&](const std::string& wanted) {
        for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(sourceNames.size()); ++i)
            if (sourceNames[static_cast<std::size_t>(i)].view() == wanted) return i;
        return -1;
    };
    // Names such as "LFO 1" hold a blank: the whole name first, then (as skins written
    // when only the first word was read) the first word.
    std::string whole(name);
    whole = whole.substr(0, AM_Name32::kCapacity - 1);
    std::int32_t i = find(whole);
    // A name without a blank makes find() return npos, so the same whole name is simply searched
    // again.
    if (i < 0) i = find(whole.substr(0, whole.find(' ')));
    if (i < 0)
    {
        AM_STD::logPrintf("ERROR: mod source '%s' not found.. that's suboptimal..", whole.c_str());
        return false;
    }
    setWatchedSource(sourceMinimum + i);
    return true;
}

// --- edits -------------------------------------------------------------------------------

void AM_View_ModulationTable::assignSlot(const AM_ParamInfo* slot)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!slot || !vi || watchedSource < 0) return;
    // The undo record must be added before the parameter is written and committed after it, so
    // that the write falls inside the step.
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", slot, this));
    const auto value = static_cast<float>(watchedSource);
    vi->view_setParameter(slot->ParamID, &value);
    viewMan->commitUndo();
    // Refreshing at once makes the slot's row appear together with the new row's removal, instead
    // of at a later timer refresh.
    refreshRows();
    showNewRow(false);
}

void AM_View_ModulationTable::deleteRow(std::int32_t r)
{
    const Row* row = rowAt(r);
    if (!row)
    {
        showNewRow(false);
        return;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    // Page count and position are read before the edit, because the refresh may shrink the list.
    // Pages count from 1 here: on page 3 of 3, deleting the only row there leaves 2 pages, and the
    // table moves to page 2 instead of staying on one that is gone.
    const std::int32_t lastPage = getPageCount();
    const bool onLastPage = getPage() == lastPage;
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", row->slot, this));
    // Value 0 means that the slot has no source; buildSlotMenu() offers such slots as free.
    const float none = 0.0f;
    vi->view_setParameter(row->slot->ParamID, &none);
    viewMan->commitUndo();
    refreshRows();
    refreshDownChain();
    if (onLastPage && getPageCount() != lastPage)
    {
        setPage(getPageCount());
        refreshRows();
    }
}

void AM_View_ModulationTable::buildSlotMenu(AM_Menu::Menu& menu)
{
    // Taken from the root of the chain, so a slave offers the same slots as its master. Modules
    // appear in the order in which their first slot occurs.
    const std::vector<Row>& list = chainSlots();
    std::vector<const AM_ModuleTableEntry*> modules;
    for (const Row& r : list)
        if (std::find(modules.begin(), modules.end(), r.module) == modules.end()) modules.push_back(r.module);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    for (const AM_ModuleTableEntry* m : modules)
    {
        // A slot of a module the engine does not run would modulate nothing.
        if (!m || !vi || !vi->isModuleActive(m)) continue;
        AM_Menu::Menu* sub = nullptr;
        for (const Row& r : list)
        {
            if (r.module != m) continue;
            if (!sub) sub = menu.newSubMenu(m->shortName, true);
            const auto value = static_cast<std::int32_t>(slotValue(*r.slot));
            if (value == 0)
            {
                // The action captures the parameter pointer and not the row, because
                // parseParameterList() can refill the list that the row lives in.
                const AM_ParamInfo* slot = r.slot;
                sub->addAction(r.slot->shortName, true, [this, slot] { assignSlot(slot); });
            }
            else
            {
                // Occupied slots stay visible but disabled, with their present source in brackets,
                // so the user can see why they are not available.
                const std::string text = std::string(r.slot->shortName) + " (" + sourceName(value) + ")";
                sub->addAction(text, true, [] {})->setEnabled(false);
            }
        }
    }
}

void AM_View_ModulationTable::showSlotMenu(const vec2& point)
{
    if (!viewMan) return;
    AM_Menu::Menu menu(viewMan);
    buildSlotMenu(menu);
    viewMan->showMenuAt(point, 0, menu);
}

void AM_View_ModulationTable::buildSourceMenu(AM_Menu::Menu& menu)
{
    AM_Menu::Menu* sub = menu.newSubMenu("Mod Source");
    const std::int32_t count = std::min(sourceMaximum - sourceMinimum, static_cast<std::int32_t>(sourceNames.size()));
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The menu sets the index itself: names need not be unique, nor free of blanks.
        const std::int32_t index = sourceMinimum + i;
        sub->addAction(sourceNames[static_cast<std::size_t>(i)].c_str(), true, [this, index] {
            // A table with a master ignores the choice, since its source is set by the chain's
            // root.
            if (!getMasterTable()) setWatchedSource(index);
        })->setChecked(index == watchedSource);
    }
}

// --- control overrides -------------------------------------------------------------------

void AM_View_ModulationTable::timerTick()
{
    // Ticks that arrive while the table is hidden are not counted and read no parameters. Rows may
    // thus be out of date until a refresh after it is shown again.
    if (!isVisible(false)) return;
    if (++timerCount < kRefreshTicks) return;
    timerCount = 0;
    refreshRows();
}

bool AM_View_ModulationTable::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The base is always called as a nested menu, so it only adds its entries. The menu is opened
    // and run here, and only by the top-level call, which keeps it from running twice.
    AM_View_AbstractTableControl::buildEditMenu(point, false);
    AM_Menu::Menu menu(viewMan);
    buildSourceMenu(menu);
    menu.addSeparator();
    vm.addMenuActions(menu);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_ModulationTable::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                                 const AM_MenuEntry& entry)
{
    // The entry's id packs two 16-bit halves: the command in the upper one and the entry type, 5,
    // in the lower one. Only when both match is the payload read as a parameter info; every other
    // entry goes to the base class.
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (entryNumber != 0 && (word & 0xFFFFu) == 5u && (word >> 16) == static_cast<std::uint32_t>(kCmdAssignSlot) &&
        entry.payload)
    {
        assignSlot(static_cast<const AM_ParamInfo*>(entry.payload));
        return true;
    }
    return AM_View_AbstractTableControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_ModulationTable::setProperty(const char* name, std::int32_t id, const char* value)
{
    // The master hands its source on to the chain.
    if (name && value && std::strcmp(name, "watchedModSource") == 0 && !getMasterTable()) watchSource(value);
    // The base receives every property, including the source name handled above.
    AM_View_AbstractTableControl::setProperty(name, id, value);
}

void AM_View_ModulationTable::outputProperties(std::FILE* file)
{
    if (!file)
    {
        AM_STD::logPrintf("ERROR! AM_View_ModulationTable::outputProperties file NULL?");
        return;
    }
    AM_View_AbstractTableControl::outputProperties(file);
    // The source is written by name, which watchSource() looks up again when the property is set.
    // Without a source, at 0 or below, the property is left out.
    if (watchedSource > 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='watchedModSource' id='1' value='%s'", getName(),
                     sourceName(watchedSource));
}
