// Drags over the module grid: a module name from the module selector installs or replaces the
// module of the cell under the point, a preset file loads into that cell's module.

#include <filesystem>
#include <optional>
#include <string>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The dragged module name: the text of the first item that holds one.
std::optional<std::string> draggedModuleName(const AM_Clipboard::Items& items)
{
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& e : item.entries())
            if (e.formatKey == AM_View_Grid::kModuleNameKey)
                if (std::optional<std::string> text = item.getText(e.formatKey)) return text;
    return std::nullopt;
}

// The path of the drag's one file; none when it carries no file or several.
std::optional<std::u16string> draggedFile(const AM_Clipboard::Items& items)
{
    std::optional<std::u16string> found;
    std::int32_t count = 0;
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& e : item.entries())
            if (e.formatKey == AM_View_Grid::kFilePathKey && e.kind == AM_Clipboard::kPathEntry)
            {
                // Counting is by item, and the break keeps an item with two path entries from
                // counting twice. The path in found is used only when the count ends at exactly 1.
                ++count;
                found = item.getPath(e.formatKey);
                break;
            }
    if (count != 1) return std::nullopt;
    return found;
}

// Each pass fills the first placeholder still left, so the order of the list decides the wording:
// cellName "Amp" and with "Filter" give "Replace Module Amp with Filter".
std::string replaceText(std::string_view cellName, std::string_view with)
{
    std::string text = "Replace Module {} with {}";
    for (std::string_view part : {cellName, with})
        if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, part);
    return text;
}
} // namespace

void AM_View_Grid::dropEnter(AM_DragDrop::RoutedDrop& drop)
{
    drop.answerValues.clear();
    dropOver(drop);
}

// Asks queryDrop at the current point on each call and reports the answer through noteFeedback.
// Without a view manager there is no drop point, so nothing is reported.
void AM_View_Grid::dropOver(AM_DragDrop::RoutedDrop& drop)
{
    if (!viewMan) return;
    AM_DragDrop::DropQuery reply;
    queryDrop(drop.session, reply, viewMan->dropPoint(drop));
    drop.noteFeedback(reply);
}

void AM_View_Grid::dropLeave(AM_DragDrop::RoutedDrop&)
{
    dragLeave();
}

void AM_View_Grid::dropHere(AM_DragDrop::RoutedDrop& drop)
{
    if (viewMan) this->drop(drop.session, viewMan->dropPoint(drop));
}

void AM_View_Grid::queryDrop(AM_DragDrop::Session& session, AM_DragDrop::DropQuery& query, const vec2& point)
{
    // The refusal is written first, so each early return below leaves a refused drop: a point
    // outside the cells, a missing view manager, a drag with neither a module name nor a single
    // file.
    query = AM_DragDrop::refusingAnswer();
    const std::optional<CellIndex> at = cellAtPoint(point);
    if (!at || !viewMan) return;
    const Cell& there = cell(at->first, at->second);
    if (const std::optional<std::string> name = draggedModuleName(session.items))
    {
        // This is the cell drop later installs into for a module name, since that branch reads
        // focusCell and not its own point.
        focusCell = at;
        AM_DragDrop::chooseDropEffect(query, session, AM_DragDrop::kCopy | AM_DragDrop::kMove, false);
        if (there.removed())
        {
            query.text = "Install Module {module}";
            query.argumentName = "module";
            query.argumentValue = *name;
        }
        else
            query.text = replaceText(there.nameView(), *name);
        invalidate();
        return;
    }
    const std::optional<std::u16string> file = draggedFile(session.items);
    if (!file) return;
    focusCell = at;
    const ModulePresetServices& services = modulePresetServices();
    // A file is offered only to an installed module, and only when the reader returns a code;
    // otherwise the cell takes the focus but the refusal stands.
    if (there.flags != 0 && !there.removed() && services.readPresetFile)
        if (const std::optional<std::int32_t> code =
                services.readPresetFile(*viewMan, there.nameView(), *file))
        {
            AM_DragDrop::chooseDropEffect(query, session, AM_DragDrop::kCopy | AM_DragDrop::kMove, false);
            // Code 0 marks a file that makes drop re-install the module first, hence the replace
            // wording. Other codes load into the module as it stands: a file "pads/Warm.bin" reads
            // "Load preset Warm".
            if (*code == 0)
                query.text = replaceText(there.nameView(), "module");
            else
            {
                query.text = "Load preset {}";
                const std::string stem = std::filesystem::path(*file).stem().string();
                if (const std::size_t p = query.text.find("{}"); p != std::string::npos)
                    query.text.replace(p, 2, stem);
            }
        }
    invalidate();
}

void AM_View_Grid::dragLeave()
{
    focusCell.reset();
    invalidate();
}

bool AM_View_Grid::drop(AM_DragDrop::Session& session, const vec2& point)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    // Module names are tried before files, in the same order as in queryDrop, so a drag carrying
    // both does what its feedback announced.
    if (const std::optional<std::string> name = draggedModuleName(session.items))
    {
        const AM_ModuleTableEntry* m = vi->getModuleByName(*name);
        if (!m) return false;
        if (focusCell)
            if (Cell& there = cell(focusCell->first, focusCell->second); there.active())
            {
                // The module in the way is marked removed, not erased: the cell keeps its name,
                // which is how installableModules finds it again. The selection is pruned at once
                // because it may still name this module.
                there.flags = (there.flags & ~GridObject::kActive) | GridObject::kRemoved;
                pruneSelection();
            }
        moduleSelected(m->moduleIndex);
        return true;
    }
    const std::optional<std::u16string> file = draggedFile(session.items);
    if (!file) return false;
    // A file goes by the release point itself, not by the cell the last query focused. Setting
    // focusCell also gives moduleSelected its target further down.
    focusCell = cellAtPoint(point);
    if (!focusCell) return false;
    Cell& there = cell(focusCell->first, focusCell->second);
    const ModulePresetServices& services = modulePresetServices();
    // A copy of the name, as moduleSelected below changes the cells before loadPresetFile needs
    // it.
    const std::string moduleName(there.nameView());
    const AM_ModuleTableEntry* m = moduleName.empty() ? nullptr : vi->getModuleByName(moduleName);
    if (!m || !services.readPresetFile || !services.loadPresetFile) return false;
    // A module without a preset list takes no file.
    const std::optional<std::int32_t> code = services.readPresetFile(*viewMan, moduleName, *file);
    if (!code) return false;
    if (!there.removed() && *code == 0)
    {
        // The file is a preset of the module itself: it is re-installed at its place (active,
        // selected, input A on its lane) before the file loads.
        if (there.active())
        {
            there.flags = (there.flags & ~GridObject::kActive) | GridObject::kRemoved;
            pruneSelection();
        }
        moduleSelected(m->moduleIndex);
    }
    services.loadPresetFile(*viewMan, moduleName, *file);
    invalidate();
    return false;
}
