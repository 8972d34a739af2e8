/*
 * Collects popup menu entries in one flat table, runs the command of the chosen one, and drives
 * the undo history with its two buttons. Entry 0 stands for the menu itself; the entries added
 * after it name their parent by a sub menu number kept in their flags. A menu starts with
 * beginPopupMenu, is filled by addPopupItem and addSubMenu, and ends in finishPopupMenu, which
 * dispatches the choice and then clears the table. A menu object is first moved into mainMenu and
 * gets the chosen id before the owning control does.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

bool AM_MenuEntry::isSeparator() const
{
    // Only the flag, not the "-" text, takes part in addPopupItem's dropping of repeated
    // separators.
    return (flags & kSeparator) != 0 || (text && std::strcmp(text, "-") == 0);
}

bool AM_MenuEntry::isShownWith(std::uint32_t modifiers) const
{
    // Two entries can share one place: the alternative shows while control is held, its partner
    // otherwise. An entry with both flags counts as the alternative, since that is tested first.
    const bool control = (modifiers & kControlKey) != 0;
    if (flags & kIsAlternative) return control;
    if (flags & kHasAlternative) return !control;
    return true;
}

namespace
{
void storeText(AM_MenuEntry& entry, const char* text, bool copy)
{
    // Any earlier copy goes first, so text must not point into this entry's own buffer. Without
    // copy the caller's string must outlive its use in the table; with copy it is cut to
    // kOwnedTextSize - 1 characters, and null becomes an empty text.
    entry.ownedText.reset();
    if (!copy)
    {
        entry.text = text;
        return;
    }
    entry.ownedText = std::make_unique<char[]>(AM_MenuEntry::kOwnedTextSize);
    std::snprintf(entry.ownedText.get(), AM_MenuEntry::kOwnedTextSize, "%s", text ? text : "");
    entry.text = entry.ownedText.get();
}
} // namespace

void AM_ViewMan::beginPopupMenu(AM_ViewControl* owner, const vec2& point, std::int32_t kind)
{
    // The table is large and most editors never open a menu: it is made on first use.
    if (menuEntries.empty()) menuEntries.resize(kMaxMenuEntries);
    menuOwner = owner;
    menuPoint = point;
    // Entry 0 carries the menu's kind in its id, where finishPopupMenu reads it back.
    AM_MenuEntry& main = menuEntries[0];
    storeText(main, "MainMenu", false);
    main.flags = AM_MenuEntry::kSubMenu;
    main.id = kind;
    main.payload = nullptr;
    main.value = nullptr;
    main.icon = nullptr;
    menuItemCount = 0;
    subMenuCount = 0;
    // Starting as if a separator had just been added drops one at the very top of the menu.
    lastWasSeparator = true;
    menuOpen = true;
}

std::int32_t AM_ViewMan::nextMenuEntry()
{
    if (menuEntries.empty()) menuEntries.resize(kMaxMenuEntries);
    // Counting before use makes 1 the first index handed out, as 0 is the menu itself. Once the
    // table is full, each further entry overwrites the last slot instead of running past the end.
    if (++menuItemCount >= kMaxMenuEntries)
    {
        // Into the log, never onto the host's console.
        AM_STD::logPrintf("WARNING: more than max MenuItems! (%d)\n", kMaxMenuEntries);
        menuItemCount = kMaxMenuEntries - 1;
    }
    return menuItemCount;
}

std::int32_t AM_ViewMan::addPopupItem(std::int32_t subMenu, std::int32_t command, const char* text, void* value,
                                     std::uint32_t flags, void* payload, AM_Graphic* icon)
{
    const bool separator = (flags & AM_MenuEntry::kSeparator) != 0;
    // Returns 0 for a dropped separator; that index belongs to the menu's own entry, so it can't
    // be mistaken for an added one.
    if (separator && lastWasSeparator) return 0;
    lastWasSeparator = separator;
    const std::int32_t index = nextMenuEntry();
    AM_MenuEntry& entry = menuEntries[static_cast<std::size_t>(index)];
    storeText(entry, text, (flags & AM_MenuEntry::kOwnedText) != 0);
    // The mask keeps the sub menu number out of the flag bits. The flags are not masked, so
    // callers must leave the number's bits clear.
    entry.flags = (static_cast<std::uint32_t>(subMenu) & AM_MenuEntry::kSubMenuMask) | flags;
    entry.id = command;
    entry.payload = payload;
    entry.value = value;
    entry.icon = icon;
    return index;
}

std::int32_t AM_ViewMan::addSubMenu(std::int32_t parent, const char* title, void* value, bool copyTitle,
                                    AM_Graphic* icon)
{
    // Unlike addPopupItem, the result is the sub menu's number, not its table index. The first
    // call after beginPopupMenu returns 1, even if five items precede it; passing 1 as subMenu
    // then puts items into it, while 0 means the top level.
    const std::int32_t index = nextMenuEntry();
    if (++subMenuCount > kMaxSubMenus)
    {
        AM_STD::logPrintf("WARNING: more than max SubMenus!\n");
        subMenuCount = kMaxSubMenus;
    }
    AM_MenuEntry& entry = menuEntries[static_cast<std::size_t>(index)];
    storeText(entry, title, copyTitle);
    entry.flags = (static_cast<std::uint32_t>(parent) & AM_MenuEntry::kSubMenuMask) | AM_MenuEntry::kSubMenu |
                  (copyTitle ? AM_MenuEntry::kOwnedText : 0u);
    entry.id = subMenuCount;
    entry.payload = nullptr;
    entry.value = value;
    entry.icon = icon;
    return subMenuCount;
}

const AM_MenuEntry* AM_ViewMan::getMenuEntry(std::int32_t index) const
{
    // menuItemCount is the index of the last used entry, not a size, hence the inclusive bound:
    // after two items, 0, 1 and 2 are valid.
    if (menuEntries.empty() || index < 0 || index > menuItemCount) return nullptr;
    return &menuEntries[static_cast<std::size_t>(index)];
}

void AM_ViewMan::clearMenu()
{
    // The table keeps its size for the next menu; only entries in use are reset. Their text
    // pointers go before replaceMainMenu drops the menu object they may point into.
    if (!menuEntries.empty())
        for (std::int32_t i = 0; i <= menuItemCount; ++i)
        {
            AM_MenuEntry& entry = menuEntries[static_cast<std::size_t>(i)];
            entry.ownedText.reset();
            entry.text = nullptr;
            entry.flags = 0;
            entry.icon = nullptr;
        }
    menuItemCount = 0;
    menuOpen = false;
    replaceMainMenu(nullptr);
}

void AM_ViewMan::finishPopupMenu(std::int32_t chosen)
{
    const AM_MenuEntry* entry = getMenuEntry(chosen);
    if (!entry)
    {
        // An index outside the table counts as no choice. The command still runs, with entry 0, so
        // a cancelled menu is reported too.
        chosen = 0;
        entry = getMenuEntry(0);
    }
    if (entry)
    {
        // The command may open the next menu; the chosen entry is copied out of the table.
        AM_MenuEntry copy;
        copy.text = entry->text;
        copy.flags = entry->flags;
        copy.id = entry->id;
        copy.payload = entry->payload;
        copy.value = entry->value;
        copy.icon = entry->icon;
        const std::int32_t kind = menuEntries[0].id;
        // While this is above zero, replaceMainMenu parks the old menu instead of deleting it.
        // With nested menus only the outermost call comes back to zero and frees the parked ones.
        ++menuDispatchDepth;
        menuCommand(menuOwner, menuPoint, kind, chosen, copy);
        --menuDispatchDepth;
    }
    // After the command: a menu it opened in turn has given its own answer by now.
    menuEntryChosen = chosen != 0;
    clearMenu();
    if (menuDispatchDepth == 0) retiredMenus.clear();
}

void AM_ViewMan::replaceMainMenu(std::unique_ptr<AM_Menu::Menu> next)
{
    // A callback that opens or closes a menu would otherwise delete the menu whose
    // dispatch is still running it.
    if (menuDispatchDepth > 0 && mainMenu) retiredMenus.push_back(std::move(mainMenu));
    mainMenu = std::move(next);
}

void AM_ViewMan::sortMenus()
{
    AM_STD::logPrintf("AM_ViewMan::sortMenus() is not yet ready to go (Cocoa menu Index bug)");
}

void AM_ViewMan::addMenuActions(AM_Menu::Menu& menu)
{
    // Items get this message before the move and before build, so what they change in answer shows
    // up in the entries.
    for (const auto& item : menu.getItems())
        item->receiveMessage(kMsg_MenuAboutToShow);
    // The caller's menu is moved from here and must not be relied on for its items afterwards.
    replaceMainMenu(std::make_unique<AM_Menu::Menu>(std::move(menu)));
    // Built from the kept copy, so the table's texts stay valid while the popup shows.
    std::int32_t counter = 0;
    for (const auto& item : mainMenu->getItems())
        item->build(*this, 0, kMenuObjectCommand, counter);
}

void AM_ViewMan::showMenuObject(AM_Menu::Menu& menu, std::uint32_t mode)
{
    addMenuActions(menu);
    showPopupMenu(mode);
}

bool AM_ViewMan::showMenuAt(const vec2& point, std::uint32_t mode, AM_Menu::Menu& menu)
{
    // The answer is read as soon as showMenuObject returns, so it tells of a choice only if
    // finishPopupMenu has run by then.
    menuEntryChosen = false;
    beginPopupMenu(nullptr, point, 0);
    showMenuObject(menu, mode);
    return menuEntryChosen;
}

bool AM_ViewMan::menuCommand(AM_ViewControl* owner, const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                             const AM_MenuEntry& entry)
{
    if (mainMenu)
    {
        // With a menu object but no owner the answer is true even if no item took the id; with an
        // owner, an id not taken goes on to the control.
        if (mainMenu->dispatch(entry.id) || !owner) return true;
    }
    else if (!owner)
        return false;
    if (owner->isSelected() && (entry.flags & AM_MenuEntry::kAllSelected))
    {
        bool handled = false;
        // The call stands left of the ||, so every selected control runs the command even after
        // one has handled it. The next link is read after the command, which must therefore leave
        // c alive.
        for (AM_ViewControl* c = selection; c; c = c->getNextSelected())
            handled = c->executeMenuCommand(point, kind, entryNumber, entry) || handled;
        return handled;
    }
    return owner->executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_ViewMan::addGraphicsToMenu(std::int32_t subMenu, std::int32_t command)
{
    // The editable graphics of the graphics tree's top level and those registered with
    // the view host by the skin reader, each once.
    std::vector<AM_Graphic*> found;
    auto take = [&found](AM_Graphic* g) {
        if (g && g->hasFlags(AM_GuiObject::kFlagEditable) && std::find(found.begin(), found.end(), g) == found.end())
            found.push_back(g);
    };
    for (AM_Tree* t = graphics; t; t = t->getNext())
        take(dynamic_cast<AM_Graphic*>(t));
    for (std::int32_t i = 0; i < objectHost.getCount(); ++i)
    {
        const AM_ObjectHost::Entry& e = objectHost.entryAt(i);
        if ((e.flags & AM_Graphic::kKindBit) && e.object != this) take(dynamic_cast<AM_Graphic*>(e.object));
    }
    // Names differing only in case count as equal and keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const AM_Graphic* a, const AM_Graphic* b) { return strcasecmp(a->getName(), b->getName()) < 0; });
    std::int32_t folderMenu[kNumGraphicFolders] = {};
    // Folder titles are added before the graphics, so they come first, and empty folders get none.
    // Folder 0 has no title: its graphics, like those with a number out of range, go straight into
    // subMenu.
    for (std::int32_t folder = 1; folder < kNumGraphicFolders; ++folder)
    {
        const bool used = std::any_of(found.begin(), found.end(),
                                      [folder](const AM_Graphic* g) { return g->getPath() == folder; });
        if (used) folderMenu[folder] = addSubMenu(subMenu, getGraphicFolderName(folder), nullptr, false);
    }
    for (AM_Graphic* g : found)
    {
        const std::int32_t folder = g->getPath();
        const std::int32_t target = folder > 0 && folder < kNumGraphicFolders ? folderMenu[folder] : subMenu;
        // Each graphic shows as its icon: its first child, else itself.
        AM_Tree* first = g->getFirstChild();
        auto* child = first ? dynamic_cast<AM_Graphic*>(first) : nullptr;
        AM_Graphic* icon = child ? child : g;
        // The name is not copied, so the graphic must keep it while the menu is up. The payload is
        // the graphic itself, the value its icon.
        addPopupItem(target, command, g->getName(), icon, 0, g, icon);
    }
}

void AM_ViewMan::commitUndo()
{
    nudgeUndoPending = false;
    wheelUndoPending = false;
    input.keyUndoPending = false;
    // The pending marks are cleared even when there is no open step to commit.
    if (!undoHistory.getOpenStep()) return;
    undoHistory.commit();
    updateUndoButtons();
}

void AM_ViewMan::undo()
{
    AM_STD::logPrintf("undo!\n");
    // Pending nudges are committed first, so that they form a step of their own in the history
    // before it moves.
    if (nudgeUndoPending) commitUndo();
    undoHistory.undo();
    updateUndoButtons();
}

void AM_ViewMan::redo()
{
    AM_STD::logPrintf("redo!\n");
    if (nudgeUndoPending) commitUndo();
    undoHistory.redo();
    updateUndoButtons();
}

void AM_ViewMan::flushUndoHistory()
{
    AM_STD::logPrintf("flushing Undo History");
    undoHistory.clear();
    updateUndoButtons();
}

void AM_ViewMan::updateUndoButtons()
{
    if (!rootControl) return;
    const struct
    {
        const char* button;
        const char* highlight;
        bool possible;
    } buttons[] = {{"UndoButton", "UndoHighlight", undoHistory.canUndo()},
                   {"RedoButton", "RedoHighlight", undoHistory.canRedo()}};
    for (const auto& b : buttons)
    {
        auto* control = dynamic_cast<AM_ViewControl*>(rootControl->findByName(b.button));
        if (!control) continue;
        // A skin may lack either button; one that exists loses its highlight when its step is not
        // possible.
        control->setGraphic(b.possible ? findGraphic(b.highlight) : nullptr, 0);
        control->invalidate();
    }
}
