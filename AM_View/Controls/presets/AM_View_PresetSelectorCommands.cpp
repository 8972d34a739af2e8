// The preset selector's commands: its context menu and what the entries do, the rename
// dialog, the column entries of its edit menu, drags of presets out of the editor (files,
// or one zip archive made when the drop target asks for it) and drops of files into the
// shown folder.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "AM_Files/AM_FileArchiveWriter.h"
#include "AM_Files/AM_FileView.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_STD_Paths.h"
#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
namespace fs = std::filesystem;

// fillDragItems announces the archive under stem plus extension, and writeSelectionArchive builds
// the real file name from the same two constants. The two agree as long as "Presets.zip" is free
// in the target folder; otherwise the written file carries a number.
const char* const kArchiveStem = "Presets";
const char* const kArchiveExtension = ".zip";

// Replaces the first occurrence of the key only, and returns a text without the key unchanged.
// "Mark as Favourite {index}" with "{index}" and "2" becomes "Mark as Favourite 2".
std::string filled(std::string text, const std::string& key, const std::string& value)
{
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

// Null items and items without an entry are left out, so the result can be shorter than the input
// and its indices need not match.
std::vector<std::u16string> pathsOf(const std::vector<PresetListItem*>& items)
{
    std::vector<std::u16string> out;
    out.reserve(items.size());
    for (const PresetListItem* item : items)
        if (item && item->entry) out.push_back(item->getFullPath());
    return out;
}

// Whether the folder is the domain folder or lies below it.
bool liesIn(const PresetFolder* folder, const PresetFolder* domain)
{
    // The walk starts at the folder itself, so the domain folder counts as lying in itself. A null
    // folder or a null domain gives false, which buildContextMenu relies on: an entry whose folder
    // is not found counts as outside the user folder.
    for (const PresetFolder* f = folder; f; f = f->getParent())
        if (f == domain) return true;
    return false;
}

// The module "PCore"'s preset format as its parameter "PForm" names it; empty without one.
std::string presetFormatText(AM_View_Interface* vi)
{
    if (!vi) return {};
    // The first module with the short name "PCore" decides; later ones are not looked at, even
    // when the first has no "PForm" parameter. An empty result makes buildContextMenu leave out
    // the convert entry.
    for (std::int32_t m = 0, n = vi->getNumModules(); m < n; ++m)
    {
        const AM_ModuleTableEntry* module = vi->getModuleInfo(m);
        if (!module || std::strcmp(module->shortName, "PCore") != 0) continue;
        const AM_ParamInfo* format = vi->findParameterInModule(m, "PForm");
        if (!format) return {};
        return vi->getValueString(format->ParamID, static_cast<float>(vi->getPresetFormat()), false).value;
    }
    return {};
}

// The items' origin text must be the list's own where an item names one.
bool fromThisList(const AM_Clipboard::Items& items, const ModulePresetList& list)
{
    // An item without the origin text passes, so files that carry no mark of a list are not
    // refused here. One item that names another origin refuses the whole set.
    for (const AM_Clipboard::Item& item : items.items())
        if (item.findEntry({AM_Clipboard::kTextEntry, true, {kShortModuleType}}))
            if (item.getText(kShortModuleType).value_or(std::string()) != list.getModuleFolderName())
                return false;
    return true;
}

// Counts items, not entries: the break after the first accepted path entry keeps an item that
// offers the same file in two accepted formats from counting twice. Items without an accepted path
// entry add nothing.
std::size_t acceptedFileCount(const AM_Clipboard::Items& items, const ModulePresetList& list)
{
    const std::vector<std::int32_t> types = list.getClipboardTypes();
    std::size_t count = 0;
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& e : item.entries())
            if (e.kind == AM_Clipboard::kPathEntry && AM_Presets::acceptsClipboardType(types, e.formatKey))
            {
                ++count;
                break;
            }
    return count;
}

} // namespace

// --- the context menu --------------------------------------------------------------------

bool AM_View_PresetSelector::showContextMenu(const vec2& point, std::uint32_t modifiers,
                                             PresetListItem* pressed)
{
    // contextItem marks the entry the menu belongs to while the menu is up, so it is set before
    // the repaint is requested. The menu's actions capture the pressed entry itself and do not
    // read contextItem, which is why it can be cleared as soon as showMenuAt returns.
    contextItem = pressed;
    if (viewMan) viewMan->invalidateRect(getBounds());
    AM_Menu::Menu menu = buildContextMenu(pressed);
    if (viewMan) viewMan->showMenuAt(point, modifiers, menu);
    contextItem = nullptr;
    invalidate();
    return false;
}

// Builds the menu without showing it. The actions capture raw pointers to the list, the entries
// and the shown folder, so these have to stay alive until the chosen action has run. Enabled
// states and labels are fixed at build time.
AM_Menu::Menu AM_View_PresetSelector::buildContextMenu(PresetListItem* pressed)
{
    AM_Menu::Menu menu(viewMan);
    menu.setCloseCallback(
        [this](bool)
        {
            contextItem = nullptr;
            invalidate();
        });
    ModulePresetList* l = getList();
    if (!l) return menu;
    AM_Locale* locale = viewMan ? viewMan->getRuntime().locale.get() : nullptr;
    // The selection is looked up once: every entry below reads this copy.
    const std::vector<PresetListItem*> selectedNow = l->getSelectedItems();
    // A press inside the selection acts on the whole selection, a press outside it on the pressed
    // entry alone, and a press on empty space on nothing. With A and B selected, pressing B
    // targets A and B, while pressing C targets only C.
    const std::vector<PresetListItem*> targets = pressed && l->isSelected(pressed) ? selectedNow
                                                 : pressed ? std::vector<PresetListItem*>{pressed}
                                                           : std::vector<PresetListItem*>{};
    const bool hasLibrary = l->getLibrary() != nullptr;
    const bool ready = l->getDatabase(1) != nullptr;
    // A list without a library can still be edited, since its entries are plain files; a list with
    // one needs its database open as well. Marks live with the library, so markable has no such
    // exception.
    const bool editable = pressed && (!hasLibrary || ready) && l->isLibraryIdle();
    const bool markable = pressed && hasLibrary && ready && l->isLibraryIdle();
    // -1 stands for no mark, 0 for junk and 1 upwards for the favourites. An empty press also
    // gives -1, so none of the entries below turns into its "Unmark" form.
    const std::int32_t pressedMark = pressed && pressed->entry ? pressed->entry->favourite : -1;

    if (hasLibrary)
    {
        const std::int32_t count = markCount(*l);
        // Starts at 1 because mark 0 is junk, which gets its own entry below. The count includes
        // junk, so a count of 6 yields the favourites 1 to 5.
        for (std::int32_t i = 1; i < count; ++i)
        {
            // The pressed entry alone decides between marking and unmarking, yet the result goes
            // to all targets. If the pressed entry has mark 2 and another target mark 3, "Unmark
            // as Favourite 2" sets both to -1.
            const bool unmark = pressed && pressedMark == i;
            const std::string text =
                filled(AM_Locale::getString(locale, unmark ? "Unmark as Favourite {index}"
                                                           : "Mark as Favourite {index}"),
                       "{index}", std::to_string(i));
            const std::int32_t mark = unmark ? -1 : i;
            menu.addAction(text, true, getIcon(i + 1),
                           [l, targets, mark] { l->setFavouriteForItems(targets, mark); })
                ->setEnabled(markable);
        }
        menu.addSeparator();
        const bool unjunk = pressed && pressedMark == 0;
        menu.addAction(unjunk ? "Unmark as Junk" : "Mark as Junk",
                       markIcons.empty() ? nullptr : markIcons.front(),
                       [l, targets, unjunk] { l->setFavouriteForItems(targets, unjunk ? -1 : 0); })
            ->setEnabled(markable);
        menu.addSeparator();
        AM_Menu::Action* junk =
            menu.addAction("Show Junk",
                           [l]
                           {
                               // The option is inverted from its value at the time of the click,
                               // not from the check mark computed when the menu was built. The
                               // default folder is then selected again so that the list follows
                               // the new setting.
                               l->getOptions()[PresetBrowserPrefs::kShowJunk].set(!l->showJunk());
                               l->selectDefaultFolder(true);
                           });
        junk->setChecked(l->showJunk());
        menu.addSeparator();
        // The shown folder decides whether this entry exists: an empty label means that it offers
        // no removal of its own, and then the separator is left out too.
        if (PresetFolder* shown = l->getCurrentFileFolder())
            if (const std::string label = shown->getRemoveItemsLabel(); !label.empty())
            {
                menu.addAction(label, true, [shown, targets] { shown->removeItems(targets); })
                    ->setEnabled(markable);
                menu.addSeparator();
            }
    }

    const std::size_t selectedCount = selectedNow.size();
    menu.addAction("Select All",
                   [this, l]
                   {
                       // The entries are fetched before the selection is cleared, and the change
                       // is broadcast once after the loop instead of once per entry.
                       const std::vector<PresetListItem*> all = l->getItemList();
                       l->clearSelection();
                       for (const PresetListItem* item : all)
                           l->addToSelection(item, false);
                       broadcastSelection();
                       invalidate();
                   })
        ->setEnabled(selectedCount != static_cast<std::size_t>(l->getItemCount()));
    menu.addAction("Deselect",
                   [this, l]
                   {
                       l->clearSelection();
                       invalidate();
                   })
        ->setEnabled(selectedCount > 0);
    menu.addSeparator();

    // Renaming applies to the pressed entry alone, even when the press lies in a larger selection.
    menu.addAction("Rename...",
                   [this, pressed]
                   {
                       if (pressed) showRenameDialog(*pressed);
                   })
        ->setEnabled(editable);

    // Changes only the label of the next entry: duplicatePresets is called either way. One target
    // outside the user folder is enough for "Copy to User Folder", and without a "User" folder
    // every target with an entry counts as outside.
    bool outsideUser = false;
    if (listName == "Presets" && l->getOptions()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].get())
    {
        const PresetFileFolder* user = l->domainFileFolder("User");
        for (const PresetListItem* item : targets)
            if (item && item->entry &&
                !liesIn(l->getRoot().findFolderByPath(item->entry->treePath, true), user))
                outsideUser = true;
    }
    menu.addAction(outsideUser ? "Copy to User Folder" : "Duplicate",
                   [l, targets] { l->duplicatePresets(targets); })
        ->setEnabled(editable);

    // The pressed entry wins; without one, a selection of exactly one entry stands in. With two
    // entries selected and a press on empty space there is nothing to reveal, and the entry is
    // disabled through the empty path.
    const PresetListItem* revealed = pressed                   ? pressed
                                     : selectedNow.size() == 1 ? selectedNow.front()
                                                               : nullptr;
    const std::u16string revealedPath =
        revealed && revealed->entry ? revealed->getFullPath() : std::u16string();
    // The key stays; the English locale shows it with the file manager's name, the Linux
    // stand-in for "Finder".
    AM_Menu::Action* reveal =
        menu.addAction("Show in Finder", [revealedPath]
                       { AM_FilesystemSupport::revealInShell(AM_STD::pathOfWide(revealedPath)); });
    reveal->setEnabled(!revealedPath.empty());
    // Held by a unique_ptr because it is not a menu line of its own: the reveal entry takes
    // ownership of it through setAlternative. Its enabled state has to be set before that move,
    // after which inBrowser is null.
    auto inBrowser = std::make_unique<AM_Menu::Action>(
        viewMan, "Show in Browser", false, nullptr,
        [this, l]
        {
            // Only a current preset whose folder the list knows is shown in its folder.
            const auto [current, index] = l->findCurrentItem();
            if (!current || !current->entry || l->getPresetFolderPath().empty()) return;
            // The folder is looked up from the current preset's tree path, not from the entry
            // under the mouse. If the lookup fails the view still scrolls to the current preset in
            // the folder already shown.
            if (PresetFolder* folder = l->getRoot().findFolderByPath(current->entry->treePath, true))
                l->showFolder(folder, true);
            // Showing another folder can change the number of entries, so the visible rows are
            // updated before the scroll position is worked out.
            updateVisibleRows();
            scrollToCurrent();
            invalidate();
            if (AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr)
                root->receiveMessage(this, kMsg_ShowFolderInTree, 0, this);
        });
    // Offered only while something other than a file folder is shown, because a file folder
    // already is the place this action would lead to.
    inBrowser->setEnabled(!dynamic_cast<PresetFileFolder*>(l->getCurrentFileFolder()) &&
                          selectedNow.size() == 1);
    reveal->setAlternative(std::move(inBrowser));

    if (listName == "Presets")
        if (const std::string format = presetFormatText(viewMan ? viewMan->getViewInterface() : nullptr);
            !format.empty())
        {
            const std::string text =
                filled(AM_Locale::getString(locale, "Convert to {format}"), "{format}", format);
            // Judged by the pressed entry alone: a ".kpz" entry with the format "native" disables
            // the command for the whole selection, while a pressed entry with another extension
            // leaves it enabled even if some targets are ".kpz".
            const bool nativeOfNative =
                pressed && pressed->entry && pressed->entry->extension == ".kpz" && format == "native";
            menu.addAction(text, true, [l, targets] { l->convertPresets(targets); })
                ->setEnabled(editable && !nativeOfNative);
        }
    menu.addSeparator();

    // The paths are taken now, so the copy action needs no entry pointers when it runs. Unlike the
    // editing commands, copying does not wait for the library to be idle.
    const std::vector<std::u16string> targetPaths = pathsOf(targets);
    menu.addAction("Copy", [this, targetPaths] { copySelection(targetPaths); })
        ->setEnabled(!targets.empty() && (!hasLibrary || ready));
    PresetFolder* shownFolder = l->getCurrentFileFolder();
    // Stays false unless a file folder is shown, the only kind pasteInto accepts.
    bool pasteable = false;
    if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(shownFolder); fileFolder && viewMan)
    {
        AM_DragDrop::Session pasted;
        if (const std::shared_ptr<AM::Paste::Session> session = viewMan->getPasteSession())
            pasted.items = session->clipboard().items;
        // Either of the bits 1 and 4 is enough: flags of 4 or 5 enable the entry, flags of 2 do
        // not.
        pasteable = (l->queryPaste(pasted, *fileFolder).flags & 5u) != 0;
    }
    menu.addAction("Paste", [this, shownFolder] { pasteInto(shownFolder); })->setEnabled(pasteable);
    menu.addSeparator();
    menu.addAction("Move to Trash", [l, targets] { moveToTrash(*l, targets); })->setEnabled(editable);
    return menu;
}

// --- the entries' work -------------------------------------------------------------------

bool AM_View_PresetSelector::moveToTrash(ModulePresetList& l, const std::vector<PresetListItem*>& targets)
{
    // Every file first: one that vanished stops the whole command before anything goes.
    std::vector<std::pair<std::u16string, std::optional<std::int64_t>>> files;
    // This pass only checks and collects; the second loop works on the collected paths and numbers
    // and no longer touches the entries. Null items and items without an entry are skipped, not
    // treated as vanished files.
    for (const PresetListItem* item : targets)
    {
        if (!item || !item->entry) continue;
        const std::u16string path = item->getFullPath();
        if (!l.checkPathExists(path)) return false;
        files.emplace_back(path, static_cast<std::int64_t>(item->entry->number));
    }
    // Null for a list without a library. The second loop then moves the files only and skips the
    // database steps.
    AM_Presets::Database::Impl* impl =
        l.getLibrary() && l.getLibrary()->impl ? l.getLibrary()->impl.get() : nullptr;
    for (const auto& [path, id] : files)
    {
        if (!AM_FilesystemSupport::moveToRecycleBin(AM_STD::pathOfWide(path)))
            AM_STD::logFormatted("ERROR: could not move '{}' to the trash.", AM_STD::wideToUtf8(path));
        if (!impl) continue;
        // The current preset keeps its name, extension and folder but gives up its ID before the
        // row is deleted, so that it does not go on pointing at a row that is gone.
        if (l.getPresetID() && l.getPresetID() == id)
            l.setCurrentPreset(l.getPresetName(), l.getPresetExtension(), l.getPresetFolderPath(),
                               std::nullopt);
        // Caught per preset, so one row that cannot be deleted does not stop the remaining files.
        // The ID is always set here, because the first loop stores a number with each path.
        try
        {
            impl->deletePreset(*id, false);
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR(moveToTrash): {}", std::string(e.what()));
        }
    }
    // Listeners are told once after all rows are gone, not per preset. Without a library there is
    // nobody to notify, so the list reads its folders again.
    if (impl)
    {
        impl->notifyPresetsChanged();
        impl->notifyFolderContentsChanged();
    }
    else
        l.refreshFolders();
    return true;
}

void AM_View_PresetSelector::copySelection(const std::vector<std::u16string>& paths)
{
    ModulePresetList* l = getList();
    if (!l || !viewMan || paths.empty()) return;
    // The items are gathered before the copy session is opened. If the list throws or yields
    // nothing, the method returns with the clipboard as it was.
    AM_Clipboard::Items items;
    try
    {
        l->getClipboardItem(paths, items);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: could not copy the presets: {}", std::string(e.what()));
        return;
    }
    if (items.items().empty()) return;
    // The session writes the clipboard when its last holder lets go, here.
    const std::shared_ptr<AM::Copy::Session> session = viewMan->getCopySession();
    if (!session) return;
    for (const AM_Clipboard::Item& item : items.items())
        session->add(item);
}

// Checks everything again when the entry is chosen, since the clipboard may have changed after the
// menu worked out its enabled state. A null folder or one that is not a file folder ends the call
// through the failed cast.
void AM_View_PresetSelector::pasteInto(PresetFolder* folder)
{
    ModulePresetList* l = getList();
    auto* target = dynamic_cast<PresetFileFolder*>(folder);
    if (!l || !target || !viewMan) return;
    const std::shared_ptr<AM::Paste::Session> session = viewMan->getPasteSession();
    if (!session) return;
    AM_DragDrop::Session pasted;
    pasted.items = session->clipboard().items;
    if (pasted.items.items().empty()) return;
    l->pasteItems(pasted, *target);
    invalidate();
}

// --- the rename dialog -------------------------------------------------------------------

void AM_View_PresetSelector::showRenameDialog(const PresetListItem& entry)
{
    ModulePresetList* l = getList();
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    if (!l || !service || !entry.entry) return;
    // The answer arrives later, when the list may have rebuilt its entries, so the callback
    // carries the path and not the entry; applyRename looks the entry up again. The callback also
    // holds this selector, which has to exist when the dialog answers.
    const std::u16string path = entry.getFullPath();
    const bool wasSelected = l->isSelected(&entry);
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Name", entry.entry->name));
    values.insert(makeSizeEntry("Name", l->maxNameLength));
    service->showDialog(
        kRenameDialog, values,
        [this, path, wasSelected](const std::string& button, const AM_ViewDialogService::Values& result)
        { applyRename(button, result, path, wasSelected); });
}

void AM_View_PresetSelector::applyRename(const std::string& button,
                                         const AM_ViewDialogService::Values& values,
                                         const std::u16string& path, bool wasSelected)
{
    // Any other button leaves the preset alone.
    if (button != "Rename") return;
    ModulePresetList* l = getList();
    // Null when the preset was moved or deleted while the dialog was open; the answer is then
    // dropped.
    PresetListItem* entry = l ? l->findItemByPath(path) : nullptr;
    if (!entry || !entry->entry) return;
    const auto found = values.find("NameText");
    const std::string name = found == values.end() ? std::string() : found->second;
    // Rejects both an empty name and one made of spaces only, as neither has a character other
    // than a space. Spaces around other characters are kept: " Pad" is passed on as it is.
    if (name.find_first_not_of(' ') == std::string::npos) return;
    if (name == entry->entry->name) return;
    // Used for the log line only. The check for an unchanged name above compares with the stored
    // name, not with this display name.
    const std::string shown = entry->displayName.empty() ? entry->entry->name : entry->displayName;
    AM_STD::logFormatted("renaming preset '{}' to '{}'", shown, name);
    l->renamePreset(*entry, name);
    invalidate();
    // A new name can move the entry to another place in the list. The view follows only if the
    // entry was selected when the dialog opened, so renaming an unselected one does not make it
    // jump.
    if (wasSelected) scrollToCurrent();
}

// --- the edit menu -----------------------------------------------------------------------

bool AM_View_PresetSelector::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // Only the top-level call begins a menu and, at the end, runs it. A nested call appends its
    // entries to the menu its caller has begun.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_PopupEntries::addSeparator(vm);
    const char* const names[4] = {"1 Column", "2 Cols", "3 Cols", "4 Cols"};
    // The column count itself travels in the entry's ID; executeMenuCommand takes it out again
    // with itemOf and hands it to setColumns.
    for (std::int32_t c = 1; c <= 4; ++c)
        vm.addPopupItem(0, AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, c), names[c - 1], nullptr,
                        AM_PopupEntries::checkFlags(columns == c), nullptr);
    // Passes false whatever topLevel is, so the base class adds its entries to this menu and does
    // not start and run a second one.
    AM_ViewControl::buildEditMenu(point, false);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_PresetSelector::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    // Comes before the test for entry 0, so the mark on the context entry goes away even when
    // nothing was chosen.
    if (contextItem)
    {
        contextItem = nullptr;
        invalidate();
    }
    // Entry 0 counts as handled and is not passed to the base class.
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind)
    {
        const std::int32_t command = AM_PopupEntries::kindOf(entry.id);
        const std::int32_t argument = AM_PopupEntries::itemOf(entry.id);
        // The old menus also sent a scrambled notice for other arguments; nothing reads it.
        if (command == AM_EditMenuCmd_ControlSpecific && argument >= 1 && argument <= 4)
        {
            setColumns(argument);
            return true;
        }
    }
    // Takes other menu kinds, other commands and column arguments outside 1 to 4.
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// --- drags out ---------------------------------------------------------------------------

std::string AM_View_PresetSelector::getSourceName() const
{
    // Reads the member directly, since getList is not const. Until the list has been found the
    // name is empty.
    return list ? list->getModuleFolderName() : std::string();
}

void AM_View_PresetSelector::fillDragItems(AM_Clipboard::Items& items)
{
    ModulePresetList* l = getList();
    if (!l) return;
    // Both keys are needed for the archive; Shift or Alt alone gives a drag of separate files.
    const bool packed = (dragModifiers & kShift) && (dragModifiers & kAlt);
    try
    {
        if (packed)
        {
            // One item stands for the whole selection and no file is packed yet. The promise
            // captures the list pointer, so the list has to outlive the drag.
            AM_Clipboard::Item item;
            // The archive is written when the target asks, of the selection at that time.
            item.setPromise([l](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder)
                            { return writeSelectionArchive(*l, folder); },
                            kFolderPacked);
            AM_Presets::fromList(item, *l);
            item.setUserData(kDropSourceKey, std::int32_t{2});
            item.setUserData(kDropNameKey, std::string(kArchiveStem) + kArchiveExtension);
            items.add(std::move(item));
            return;
        }
        // The max keeps a column count of 0 from dividing by zero. A width of 400 with 2 columns
        // gives 200 per column.
        const float cw = bounds.width / static_cast<float>(std::max(1, columns));
        for (const std::u16string& path : l->getSelection())
        {
            // A selected path that the list no longer shows is skipped. The index is needed below
            // for the entry's place on screen.
            const auto [entry, k] = l->findItemIndexByPath(path);
            if (!entry) continue;
            AM_Clipboard::Items one;
            l->getClipboardItem({path}, one);
            if (one.items().empty()) continue;
            // Each path is asked for separately and only its first item used, so that every
            // dragged item can carry its own position.
            AM_Clipboard::Item item = one.items().front();
            item.setUserData(kDropSourceKey, std::int32_t{2});
            vec2 at{0.0f, 0.0f};
            // Places are worked out for orientation 1 only, where whole columns scroll sideways;
            // other items keep 0, 0. The tests also keep out a division by zero visible rows and a
            // negative index.
            if (orientation == 1 && visibleRows > 0 && k >= 0)
            {
                // Entries run down each column first. With 5 visible rows, index 13 is column 2,
                // row 3. For 200-wide columns, a line height of 16, bounds at 0, 0 and a scroll
                // offset of 1, x is 400 + 8 - 200 = 208 and y is 48 + 8 = 56.
                const std::int32_t column = k / visibleRows;
                at.x = static_cast<float>(column) * cw + bounds.x + lineHeight / 2.0f -
                       std::trunc(static_cast<float>(scrollOffset) * cw);
                at.y =
                    static_cast<float>(k - visibleRows * column) * lineHeight + bounds.y + lineHeight / 2.0f;
            }
            // The editor's views are placed in the window's own coordinates: no offset to add.
            item.setUserData(kItemPositionKey, at);
            items.add(std::move(item));
        }
    }
    catch (const std::exception& e)
    {
        // A list of a kind that carries no presets: the drag does not start.
        AM_STD::logFormatted("ERROR: no drag of the presets: {}", std::string(e.what()));
        // Drops the items gathered before the failure as well, so a drag never starts with part of
        // the selection.
        items.clear();
    }
}

// The list deletes its items for the moved paths whether or not the drop landed in this editor:
// the second argument is not consulted.
void AM_View_PresetSelector::afterMove(const std::vector<AM_Clipboard::WidePath>& paths, bool)
{
    if (ModulePresetList* l = getList()) l->deleteItems(paths, 0);
}

std::optional<std::u16string> AM_View_PresetSelector::writeSelectionArchive(ModulePresetList& l,
                                                                            const std::u16string& folder)
{
    const std::string name = std::string(kArchiveStem) + kArchiveExtension;
    const std::optional<fs::path> path =
        AM_STD::uniquePath(AM_STD::pathOfWide(folder), name,
                           [](std::int32_t n) {
                               return std::string(kArchiveStem) + " " + std::to_string(n) + kArchiveExtension;
                           });
    // No value is returned when no free name is found or the archive cannot be created. Single
    // files that fail do not count, because writeZipArchive still returns true for them.
    if (!path) return std::nullopt;
    if (!writeZipArchive(*path, l.getSelection())) return std::nullopt;
    return AM_STD::utf8ToWideLenient(path->string());
}

bool AM_View_PresetSelector::writeZipArchive(const fs::path& archive,
                                             const std::vector<std::u16string>& files)
{
    auto writer = std::make_unique<AM_FileArchive::ZIP::Writer>(kArchiveExtension);
    // The archive is written at its first commit: a folder that is not there fails now.
    std::error_code ec;
    // The error_code form of is_directory reports a missing or unreadable folder as false and does
    // not throw. Being tested first, it also keeps create from being called for such a folder.
    if (!fs::is_directory(archive.parent_path(), ec) || !writer->create(archive))
    {
        AM_STD::logFormatted("ERROR: could not create zip archive at '{}'.", archive.string());
        return false;
    }
    // Each commit rewrites the archive so far: files are committed in stages of bounded
    // size rather than one by one, which would make a large selection quadratic. A map
    // stays open until the commit of its stage has written it.
    constexpr std::size_t kStageFiles = 128;
    // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB. The limit is tested after a file has
    // been added, so a stage can exceed it by up to one file, and a single 70 MiB file is
    // committed at once.
    constexpr std::uint64_t kStageBytes = 64u << 20;
    std::vector<AM_FileView::Buffer> stage;
    std::uint64_t stageBytes = 0;
    // Does nothing for an empty stage, so the last call after the loop needs no test. The views
    // are released only after commit has returned, and a failed commit is logged while the work
    // goes on with the next stage.
    const auto commitStage = [&]
    {
        if (stage.empty()) return;
        if (!writer->commit())
            AM_STD::logFormatted("ERROR: Could not add files to archive '{}'.", archive.string());
        stage.clear();
        stageBytes = 0;
    };
    for (const std::u16string& file : files)
    {
        const fs::path source = AM_STD::pathOfWide(file);
        AM_FileView::Buffer view = AM_FileView::createFileMapView(source);
        // A view without bytes is treated like a file that could not be added: it is logged,
        // skipped and not counted towards the stage.
        if (view.empty() || !writer->addView(source.filename(), view, false))
        {
            AM_STD::logFormatted("ERROR: Could not add file '{}' to archive '{}'.", source.string(),
                                 archive.string());
            continue;
        }
        // The size is read before the view is moved into the stage. With 300 small files the
        // stages hold 128, 128 and 44 files, the last one committed after the loop.
        stageBytes += view.size();
        stage.push_back(std::move(view));
        if (stage.size() >= kStageFiles || stageBytes >= kStageBytes) commitStage();
    }
    commitStage();
    writer->close();
    return true;
}

// --- drops -------------------------------------------------------------------------------

AM_DragDrop::DropQuery AM_View_PresetSelector::queryDrop(const AM_DragDrop::Session& drag)
{
    // Starts from the refusal, so each early return below turns the drop down; only the file
    // folder's own answer can accept it.
    AM_DragDrop::DropQuery answer = AM_DragDrop::refusingAnswer();
    ModulePresetList* l = getList();
    if (!l || !viewMan || viewMan->isArchiveOperationRunning()) return answer;
    AM_View_Interface* vi = viewMan->getViewInterface();
    // The "Presets" list must have its database open even when this selector shows another list.
    // The shown list's own database is required further down, and only if that list has a library.
    ModulePresetList* presets = vi ? vi->findModulePresetList("Presets") : nullptr;
    if (!presets || !presets->getDatabase(1)) return answer;
    if (!fromThisList(drag.items, *l) || acceptedFileCount(drag.items, *l) == 0) return answer;
    if (l->getLibrary() && !l->getDatabase(1)) return answer;
    if (auto* folder = dynamic_cast<PresetFileFolder*>(l->getCurrentFileFolder()))
    {
        AM_DragDrop::Session asked = drag;
        return folder->queryDrop(asked);
    }
    return answer;
}

// The state is tested again at the drop itself, since an archive operation may have started or the
// shown folder changed after the last query. Returns true only if the folder reports at least one
// written file.
bool AM_View_PresetSelector::performDrop(const AM_DragDrop::Session& drag)
{
    ModulePresetList* l = getList();
    if (!l || !viewMan || viewMan->isArchiveOperationRunning()) return false;
    AM_View_Interface* vi = viewMan->getViewInterface();
    ModulePresetList* presets = vi ? vi->findModulePresetList("Presets") : nullptr;
    auto* folder = l ? dynamic_cast<PresetFileFolder*>(l->getCurrentFileFolder()) : nullptr;
    if (!presets || !presets->getDatabase(1) || !folder) return false;
    AM_DragDrop::Session taken = drag;
    std::vector<std::u16string> written;
    for (const std::string& path : folder->performDrop(taken))
        written.push_back(AM_STD::utf8ToWideLenient(path));
    // If one of the new files is already in view a repaint is enough and the scroll position
    // stays; otherwise the view moves to the first of them. Nothing written means neither a scroll
    // nor success.
    if (isAnyPathVisible(written))
        invalidate();
    else if (!written.empty())
        scrollToPath(written.front());
    return !written.empty();
}

void AM_View_PresetSelector::dropOver(AM_DragDrop::RoutedDrop& drop)
{
    // The feedback is noted first because the effect is then read from the drop's own answer, not
    // from the query's result.
    drop.noteFeedback(queryDrop(drop.session));
    drop.session.chosenEffect = drop.answer.effect;
}

void AM_View_PresetSelector::dropLeave(AM_DragDrop::RoutedDrop&)
{
    invalidate();
}

void AM_View_PresetSelector::dropHere(AM_DragDrop::RoutedDrop& drop)
{
    // The drop is given this list's name only after files were written, so a refused or failed
    // drop leaves the field as it was.
    if (performDrop(drop.session) && list) drop.targetPresetList = list->getName();
}
