// The module grid's pointer gestures and its two cell menus.

#include <algorithm>
#include <cstring>
#include <string>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl_StateUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The modifier bits the press tests look at. Masking with them lets comparisons such as keys == 0
// hold even when other bits are set in the incoming value.
constexpr std::uint32_t kModifiers =
    AM_Modifier::Shift | AM_Modifier::Secondary | AM_Modifier::Control | AM_Modifier::Alt;
} // namespace

// The result tells whether the press was taken. A press leaves dragSource set when the release may
// still act on it through mouseUp; branches that start no drag clear it again, mostly through
// endGesture.
bool AM_View_Grid::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    const std::optional<CellIndex> at = cellAtPoint(point);
    moved = false;
    if (!at) return false;
    const CellIndex p = *at;
    const vec2 origin = cellOrigin(p.first, p.second);
    dragPoint = point;
    grabOffset = {point.x - origin.x, point.y - origin.y};
    Cell& c = cell(p.first, p.second);
    // With a single lane the modifier keys, both menus and the module selector are passed over: a
    // press on any cell, even an empty one, selects it and can start a drag.
    if (structure.laneCount() == 1)
    {
        dragSource = p;
        clickSelect(p);
        return true;
    }
    // Any other press ends the selector's showing.
    if (selectorShown()) closeModuleSelector();
    const std::uint32_t keys = modifiers & kModifiers;
    const auto endGesture = [this](bool handled)
    {
        dragSource.reset();
        hoverCell.reset();
        return handled;
    };
    if (c.empty() || c.removed())
    {
        if (keys & AM_Modifier::Shift)
        {
            selectRange(p);
            invalidate();
            return endGesture(false);
        }
        if (keys & AM_Modifier::Secondary) return endGesture(showEmptyCellMenu(p, point, modifiers));
        // Without a module selector the menu offers what the cell can hold.
        if (!moduleSelector) return endGesture(showEmptyCellMenu(p, point, modifiers));
        if (!selectorMoving())
        {
            if (selectorShown())
                closeModuleSelector();
            else
            {
                focusCell = p;
                moduleSelector->setSlideState(1);
                moduleSelector->slideIn();
            }
        }
        invalidate();
        return endGesture(false);
    }
    dragSource = p;
    // Control+Alt focuses the cell for the module selector; the press is not taken.
    if ((keys & (AM_Modifier::Control | AM_Modifier::Alt)) == (AM_Modifier::Control | AM_Modifier::Alt))
    {
        // Without a selector nothing happens, and no drag is left behind.
        if (!moduleSelector) return endGesture(false);
        if (!selectorMoving())
        {
            if (focusCell == p)
                closeModuleSelector();
            else
            {
                const bool hadFocus = focusCell.has_value();
                focusCell = p;
                if (!hadFocus)
                {
                    moduleSelector->setSlideState(1);
                    moduleSelector->slideIn();
                }
            }
        }
        invalidate();
        return false;
    }
    if ((keys & AM_Modifier::Secondary) && structure.laneCount() > 1)
        return showModuleMenu(p, point, modifiers);
    invalidate();
    // These are exact comparisons: Control alone selects like a plain press, but Control+Shift
    // matches none of the branches here and ends at the bottom, not taken.
    if (keys == 0 || keys == AM_Modifier::Control)
    {
        clickSelect(p);
        return true;
    }
    // Alt acts on active modules only: a selected one is deselected, another goes through
    // clearSelection and becomes the range anchor. The press is taken either way, and dropping
    // dragSource keeps the release from acting as a drag.
    if (keys == AM_Modifier::Alt)
    {
        if (c.active())
        {
            if (isSelected(c))
                deselectModule(c.nameView());
            else
            {
                clearSelection(p, &c, true);
                rangeAnchor = p;
            }
        }
        dragSource.reset();
        invalidate();
        return true;
    }
    if (keys == AM_Modifier::Shift)
    {
        selectRange(p);
        invalidate();
        return true;
    }
    return endGesture(false);
}

AM_DragResult AM_View_Grid::mouseDrag(const vec2& point)
{
    dragPoint = point;
    hoverCell = cellAtPoint(point);
    // Once set, moved stays set until the release, so a drag that leaves its cell and returns
    // still counts as moved. A point outside the cells gives no hoverCell and counts as leaving
    // too.
    if (hoverCell != dragSource) moved = true;
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_Grid::mouseUp(const vec2& point)
{
    // A release outside the cells lets the drag lapse. moved is passed along because releaseDrag
    // gets the same target cell for a plain click and for a drag that came back.
    if (dragSource)
        if (const std::optional<CellIndex> target = cellAtPoint(point)) releaseDrag(*target, moved);
    dragSource.reset();
    hoverCell.reset();
    moved = false;
    invalidate();
}

// Adds one checkable entry for each lane and a last one for "Same", at most one of them checked.
// With count 2 and texts "In" the entries are "In: Lane 1", "In: Lane 2" and "In: Same"; the shown
// number is one above the lane index handed to setInputLane.
void AM_View_Grid::addLaneEntries(AM_Menu::Menu& menu, std::int32_t count, std::int32_t input,
                                  std::int32_t lane, const char* texts, CellIndex position)
{
    const Cell& c = cell(position.first, position.second);
    const bool same = (c.flags & (input == 0 ? GridObject::kInputASame : GridObject::kInputBSame)) != 0;
    const std::int32_t current = c.inputLane(input);
    const auto checkable = [](AM_Menu::Action* action, bool checked)
    {
        action->setFlags(action->getFlags() | AM_Menu::Action::kCheckable);
        action->setChecked(checked);
    };
    // The entries capture the position and look the cell up when chosen, so they act on what the
    // cell holds then.
    for (std::int32_t i = 0; i < std::min(count, kColumns); ++i)
        checkable(menu.addAction(std::string(texts) + ": Lane " + std::to_string(i + 1),
                                 [this, position, input, i]
                                 { setInputLane(cell(position.first, position.second), input, i); }),
                  !same && current == i);
    checkable(menu.addAction(std::string(texts) + ": Same", [this, position, input, lane]
                             { setInputSame(cell(position.first, position.second), lane, input); }),
              same);
}

bool AM_View_Grid::showModuleMenu(CellIndex p, const vec2& point, std::uint32_t)
{
    if (!viewMan) return false;
    Cell& c = cell(p.first, p.second);
    const std::int32_t lanes = structure.laneCount();
    // A copy of the selection as the menu opens; the solo and remove entries work on it even if
    // the selection has changed by the time they run.
    const std::vector<std::string> kept = selection;
    const bool inSelection = isSelected(c) && selection.size() >= 2;
    AM_Menu::Menu menu(viewMan);
    const ModulePresetServices& services = modulePresetServices();
    menu.addAction("Copy",
                   [this, p]
                   {
                       const Cell& k = cell(p.first, p.second);
                       const ModulePresetServices& s = modulePresetServices();
                       if (k.active() && s.copy && viewMan) s.copy(*viewMan, k.nameView());
                   })
        ->setEnabled(static_cast<bool>(services.copy));
    menu.addAction("Paste", [this, p] { pasteModule(p); })->setEnabled(canPaste(p).first);
    menu.addSeparator();
    // Lane entries need more than one lane and neither the no-inputs nor the four-inputs flag.
    // Input 1 is shown as "In B" or as "Side" depending on the flags, and goes through the same
    // addLaneEntries.
    if (lanes > 1 && !(c.flags & GridObject::kNoInputs) && !(c.flags & GridObject::kFourInputs))
    {
        if (c.flags & GridObject::kTwoInputs)
        {
            addLaneEntries(menu, lanes, 0, p.second, "In A", p);
            menu.addSeparator();
            addLaneEntries(menu, lanes, 1, p.second, "In B", p);
            menu.addSeparator();
        }
        else
        {
            addLaneEntries(menu, lanes, 0, p.second, "In", p);
            menu.addSeparator();
            if (c.flags & GridObject::kSideInput)
            {
                addLaneEntries(menu, lanes, 1, p.second, "Side", p);
                menu.addSeparator();
            }
        }
    }
    if (inSelection)
        menu.addAction("Deactivate Selected", [this] { deactivateSelected(); });
    else
        menu.addAction(c.active() ? "Deactivate" : "Activate",
                       [this, p] { toggleActive(p, cell(p.first, p.second)); });
    std::int32_t modules = 0, switchable = 0;
    for (std::int32_t r = 0; r < structure.rowCount(); ++r)
        for (std::int32_t l = 0; l < lanes; ++l)
            if (const Cell& k = cell(r, l); !k.empty() && !k.removed())
            {
                ++modules;
                switchable += !k.active();
            }
    const auto soloEntry = [&](const char* text, bool enabled)
    {
        AM_Menu::Action* a =
            menu.addAction(text, [this, p, kept] { solo(p, cell(p.first, p.second), kept); });
        a->setEnabled(enabled && modules > 1);
    };
    // Solo is disabled where its result counts as already reached: two modules selected and two
    // visible active ones, or a pressed active module when only one is visible and active.
    const std::int32_t visible = countVisibleActive();
    if (inSelection)
        soloEntry("Solo Selected", visible != static_cast<std::int32_t>(selection.size()));
    else if (c.active())
        soloEntry("Solo", visible != 1);
    else
        soloEntry("Activate & Solo", true);
    menu.addAction("Activate All", [this] { activateAll(); })->setEnabled(switchable > 0);
    menu.addSeparator();
    if (inSelection)
        menu.addAction("Remove Selected", [this, kept] { removeModules(kept); });
    else
        menu.addAction("Remove", [this, p] { removeModule(cell(p.first, p.second)); });
    viewMan->showMenuAt(point, 0, menu);
    return true;
}

// Lists the cells whose module is marked removed, over the whole grid including rows and lanes not
// in use, ordered by module index. Names the interface does not know are left out; without an
// interface the list is empty.
std::vector<AM_View_Grid::CellIndex> AM_View_Grid::installableModules() const
{
    struct Found
    {
        std::int32_t module;
        CellIndex at;
    };
    std::vector<Found> found;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return {};
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t l = 0; l < kColumns; ++l)
            if (const Cell& k = cell(r, l); !k.empty() && k.removed())
                if (const AM_ModuleTableEntry* m = vi->getModuleByName(k.nameView()))
                    found.push_back({m->moduleIndex, {r, l}});
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.module < b.module; });
    std::vector<CellIndex> cells;
    for (const Found& f : found)
        cells.push_back(f.at);
    return cells;
}

bool AM_View_Grid::showEmptyCellMenu(CellIndex p, const vec2& point, std::uint32_t)
{
    if (!viewMan) return false;
    AM_View_Interface* vi = viewMan->getViewInterface();
    AM_Menu::Menu menu(viewMan);
    const auto [pastable, type] = canPaste(p);
    // The translation is asked for with the placeholder still in it and the type is put in
    // afterwards, so the lookup text does not depend on the module type. A display name "Delay"
    // gives "Add & Paste 'Delay'" where the text is untranslated; without a display name the raw
    // type is shown.
    std::string text =
        AM_Menu::translate(viewMan, type ? "Add & Paste '{moduleTypeName}'" : "Add & Paste", false);
    if (const std::size_t at = text.find("{moduleTypeName}"); type && at != std::string::npos)
    {
        const ModulePresetServices& services = modulePresetServices();
        const std::optional<std::string> shown =
            services.typeDisplayName ? services.typeDisplayName(*type) : std::nullopt;
        text.replace(at, std::strlen("{moduleTypeName}"), shown.value_or(*type));
    }
    menu.addAction(text, true, nullptr, [this, p] { pasteModule(p); })->setEnabled(pastable);
    menu.addSeparator();
    // A start value no group can have, since groups are 0 to 255 after the mask; it keeps a
    // separator from appearing above the first module. Groups 1, 1, 3 get one separator, before
    // the 3.
    std::int32_t lastGroup = -2;
    for (const CellIndex& from : installableModules())
    {
        const AM_ModuleTableEntry* m =
            vi ? vi->getModuleByName(cell(from.first, from.second).nameView()) : nullptr;
        if (!m) continue;
        const std::int32_t group = m->tag & 0xFF;
        if (lastGroup != -2 && group != lastGroup) menu.addSeparator();
        lastGroup = group;
        menu.addAction(std::string(m->longName, strnlen(m->longName, sizeof m->longName)), true, nullptr,
                       [this, from, p] { installModule(cell(from.first, from.second), p); });
    }
    viewMan->showMenuAt(point, 0, menu);
    return true;
}

// --- module presets --------------------------------------------------------------------------

AM_View_Grid::ModulePresetServices& AM_View_Grid::modulePresetServices()
{
    // One set shared by all grids. An entry may be unset, so callers test it before calling.
    static ModulePresetServices services;
    return services;
}

std::string AM_View_Grid::normalisedNameOf(std::string_view moduleName) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* m = vi && !moduleName.empty() ? vi->getModuleByName(moduleName) : nullptr;
    const ModulePresetServices& services = modulePresetServices();
    return m && services.normalisedName ? services.normalisedName(*m) : std::string();
}

// Finds a removed module that can be brought back as the given type; the first in row order wins
// when several match. Empty names are skipped, so an unknown module never matches an empty type.
std::optional<AM_View_Grid::CellIndex> AM_View_Grid::freeModuleOfType(const std::string& type) const
{
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t l = 0; l < kColumns; ++l)
            if (const Cell& k = cell(r, l); !k.empty() && k.removed())
                if (const std::string name = normalisedNameOf(k.nameView()); !name.empty() && name == type)
                    return CellIndex{r, l};
    return std::nullopt;
}

// The first value says whether the clipboard fits the cell, the second which type it holds; the
// type comes with a refusal too, so the menu can still name it. An active module accepts its own
// type only, an empty or removed cell needs a free module of that type.
std::pair<bool, std::optional<std::string>> AM_View_Grid::canPaste(CellIndex p)
{
    const ModulePresetServices& services = modulePresetServices();
    const std::optional<std::string> type =
        viewMan && services.clipboardType ? services.clipboardType(*viewMan) : std::nullopt;
    const Cell* c = structure.realCell(p.first, p.second);
    if (!type || !c) return {false, type};
    if (c->active() && !c->removed()) return {normalisedNameOf(c->nameView()) == *type, type};
    if (c->empty() || c->removed()) return {freeModuleOfType(*type).has_value(), type};
    return {false, type};
}

void AM_View_Grid::pasteModule(CellIndex p)
{
    const ModulePresetServices& services = modulePresetServices();
    // The clipboard and the cell are read anew, as they may have changed since canPaste enabled
    // the menu entry.
    const std::optional<std::string> type =
        viewMan && services.clipboardType ? services.clipboardType(*viewMan) : std::nullopt;
    Cell* c = structure.realCell(p.first, p.second);
    if (!type || !c || !services.paste) return;
    if (c->active() && !c->removed())
    {
        const std::string own = normalisedNameOf(c->nameView());
        if (own != *type)
        {
            AM_STD::logPrintf("ERROR[AM_View_Grid::_pasteModule]: trying to install a module preset '%s' "
                              "into a module '%s'.",
                              type->c_str(), own.c_str());
            return;
        }
        // The paste changes the module's parameters: the whole sound is the undo step.
        AM_View_Interface* vi = viewMan->getViewInterface();
        // addUndo has to come before the paste and commitUndo after it, so that the step brackets
        // the change. Without an interface the paste still runs, but with no undo step.
        if (vi) viewMan->addUndo(makeWholeSoundUndo(*viewMan, *vi));
        services.paste(*viewMan, c->nameView());
        if (vi) viewMan->commitUndo();
        return;
    }
    const std::optional<CellIndex> free = freeModuleOfType(*type);
    if (!free)
    {
        AM_STD::logPrintf(
            "NOTE[AM_View_Grid::_pasteModule]: paste in empty slot failed because no free module of "
            "type '%s' is available.",
            type->c_str());
        return;
    }
    // The installation and the paste are one undo step: the whole sound holds both the
    // structure and the module's parameters.
    AM_View_Interface* vi = viewMan->getViewInterface();
    if (vi) viewMan->addUndo(makeWholeSoundUndo(*viewMan, *vi));
    installModule(cell(free->first, free->second), p);
    services.paste(*viewMan, cell(p.first, p.second).nameView());
    if (vi) viewMan->commitUndo();
}

// --- module selector and groups delegates ----------------------------------------------------

bool AM_View_Grid::selectorShown() const
{
    return moduleSelector && moduleSelector->getSlideState() != 0;
}

bool AM_View_Grid::selectorMoving() const
{
    return moduleSelector && moduleSelector->isSliding();
}

void AM_View_Grid::closeModuleSelector()
{
    focusCell.reset();
    if (selectorShown()) moduleSelector->slideOut();
}

void AM_View_Grid::moduleSelected(std::int32_t moduleIndex)
{
    if (selectorShown()) moduleSelector->slideOut();
    const std::optional<CellIndex> target = focusCell;
    // A negative index removes nothing. Otherwise the module in the target is marked removed
    // first; if it is the chosen module itself, it is then found at its old place and installed
    // again.
    if (moduleIndex >= 0 && target)
        if (Cell& there = cell(target->first, target->second); !there.empty() && !there.removed())
        {
            there.flags = (there.flags & ~GridObject::kActive) | GridObject::kRemoved;
            pruneSelection();
        }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(moduleIndex) : nullptr;
    const std::string name = m ? std::string(m->shortName, strnlen(m->shortName, 8)) : std::string();
    if (const std::optional<CellIndex> from = positionOf(name); from && target)
    {
        recordParameterUndo(kPortStructure);
        installModule(cell(from->first, from->second), *target);
        if (viewMan) viewMan->commitUndo();
    }
    // The target is used up here, whether or not anything was installed; a caller has to set
    // focusCell again before the next call.
    focusCell.reset();
    invalidate();
}

void AM_View_Grid::drawModule(AM_Context& context, const AM_Rect& rect, std::int32_t moduleIndex)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(moduleIndex) : nullptr;
    const Cell* c = m ? findCellByName(std::string(m->shortName, strnlen(m->shortName, 8))) : nullptr;
    if (!c) return;
    const bool installable = c->removed() && !c->active();
    drawModuleBody(context, rect, c->nameView(), kLookNormal, !installable, installable ? 1u : 2u);
}

// Replaces the selection with the named modules. Unknown, removed and repeated names are skipped,
// so {"A", "A"} selects at most one module. groupSelection stays set until groupsChanged clears
// it.
void AM_View_Grid::selectModules(const std::vector<std::string>& names)
{
    groupSelection = true;
    deselectAll();
    for (const std::string& name : names)
        if (const Cell* c = findCellByName(name); c && !c->removed() && !isInSelection(name))
        {
            selection.push_back(name);
            announce(name, true);
        }
    updateClients(lastLane);
    invalidate();
}

void AM_View_Grid::groupsChanged()
{
    showGroupsSelection(selection);
    groupSelection = false;
    updateClients(lastLane);
}

// --- commands of other controls --------------------------------------------------------------

bool AM_View_Grid::runCellCommand(std::int32_t e, Cell& c)
{
    // An open drag ends with any command, even a rejected one; its start cell is kept for the
    // "Same" command below.
    const std::optional<CellIndex> dragged = dragSource;
    dragSource.reset();
    const Cell* first = &structure.cells[0][0];
    // The position comes from the cell's offset in the array, so c must be an element of
    // structure.cells. With four columns, offset 6 is row 1, lane 2.
    const std::ptrdiff_t index = &c - first;
    if (index < 0 || index >= kOrderPairs) return false;
    const CellIndex at{static_cast<std::int32_t>(index / kColumns),
                       static_cast<std::int32_t>(index % kColumns)};
    const std::int32_t lanes = std::max(structure.laneCount(), 1),
                       rowCount = std::max(structure.rowCount(), 1);
    // Codes below the lane count set the lane of input 0 and the count itself means "Same": with
    // two lanes, 0 and 1 are lanes and 2 is "Same". Codes from 50 set the lane of input 1, so 52
    // gives lane index 2.
    if (e >= 0 && e < lanes)
        setInputLane(c, 0, e);
    else if (e == lanes)
        setInputSame(c, dragged ? dragged->second : at.second, 0);
    else if (e >= 50 && e <= 65)
    {
        // Lanes beyond the grid's four leave the routing as it was.
        if (e - 50 < kColumns)
            setInputLane(c, 1, e - 50);
        else
            sendStructure();
    }
    else if (e == 10)
    {
        c.flags = (c.flags & ~GridObject::kActive) | GridObject::kRemoved;
        sendStructure();
    }
    else if (e == 11)
    {
        c.flags ^= GridObject::kActive;
        showInPanelRack(c.nameView(), c.active() ? 1 : 0);
        sendStructure();
    }
    else if (e >= 100)
    {
        const std::int32_t k = e - 100;
        // The number past 100 counts cells row by row over the lanes in use: with 2 lanes and at
        // least 3 rows, 105 gives k = 5, hence row 2, lane 1. Rows past the last one are clamped
        // to it.
        const CellIndex target{std::min(k / lanes, rowCount - 1), std::min(k % lanes, lanes - 1)};
        // The flags are set before the swap, while c still refers to the moved module; afterwards
        // c holds what was in the target. Input A follows the module to its new lane.
        c.flags = (c.flags & ~(GridObject::kRemoved | GridObject::kInputALanes)) | GridObject::kActive |
                  GridObject::inputALane(target.second);
        std::swap(c, cell(target.first, target.second));
        sendStructure();
        selectCell(target.first, target.second);
    }
    else
        return false;
    return true;
}
