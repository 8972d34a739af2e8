/*
 * Shows the folders of one module preset list as a scrolling tree and turns clicks, keys, menu
 * entries and drops into calls on that list. The list is looked up by name and may be missing or
 * not yet readable, so most entry points test for that first. Rows are not stored: they are asked
 * of the list afresh, and firstRow says which one is at the top. Painting leaves behind the row
 * counts and scroll handle geometry that the mouse code reads later. A drop takes two steps: the
 * verdict remembers the accepting folder, and the drop itself goes ahead only over that same
 * folder.
 */
#include "AM_View/Controls/presets/AM_View_PresetManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_GuiActionOpen.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/Controls/presets/AM_PresetBrowserMenus.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Dialogs.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"

namespace
{
// These values index both kManagerColours and the control's colour slots, so the two orders must
// stay the same. The last value is the count that sizes the table and ends the constructor's loop.
enum ManagerColour : std::int32_t
{
    kManBackground,
    kManText,
    kManHiliteBack,
    kManHiliteText,
    kManScrollBorder,
    kManScrollBar,
    kManColourCount
};
// The constructor puts "default" before each of these to find a starting colour, so the Text slot
// looks for "defaultText".
const AM_Name32 kManagerColours[kManColourCount] = {AM_Name32("PresetManagerBackground"),
                                                    AM_Name32("Text"),
                                                    AM_Name32("HiliteBack"),
                                                    AM_Name32("HiliteText"),
                                                    AM_Name32("ScrollBorder"),
                                                    AM_Name32("ScrollBar")};
const AM_Name32 kManagerGraphics[1] = {AM_Name32("PresetManagerBackground")};
// The position of a name is the number textAlign takes, so "left" is 0, "center" 1 and "right" 2;
// the vertical names below work the same way for textVAlign.
const AM_Name32 kManagerAlign[4] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"),
                                    AM_Name32("")};
const AM_Name32 kManagerVAlign[4] = {AM_Name32("top"), AM_Name32("center"), AM_Name32("bottom"),
                                     AM_Name32("")};

// A tree path without its last folder ("\\Local\\Bass" gives "\\Local"); empty at the top.
std::u16string parentTreePath(const std::u16string& path)
{
    // Both separators count. A cut at 0 means a top folder such as "\Local", which has no parent
    // path and gives the same empty result as a path without separators.
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos || cut == 0 ? std::u16string() : path.substr(0, cut);
}

// The deepest directory that holds every one of the paths; none for no paths.
std::optional<std::u16string> commonDirectory(const std::vector<std::u16string>& paths)
{
    // The optional tells "no paths at all" apart from a directory that was worked out; the first
    // path only sets the starting value.
    std::optional<std::filesystem::path> common;
    for (const std::u16string& p : paths)
    {
        const std::filesystem::path directory = std::filesystem::path(AM_STD::wideToUtf8(p)).parent_path();
        if (!common)
        {
            common = directory;
            continue;
        }
        // Whole path components are compared, not characters: "/lib/Bass" and "/lib/Bassline"
        // share "/lib". The result can only get shorter with each further path.
        std::filesystem::path shared;
        for (auto a = common->begin(), b = directory.begin();
             a != common->end() && b != directory.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    if (!common) return std::nullopt;
    return AM_STD::utf8ToWide(common->string());
}

// The module-preset parameter a module's preset tree connects to.
const std::int32_t kModulePresetKinds[1] = {0x604};
const AM_ViewPortDefinition kManagerPorts[1] = {{0, "MPreset", 1, kModulePresetKinds}};

// Reads the name typed into a folder dialog, without the blanks around it. A missing field and a
// blank one both give an empty string, which the callers take as nothing to do.
std::string trimmedName(const AM_ViewDialogService::Values& values)
{
    const auto found = values.find("NameText");
    if (found == values.end()) return {};
    const std::string& s = found->second;
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // The search from the end cannot fail here because a non-blank character was already found.
    // For "  Pad 1 " the first is at 2 and the last at 6, so five characters remain.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Points on all four edges count as inside.
bool managerHolds(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
} // namespace

AM_View_PresetManager::AM_View_PresetManager(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The slots must be declared before the lookups below fill them through setColour and
    // setGraphic.
    declareResources(0, 1, kManagerPorts, 0, nullptr, kManColourCount, kManagerColours, 1, kManagerGraphics,
                     true);
    setDefaultName(getObjectId());
    if (viewMan)
    {
        for (std::int32_t i = 0; i < kManColourCount; ++i)
        {
            const std::string defaultName = std::string("default") + kManagerColours[i].c_str();
            // A default the skin does not define leaves its slot alone; draw tests each colour
            // before using it.
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
        // Text gets a second chance with black, since rows need an ink. If that is missing too,
        // draw falls back to white.
        if (!getColour(kManText))
            if (AM_Colour* black = viewMan->findColour("black")) setColour(black, kManText);
        if (AM_Graphic* background = viewMan->findGraphic("defaultPresetManagerBackground"))
            setGraphic(background, 0);
    }
}

// Each record is tied to the address of a field, so this control must outlive the use of the
// records. The caller provides room for eight, and the returned count has to match the records
// written.
std::int32_t AM_View_PresetManager::describeProperties(AM_View_Property* records)
{
    records[0] = floatProperty("Line Height", &lineHeight, 6.0f, 99.0f, 16.0f, 1.0f);
    records[1] = floatProperty("Text Size", &textSize, 4.0f, 99.0f, 11.0f, 1.0f);
    records[2] = floatProperty("Text Y Correction", &textYCorrection, -40.0f, 40.0f, 3.0f, 1.0f);
    records[3] = floatProperty("Scrollbar Width", &scrollBarWidth, 0.0f, 99.0f, 16.0f, 1.0f);
    records[4] = floatProperty("Row Intend per Level", &indentPerLevel, 0.0f, 99.0f, 16.0f, 1.0f);
    records[5] = floatProperty("Text Distance to Icon", &textDistance, 0.0f, 99.0f, 12.0f, 1.0f);
    records[6] = integerProperty("Text Alignment", &textAlign, kManagerAlign, 0.0f, 2.0f, 0.0f);
    records[7] = integerProperty("Text V-Alignment", &textVAlign, kManagerVAlign, 0.0f, 2.0f, 1.0f);
    return 8;
}

void AM_View_PresetManager::cloned(AM_ViewControl* copy)
{
    // A copy of another type gives null here and is left as it is.
    auto* tree = dynamic_cast<AM_View_PresetManager*>(copy);
    if (!tree) return;
    tree->textSize = textSize;
    tree->textAlign = textAlign;
    tree->textVAlign = textVAlign;
    tree->rowOffset = rowOffset;
    tree->invalidate();
}

// Looks the list up by listName. Without a name the present binding stays; with a name that is not
// found, list becomes null, which the other methods have to expect.
void AM_View_PresetManager::bindPresetList()
{
    if (listName.empty()) return;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    list = vi ? vi->findModulePresetList(listName.c_str()) : nullptr;
    // Pending means that the list has a library whose database cannot be read yet. timerTick
    // watches for the change and then tells the other controls. A list without a library is never
    // pending.
    listPending = list && list->getLibrary() && !list->getDatabase(0);
}

// Takes the list's name from the module that owns the parameter, creates the list when there is
// none of that name, and binds to it. The base class gets the connection in every case, also when
// no module was found.
bool AM_View_PresetManager::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // A null parameter or a missing interface ends up as a null module, so the single test below
    // covers both.
    const AM_ModuleTableEntry* module = vi && parameter ? vi->getModuleInfo(parameter->ownerIndex) : nullptr;
    if (port == 0 && module)
    {
        listName = module->shortName;
        // A list that already exists is logged but still used: the binding below runs on both
        // branches.
        if (vi->findModulePresetList(listName.c_str()))
            AM_STD::logFormatted(
                "ERROR: Module '{}' got connected again with ModulePresetList in PresetManager", listName);
        else
        {
            // "Preset 2" shows as "Preset".
            std::string display = parameter->longName;
            // The empty test must come first, because a name of digits and blanks only is eaten up
            // completely and back() needs a character. The cast is needed as isdigit is undefined
            // for negative char values.
            while (!display.empty() &&
                   (std::isdigit(static_cast<unsigned char>(display.back())) || display.back() == ' '))
                display.pop_back();
            // Negative maxima are raised to 0 first, since turning a negative float into an
            // unsigned integer is undefined.
            const float count = std::max(0.0f, parameter->maxValue);
            vi->createModulePresetList({listName, display, 2,
                                        static_cast<std::int32_t>(static_cast<std::uint32_t>(count)),
                                        std::nullopt});
        }
        bindPresetList();
    }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

// True only with a list, so callers that pass this test may use the list pointer without a further
// check. A list without a library can be shown at once; one with a library needs its database.
bool AM_View_PresetManager::showable() const
{
    return list && (!list->getLibrary() || list->getDatabase(0));
}

// Editing waits while the library scans or is not ready.
bool AM_View_PresetManager::editable() const
{
    // This is also true without a list, so a caller that goes on to use the list must test the
    // pointer itself.
    return !list || !list->getLibrary() || list->isLibraryIdle();
}

// Pairs of level and folder from top to bottom, without the folders inside collapsed ones. Levels
// count from 1, which is why the drawing and hit tests use level - 1 for the indent. The folders
// belong to the list; the pointers do not outlast a rebuild of its tree.
std::vector<std::pair<std::int32_t, PresetFolder*>> AM_View_PresetManager::rows() const
{
    return list ? list->collectVisibleFolders(false) : std::vector<std::pair<std::int32_t, PresetFolder*>>{};
}

float AM_View_PresetManager::treeWidth() const
{
    // The width is cut to whole units before the bar is taken off: 200.7 with a bar of 16 gives
    // 184.
    return static_cast<float>(static_cast<std::int32_t>(bounds.width)) - scrollBarWidth;
}

std::pair<std::int32_t, PresetFolder*> AM_View_PresetManager::rowAt(const vec2& p) const
{
    const auto all = rows();
    // The test against the top edge is needed because the cast below rounds towards zero: a point
    // just above the tree would otherwise hit the first row. The line height is tested before it
    // is divided by.
    if (p.y < bounds.y || lineHeight <= 0.0f) return {-1, nullptr};
    // With rows of 16 and firstRow at 3, a point 40 below the top gives 2.5, cut to 2, and so row
    // 5. Below the last row the result is level -1 and a null folder.
    const auto index =
        static_cast<std::size_t>(static_cast<std::int32_t>((p.y - bounds.y) / lineHeight) + firstRow);
    return index < all.size() ? all[index] : std::pair<std::int32_t, PresetFolder*>{-1, nullptr};
}

// Scrolls no further than needed to show the current folder, and not at all when it is already in
// view.
void AM_View_PresetManager::keepCurrentInView()
{
    if (!list) return;
    const auto all = rows();
    rowCount = static_cast<std::int32_t>(all.size());
    const PresetFolder* current = list->getCurrentFileFolder();
    const auto at = std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.second == current; });
    // The current folder is not among the rows when a folder above it is collapsed; the scroll
    // position then stays.
    if (at == all.end()) return;
    const auto index = static_cast<std::int32_t>(at - all.begin());
    // A folder above the view becomes the top row.
    if (index < firstRow)
        firstRow = index;
    else
    {
        visibleRows = static_cast<std::int32_t>(bounds.height / 16.0f);
        // A folder below the view becomes the last row: with 10 visible rows, index 14 sets
        // firstRow to 5, which shows rows 5 to 14.
        if (index >= firstRow + visibleRows) firstRow = index - visibleRows + 1;
    }
}

std::int32_t AM_View_PresetManager::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                   std::int32_t argument, void* data)
{
    // The lists and the frame name a list (or a module) by a string.
    const auto* text = static_cast<const std::string*>(data);
    // Cases that break go on to the base class at the end; those that return 0 keep the message
    // from it.
    switch (message)
    {
    case kMsg_PresetListRootChanged:
    case kMsg_ShownFolderChanged:
        invalidate();
        break;
    case kMsg_ModuleArrived:
        // A module of this list's kind arrived: its default folder is shown again.
        if (list && text && *text == list->getModuleDisplayName())
        {
            list->selectDefaultFolder(true);
            invalidate();
        }
        break;
    case kMsg_ShowParentFolder:
    case kMsg_ShowRootFolder:
    {
        // These two messages name the list they are meant for, and a tree of another list leaves
        // them alone.
        if (!text || listName != *text) return 0;
        if (!list) break;
        // Going up one level stops at the folders directly below the root; the root itself is
        // shown only by the message made for it.
        if (message == kMsg_ShowRootFolder)
            list->setDisplayRootFolder(&list->getRoot());
        else if (PresetFolder* shown = list->getShownFolder();
                 shown && shown->getParent() && shown->getParent() != &list->getRoot())
            list->setDisplayRootFolder(shown->getParent());
        invalidate();
        break;
    }
    case kMsg_SkinSetUp:
        // The lookup is repeated, so a list created since the last attempt is found now.
        bindPresetList();
        keepCurrentInView();
        invalidate();
        break;
    case kMsg_ShowFolderInTree:
    case kMsg_LibraryReady:
        if (!list) return 0;
        // dragSource points into the list's tree, so it is not kept once the library reports
        // ready.
        if (message == kMsg_LibraryReady) dragSource = nullptr;
        keepCurrentInView();
        invalidate();
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// --- mouse and keys ------------------------------------------------------------------

bool AM_View_PresetManager::playMouseDown(const vec2& p, std::uint32_t mods)
{
    // Beyond this test the list pointer is known to be set.
    if (!showable()) return false;
    visibleRows = static_cast<std::int32_t>(bounds.height / lineHeight);
    draggingHandle = false;
    if (p.x >= bounds.x + treeWidth())
    {
        // Without hidden rows there is no bar, and handleRect may still hold the place of an
        // earlier one.
        if (visibleRows >= rowCount) return false;
        if (mods & kRight)
        {
            // The bar belongs to no row, so the menu is built without a folder and its folder
            // entries come out greyed.
            AM_Menu::Menu menu = buildContextMenu(nullptr);
            if (viewMan) viewMan->showMenuAt(p, mods, menu);
            return false;
        }
        if (rowStep <= 0.0f) return false;
        if (managerHolds(handleRect, p))
        {
            // The press point itself is the anchor, so the handle does not jump when it is grabbed
            // away from its middle.
            draggingHandle = true;
            handleAnchor = p;
            return true;
        }
        // A press beside the handle acts as if its middle had been grabbed and pulled to the
        // pointer. draggingHandle must be set for the one call, or playMouseDrag would return at
        // once, and is cleared again because no drag follows.
        handleAnchor = {p.x, handleRect.y + handleRect.height / 2.0f};
        draggingHandle = true;
        playMouseDrag(p);
        draggingHandle = false;
        return false;
    }
    const auto [level, folder] = rowAt(p);
    // The right button is handled before the null test below, so the empty area under the last row
    // offers a menu as well.
    if (mods & kRight)
    {
        AM_Menu::Menu menu = buildContextMenu(folder);
        if (viewMan) viewMan->showMenuAt(p, mods, menu);
        return false;
    }
    if (!folder) return false;
    // The row is split by x. At level 3 with an indent of 16 and a text distance of 12, the left
    // 32 units do nothing, 32 to 44 fold or unfold, and the rest shows the folder.
    const float a = static_cast<float>(level - 1) * indentPerLevel;
    const float x = p.x - bounds.x;
    if (x < a) return false;
    if (x < a + textDistance)
    {
        // A folder without children always counts as one to collapse, so it never gets the
        // expanded state.
        const bool collapse = folder->isExpanded() || folder->getChildren().empty();
        folder->setExpanded(!collapse);
        // Collapsing may hide the current folder. The walk up its parents finds out, and the
        // collapsed folder is then shown in its place, so the current one stays visible. It also
        // matches when the current folder is the collapsed one itself.
        if (collapse)
            if (PresetFolder* current = list->getCurrentFileFolder())
                for (const PresetFolder* f = current; f; f = f->getParent())
                    if (f == folder)
                    {
                        list->showFolder(folder, true);
                        break;
                    }
        list->invalidateFolderCounts();
        invalidate();
        return false;
    }
    // The folder is shown first and the drag then takes the list's current folder, which need not
    // be the clicked one if showing it failed.
    list->showFolder(folder, true);
    PresetFolder* candidate = list->getCurrentFileFolder();
    if (!candidate)
    {
        // The list could not show the folder (its directory went): the stored path decides.
        // Its parent's first folder is shown in its place, and a folder that holds no files
        // any more is not dragged.
        const std::u16string stored = list->getShownFolderPath();
        if (!stored.empty())
        {
            if (PresetFolder* parent = list->folderAt(parentTreePath(stored)))
                list->showFolder(parent->getFirstChild() ? parent->getFirstChild() : parent, true);
            candidate = list->folderAt(stored);
            // Only file folders are asked whether they still exist; for other kinds the cast gives
            // null and the candidate stays.
            if (const auto* file = dynamic_cast<const PresetFileFolder*>(candidate); file && !file->exists())
                candidate = nullptr;
        }
    }
    invalidate();
    if (!candidate) return false;
    dragSource = candidate;
    if (!editable() || !dragSource->canStartDrag(mods) || !viewMan) return false;
    // The drag begins once the pointer leaves the press's neighbourhood.
    dragMode = (mods & kShift) ? ((mods & kAlt) ? 2 : 1) : 0;
    // While this is set, timerTick leaves the folder counts alone. playMouseUp, drop and leave
    // clear it.
    mouseHeld = true;
    viewMan->startDragSession(this);
    return true;
}

void AM_View_PresetManager::playMouseUp(const vec2&)
{
    mouseHeld = false;
    draggingHandle = false;
}

AM_DragResult AM_View_PresetManager::playMouseDrag(const vec2& p)
{
    if (!draggingHandle || rowStep <= 0.0f) return AM_DragResult::KeepPointer;
    mouseHeld = true;
    // The cast drops part rows, and a move of less than one row returns with the anchor untouched,
    // so slow moves add up. With a rowStep of 4, a move of 10 scrolls 2 rows and leaves 2 units
    // for the next call.
    auto n = static_cast<std::int32_t>((p.y - handleAnchor.y) / rowStep);
    if (n == 0) return AM_DragResult::KeepPointer;
    // Limits the target row and turns it back into a difference: from row 18 with a last start of
    // 20, a move of 5 becomes 2.
    n = std::clamp(firstRow + n, 0, std::max(0, rowCount - visibleRows)) - firstRow;
    firstRow += n;
    // The anchor follows only the rows really scrolled. A pointer pulled past the end therefore
    // has to come back to the handle before it moves again.
    handleAnchor.y += static_cast<float>(n) * rowStep;
    invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_PresetManager::playDoubleClick(const vec2& p, std::uint32_t)
{
    if (!doubleClickSetsRoot || !showable()) return;
    if (p.x >= bounds.x + static_cast<float>(static_cast<std::int32_t>(bounds.width)) - 16.0f) return;
    const auto [level, folder] = rowAt(p);
    // Only the text part of a row counts. With an indent and line height of 16 and a text distance
    // of 12, level 1 starts at 28, where draw puts the text after an icon.
    if (folder && p.x - bounds.x >= static_cast<float>(level) * indentPerLevel + textDistance)
        list->setDisplayRootFolder(folder);
}

void AM_View_PresetManager::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    firstRow -= dy;
    // The end limit applies when scrolling down. The clamp to 0 must come after it, as the limit
    // is negative when all rows fit: 5 rows in a view of 10 give -5.
    if (dy < 0) firstRow = std::min(firstRow, rowCount - visibleRows);
    firstRow = std::max(0, firstRow);
    invalidate();
}

bool AM_View_PresetManager::handleKeyEvent(std::int32_t code, std::uint32_t mods)
{
    // copySelection and pasteIntoCurrent use the list without testing it and rely on this check.
    if (!list) return false;
    PresetFolder* current = list->getCurrentFileFolder();
    switch (code)
    {
    case AM_KeyCode::Return:
        if (current)
        {
            // As with a click on the triangle, a folder without children ends up collapsed.
            current->setExpanded(!(current->isExpanded() || current->getChildren().empty()));
            list->invalidateFolderCounts();
        }
        invalidate();
        return true;
    case AM_KeyCode::Up:
    case AM_KeyCode::Down:
    {
        const auto all = rows();
        if (all.empty()) return AM_ViewControl::handleKeyEvent(code, mods);
        const auto at =
            std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.second == current; });
        // When the current folder is not among the rows, either arrow key goes to the last row.
        std::int64_t index = at == all.end() ? static_cast<std::int64_t>(all.size()) - 1
                                             : (at - all.begin()) + (code == AM_KeyCode::Up ? -1 : 1);
        // Stepping past the first or last row does not wrap round; the key is passed on instead.
        if (index < 0 || index >= static_cast<std::int64_t>(all.size()))
            return AM_ViewControl::handleKeyEvent(code, mods);
        list->showFolder(all[static_cast<std::size_t>(index)].second, true);
        keepCurrentInView();
        invalidate();
        return true;
    }
    case '+':
        if (current && !current->isExpanded() && !current->getChildren().empty()) current->setExpanded(true);
        invalidate();
        return true;
    case '-':
        if (current && current->isExpanded()) current->setExpanded(false);
        invalidate();
        return true;
    case 'C':
    case 'c':
        // The modifiers must be exactly this one; a further key held down sends the event to the
        // base class, and so does a copy that put nothing on the clipboard.
        if (mods == kAlt && copySelection()) return true;
        return AM_ViewControl::handleKeyEvent(code, mods);
    case 'V':
    case 'v':
        if (mods == kAlt && pasteIntoCurrent()) return true;
        return AM_ViewControl::handleKeyEvent(code, mods);
    default:
        return AM_ViewControl::handleKeyEvent(code, mods);
    }
}

// True only when something reached the clipboard. On every other way out its former content stays.
bool AM_View_PresetManager::copySelection()
{
    AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr;
    if (!clipboard || !editable() || list->getSelection().empty()) return false;
    AM_Clipboard::Items items;
    try
    {
        // Collecting the items can throw; the error is logged here so that it does not leave the
        // key handler.
        list->getClipboardItem(list->getSelection(), items);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: the presets of '{}' cannot be copied: {}", listName,
                             std::string(e.what()));
        return false;
    }
    if (items.items().empty()) return false;
    clipboard->copy(std::move(items));
    return true;
}

bool AM_View_PresetManager::pasteIntoCurrent()
{
    AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr;
    // Only folders that stand for a directory take a paste. The cast also gives null when there is
    // no current folder.
    auto* target = dynamic_cast<PresetFileFolder*>(list->getCurrentFileFolder());
    if (!clipboard || !target || !editable()) return false;
    std::optional<AM_Clipboard::Items> items = clipboard->paste();
    if (!items || items->items().empty()) return false;
    // A paste is a copying drop on the current folder.
    AM_DragDrop::Session session;
    // Copy is the only effect allowed, so the pasted items are not offered to the list as a move.
    session.items = std::move(*items);
    session.allowedEffects = AM_DragDrop::kCopy;
    session.chosenEffect = AM_DragDrop::kCopy;
    const std::vector<std::string> written = list->pasteItems(session, *target);
    invalidate();
    return !written.empty();
}

// --- dialogs -------------------------------------------------------------------------

AM_Menu::Menu AM_View_PresetManager::buildContextMenu(PresetFolder* folder)
{
    AM_Menu::Menu menu(viewMan);
    if (!list) return menu;
    invalidate();
    // draw frames this folder's row while the menu is open. The close callback must clear it, or
    // the frame would stay.
    menuFolder = folder;
    menu.setCloseCallback(
        [this](bool)
        {
            menuFolder = nullptr;
            invalidate();
        });
    const bool editable = this->editable();
    auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder);
    // The callbacks hold this pointer instead of reading the member, so they act on the list the
    // menu was built for even if the view is bound to another one meanwhile.
    ModulePresetList* target = list;
    AM_Menu::Action* refresh = menu.addAction("Refresh",
                                              [this, target]
                                              {
                                                  target->refreshFolders();
                                                  invalidate();
                                              });
    refresh->setEnabled(editable);
    if (list->getOptions()[PresetBrowserPrefs::kConsolidateLibrary].get())
    {
        auto consolidate = std::make_unique<AM_Menu::Action>(viewMan, "Consolidate Presets", false, nullptr,
                                                             [this, target, folder]
                                                             {
                                                                 target->consolidatePresets({folder});
                                                                 invalidate();
                                                             });
        consolidate->setEnabled(editable && folder);
        // The second entry is handed over to "Refresh" as its alternative and owned by it from
        // here on.
        refresh->setAlternative(std::move(consolidate));
    }
    // The callback dereferences the folder, so the test for a null folder in setEnabled has to
    // stay; the same holds for "Rename...".
    menu.addAction("Create New...", [this, folder] { openNewFolderDialog(*folder); })
        ->setEnabled(editable && folder && folder->canCreateSubFolder());
    menu.addAction("Rename...", [this, folder] { openRenameDialog(*folder); })
        ->setEnabled(editable && folder && folder->canRename());
    // The directory is copied as text now, so the two open entries do not need the folder object
    // when they run.
    const std::string directory = fileFolder ? AM_STD::wideToUtf8(fileFolder->getDirectory()) : std::string();
    // The folder opens through xdg-open from an argument vector, never through a shell. The
    // keys stay; the English locale shows both entries with the file manager's name, the
    // Linux stand-in for "Finder".
    AM_Menu::Action* open =
        menu.addAction("Open in Finder", [directory] { AM_GuiActionOpen::openLocal(directory.c_str()); });
    open->setEnabled(editable && fileFolder);
    auto reveal =
        std::make_unique<AM_Menu::Action>(viewMan, "Show in Finder", false, nullptr,
                                          [directory] { AM_FilesystemSupport::revealInShell(directory); });
    reveal->setEnabled(editable && fileFolder);
    open->setAlternative(std::move(reveal));
    // Each kind of folder adds entries of its own, set off by separators. The builder takes
    // references, hence the test of both pointers.
    if (folder && viewMan)
    {
        menu.addSeparator();
        AM_Menu::Menu own = AM_PresetBrowserMenus::buildFolderMenu(*viewMan, *folder, 0, 0);
        menu.appendItemsOf(own);
        menu.addSeparator();
    }
    addExpansionMenu(menu);
    addHiddenFoldersMenu(menu);
    return menu;
}

void AM_View_PresetManager::addExpansionMenu(AM_Menu::Menu& menu)
{
    AM_Menu::Menu* levels = menu.newSubMenu("On Open Expand to");
    std::int32_t level = list ? list->getFolderExpansionLevel() : 1;
    if (level < 0 || level > 5) level = 5; // not a level, or deeper than "three down"
    AM_ViewMan* vm = viewMan;
    for (std::int32_t i = 0; i < 6; ++i)
    {
        // The entry's text is also the stored preference value. The callback keeps just the
        // pointer, so the table's strings must outlive the menu.
        const char* text = kExpansionLevels[i];
        AM_Menu::Action* item = levels->addAction(
            text,
            [vm, text]
            {
                if (vm) vm->setPreference("PresetManager", "Folder Expansion Level", text, 1, 0, true);
            });
        item->setFlags(item->getFlags() | AM_Menu::Action::kCheckable);
        // Exactly one entry is ticked, as the level was brought into the range 0 to 5 above.
        item->setChecked(i == level);
    }
}

void AM_View_PresetManager::addHiddenFoldersMenu(AM_Menu::Menu& menu)
{
    if (!list) return;
    std::vector<PresetFolder*> tops;
    // Only top folders that are no file folders can be hidden from here; the others are left out
    // of the submenu.
    for (const auto& child : list->getRoot().getChildren())
        if (!dynamic_cast<PresetFileFolder*>(child.get())) tops.push_back(child.get());
    // Without such folders the submenu is not created at all.
    if (tops.empty()) return;
    AM_Menu::Menu* hidden = menu.newSubMenu("Hidden Folders");
    for (PresetFolder* top : tops)
    {
        // A folder counts as hidden when it or any folder above it is hidden.
        bool isHidden = false;
        for (const PresetFolder* f = top; f; f = f->getParent())
            isHidden = isHidden || f->isHidden();
        ModulePresetList* target = list;
        AM_Menu::Action* item = hidden->addAction(top->getName(), true,
                                                  [this, target, top, isHidden]
                                                  {
                                                      // Sets the opposite of the state found when the menu
                                                      // was built, which is also the state its tick shows.
                                                      top->setHidden(!isHidden);
                                                      target->invalidateFolderCounts();
                                                      invalidate();
                                                  });
        item->setFlags(item->getFlags() | 1u | AM_Menu::Action::kCheckable);
        item->setChecked(isHidden);
    }
}

void AM_View_PresetManager::openNewFolderDialog(PresetFolder& parent)
{
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    if (!service || !list) return;
    AM_ViewDialogService::Values values;
    values.insert(makeSizeEntry("Name", 64));
    ModulePresetList* target = list;
    // Only the path is kept for the answer, not the reference to the folder, and it is looked up
    // again then.
    const std::u16string path = parent.getPath();
    service->showDialog("AM_View_PresetManager.newFolder", values,
                        [target, path](const std::string& button, const AM_ViewDialogService::Values& result)
                        {
                            if (button != "Create") return;
                            const std::string name = trimmedName(result);
                            // The tree may have been rebuilt while the dialog was open.
                            PresetFolder* folder = target->folderAt(path);
                            if (!folder)
                            {
                                AM_STD::logFormatted("ERROR: Could not find folder '{}' for create folder.",
                                                     AM_STD::wideToUtf8(path));
                                return;
                            }
                            // A blank name creates nothing and gives no message.
                            if (!name.empty()) target->createFolder(*folder, name);
                        });
}

void AM_View_PresetManager::openRenameDialog(PresetFolder& folder)
{
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    if (!service || !list) return;
    std::string title = AM_Locale::getString(viewMan->getRuntime().locale.get(), "rename {folderType}");
    // The placeholder is 12 characters long, which is the count replaced. A translation without it
    // is used as it stands.
    if (const auto at = title.find("{folderType}"); at != std::string::npos)
        title.replace(at, 12, folder.getTypeName());
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Title", title));
    values.insert(makeTextEntry("Name", folder.getName()));
    values.insert(makeSizeEntry("Name", 64));
    ModulePresetList* target = list;
    const std::u16string path = folder.getPath();
    service->showDialog("AM_View_PresetManager.renameFolder", values,
                        [target, path](const std::string& button, const AM_ViewDialogService::Values& result)
                        {
                            if (button != "Rename") return;
                            const std::string name = trimmedName(result);
                            // A folder that is gone by the time of the answer, or a blank name,
                            // ends the rename without a message.
                            if (PresetFolder* f = target->folderAt(path); f && !name.empty())
                                target->renameFolder(*f, name);
                        });
}

// --- drag and drop -------------------------------------------------------------------

AM_View_PresetManager::DragItemStyle
AM_View_PresetManager::getDragItemStyle(const AM_Clipboard::Entry& entry) const
{
    // Every early return below hands back this untouched style.
    DragItemStyle style;
    if (!list || entry.kind != AM_Clipboard::kPathEntry) return style;
    const PresetFolder* folder = nullptr;
    // A promised entry stands for this view's running drag, so its folder is dragSource and needs
    // no lookup.
    if (entry.promised)
        folder = dragSource;
    else if (const auto* text = std::get_if<std::string>(&entry.value))
        // Another program's promise names its folder by path; one whose value is no text
        // names nothing and gets the empty style.
        folder = list->folderAt(AM_STD::utf8ToWideLenient(*text));
    if (!folder) return style;
    auto* shown = const_cast<PresetFolder*>(folder);
    style.empty = false;
    // Sizes and offsets are the ones the tree uses, so the drag image looks like the row it came
    // from.
    style.width = bounds.width - 16.0f;
    style.rowHeight = lineHeight;
    style.inset = 2.5f;
    style.iconWidth = style.iconHeight = lineHeight - 2.0f;
    // A packed folder is dragged without its icon.
    if (entry.formatKey != 3) style.icon = shown->getIcon(list->viewMan(), false);
    style.textX = textDistance;
    style.textY = rowOffset;
    style.lineHeight = lineHeight;
    style.text = shown->getDisplayName();
    style.textSize = textSize;
    style.verticalOffset = rowOffset;
    return style;
}

void AM_View_PresetManager::examine(AM_DragDrop::Session&) {}

void AM_View_PresetManager::dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session& session)
{
    // The answer starts as a refusal, so each early return refuses the drop.
    query = AM_DragDrop::refusingAnswer();
    // The last target is kept for comparison: the tree is painted again only when the pointer
    // reaches another folder.
    PresetFolder* const hoveredBefore = dropTarget;
    dropTarget = nullptr;
    autoScroll = 0;
    if (!takesDrops()) return;
    // Drags of this editor's own views: only those of a list of this list's kind.
    if (const AM_Clipboard::Initiator* source = viewMan ? viewMan->getRunningDragSource() : nullptr)
        if (source->getSourceName() != getSourceName()) return;
    // Counted anew because the tree may have changed since the last paint, and the scroll tests
    // below depend on both numbers.
    rowCount = static_cast<std::int32_t>(rows().size());
    visibleRows = static_cast<std::int32_t>(bounds.height / lineHeight);
    const float y = dragPoint.y - bounds.y;
    // Near an edge the tree scrolls instead of taking the drop, where there is more to see.
    if (y >= 0.0f && y < kAutoScrollZone && firstRow > 0)
    {
        // 1 means up and 2 means down. timerTick reads the value and sets the pace; here it is
        // only noted.
        autoScroll = 1;
        return;
    }
    if (y > bounds.height - kAutoScrollZone && y <= bounds.height && firstRow + visibleRows < rowCount)
    {
        autoScroll = 2;
        return;
    }
    PresetFolder* folder = rowAt(dragPoint).second;
    if (folder != hoveredBefore) invalidate();
    if (!folder) return; // below the last row
    // Every kind of folder has its own rules: files go into a directory, a favourites
    // folder marks the presets, a tag folder tags them.
    query = folder->queryDrop(session);
    // Noted only when the folder accepts. draw frames this row, and drop compares against it.
    if (query.effect != AM_DragDrop::kEffectNone) dropTarget = folder;
}

// No drops while an archive operation runs, nor for a list whose database is not available.
bool AM_View_PresetManager::takesDrops() const
{
    if (viewMan && viewMan->isArchiveOperationRunning()) return false;
    return list && list->getDatabase(1);
}

// Moves one row per call and stops by itself at either end.
void AM_View_PresetManager::autoScrollStep()
{
    if (autoScroll == 1 && firstRow > 0)
    {
        --firstRow;
        invalidate();
    }
    if (autoScroll == 2 && firstRow < rowCount - visibleRows)
    {
        ++firstRow;
        invalidate();
    }
}

void AM_View_PresetManager::visibilitySet(bool visible)
{
    // Repeated calls with the same state do nothing, so the folder is not chosen anew each time.
    if (visible == shownBefore) return;
    shownBefore = visible;
    if (listName.empty())
    {
        // A tree without a connected port falls back to this list the first time its visibility
        // changes.
        listName = "Presets";
        bindPresetList();
    }
    else if (list)
        // A folder that went while the tree was away gives way to the default one.
        list->selectDefaultFolder(true);
}

void AM_View_PresetManager::timerTick()
{
    const auto now = clock();
    // The timer may tick faster than the tree should scroll, so a step waits until enough time has
    // passed since the last one.
    if (autoScroll != 0 && std::chrono::duration<double>(now - lastAutoScroll).count() > kAutoScrollSeconds)
    {
        lastAutoScroll = now;
        autoScrollStep();
    }
    // While the list is pending, nothing further down runs; the work starts on the tick after the
    // database appeared.
    if (listPending)
    {
        if (list && list->getDatabase(0))
        {
            // The other browser views bind the list now that it can be shown.
            listPending = false;
            // To every control, with the name as a string, as the lists send theirs.
            std::string name = listName;
            // Receivers get the address of the local string, which lasts only for the call, so
            // they have to copy the name if they keep it.
            if (AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr)
                for (const std::uint32_t message : {73u, 72u, 71u})
                    root->notifyBoss(kMsgToAll, message, 0, &name);
        }
        return;
    }
    if (!list) return;
    // A due refresh goes first; a failed update is asked for only on ticks without one.
    if (list->needsRefresh())
        list->refreshFolders();
    else if (AM_Presets::Database* db = list->getDatabase(0); db && db->impl->takeUpdateFailed())
        // Said once per failed update; the library keeps its last good contents.
        AM_ViewMan::showMessageBoxText("Refresh failed", "Preset database was not updated.",
                                       MessageBoxButtons::OK, MessageBoxIcon::Error);
    // Counts of the shown folders wait while the mouse is held, so handle drags stay smooth.
    if (!mouseHeld && list->updateFolderCounts(isVisible(false))) invalidate();
}

// --- drags out -----------------------------------------------------------------------

void AM_View_PresetManager::fillDragItems(AM_Clipboard::Items& items)
{
    if (!dragSource || !list) return;
    AM_Clipboard::Items made;
    dragSource->addClipboardItems(made, dragMode);
    // The row position is attached only to a single item. None or several are passed on as they
    // are.
    if (made.items().size() != 1)
    {
        for (const AM_Clipboard::Item& item : made.items())
            items.add(AM_Clipboard::Item(item));
        return;
    }
    // Where the dragged row sits in the window, for a drag image that starts over the row.
    const auto all = rows();
    const auto at =
        std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.second == dragSource; });
    // Used when the dragged folder is not among the rows, for example inside a collapsed one: the
    // image then starts at the first row.
    std::int32_t level = 1, row = 0;
    if (at != all.end())
    {
        level = at->first;
        // A row scrolled out of view is moved to the nearest edge, so the image starts within the
        // tree.
        row = std::clamp(static_cast<std::int32_t>(at - all.begin()) - firstRow, 0,
                         static_cast<std::int32_t>(bounds.height / lineHeight));
    }
    // The editor fills its window from the origin, so view units are window units.
    const float x = static_cast<float>(level) * indentPerLevel + textDistance + bounds.x;
    // With row 3, rows of 16 and a tree at y 0 this gives 56, the middle of the row.
    const float y = static_cast<float>(row) * lineHeight + bounds.y + 8.0f;
    AM_Clipboard::Item item = made.items().front();
    item.setUserData("PathItemPosition", std::make_pair(x, y));
    items.add(std::move(item));
}

std::uint32_t AM_View_PresetManager::allowedDragEffects() const
{
    // Without a source only copying is offered, so nothing can be moved away.
    return dragSource ? static_cast<std::uint32_t>(dragSource->getDragEffects(dragMode)) : AM_DragDrop::kCopy;
}

void AM_View_PresetManager::afterMove(const std::vector<AM_Clipboard::WidePath>& paths, bool droppedHere)
{
    // The originals are deleted here only when droppedHere is false.
    if (!droppedHere && list) list->deleteItems(paths, 1);
}

// The module type the list's presets are made for, as the selector names its drags.
std::string AM_View_PresetManager::getSourceName() const
{
    return list ? list->getModuleFolderName() : std::string();
}

// Names the directory in which the dragged folder's presets can be found. There is none without a
// source, or for a folder of another kind that holds no presets.
std::optional<AM_Clipboard::WidePath> AM_View_PresetManager::resolvePromise()
{
    if (!dragSource) return std::nullopt;
    // A file folder's presets lie in its directory; those of a search, a bank or a tag
    // wherever the library keeps them, below the directory they share.
    std::optional<std::u16string> where;
    if (const auto* fileFolder = dynamic_cast<const PresetFileFolder*>(dragSource))
        where = fileFolder->getDirectory();
    else
        where = commonDirectory(dragSource->getPresetPaths());
    if (!where) return std::nullopt;
    promisedPath = *where;
    return promisedPath;
}

bool AM_View_PresetManager::drop(AM_DragDrop::Session& session)
{
    // The drag state is taken and cleared before any test, so a refused drop leaves no target or
    // scrolling behind either.
    PresetFolder* const accepted = dropTarget;
    dropTarget = nullptr;
    autoScroll = 0;
    mouseHeld = false;
    // Tested again, as an archive operation may have started since the last verdict.
    if (!takesDrops()) return false;
    // The folder under the drop performs it, once it said it takes the drag.
    PresetFolder* folder = rowAt(dragPoint).second;
    // The tree may have scrolled or the pointer moved since the verdict; a folder that was not
    // asked does not get the drop.
    if (!folder || folder != accepted) return false;
    const std::vector<std::string> written = folder->performDrop(session);
    invalidate();
    return !written.empty();
}

void AM_View_PresetManager::dropOver(AM_DragDrop::RoutedDrop& routed)
{
    // The point must be set before the verdict, which finds the row from it.
    if (viewMan) setDragPoint(viewMan->dropPoint(routed));
    AM_DragDrop::DropQuery query;
    dropVerdict(query, routed.session);
    routed.noteFeedback(query);
    // The session carries the verdict's effect on; for a refusal that is the refusing one.
    routed.session.chosenEffect = query.effect;
}

void AM_View_PresetManager::dropLeave(AM_DragDrop::RoutedDrop& routed)
{
    leave(routed.session);
}

void AM_View_PresetManager::dropHere(AM_DragDrop::RoutedDrop& routed)
{
    if (viewMan) setDragPoint(viewMan->dropPoint(routed));
    // Lists of this name show what the drop wrote once the drag is over.
    if (drop(routed.session) && list) routed.targetPresetList = list->getName();
}

void AM_View_PresetManager::leave(AM_DragDrop::Session&)
{
    // The drag went elsewhere or was given up, so the frame, the scrolling and the held state end
    // together.
    dropTarget = nullptr;
    autoScroll = 0;
    mouseHeld = false;
    invalidate();
}

// --- painting ------------------------------------------------------------------------

void AM_View_PresetManager::draw(AM_Context& c)
{
    if (!showable()) return;
    c.setFontSize(textSize);
    if (AM_Graphic* background = getGraphic(0))
        background->paint(c, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // The colour is laid over the graphic, so an opaque one hides it.
    if (AM_Colour* back = getColour(kManBackground))
    {
        c.setColour(back);
        c.fillRect(bounds);
    }
    const auto all = rows();
    rowCount = static_cast<std::int32_t>(all.size());
    visibleRows = static_cast<std::int32_t>(bounds.height / lineHeight);
    // Closes the gap at the bottom after rows have gone: with 20 rows, 10 of them visible, a
    // firstRow of 15 goes back to 10. When all rows fit it becomes 0.
    if (rowCount - firstRow < visibleRows) firstRow = std::max(0, rowCount - visibleRows);
    const float width = treeWidth();
    const PresetFolder* current = list->getCurrentFileFolder();
    c.pushClip();
    c.intersectClip({bounds.x, bounds.y, visibleRows < rowCount ? width : bounds.width, bounds.height});
    // Only the folders drawn now have their counts brought up to date.
    const auto unmark = [](auto& self, PresetFolder& f) -> void
    {
        // The whole tree is cleared, collapsed parts included, because a folder scrolled or folded
        // out of view would otherwise keep its mark.
        f.onScreen = false;
        for (const auto& child : f.getChildren())
            self(self, *child);
    };
    unmark(unmark, list->getRoot());
    bool pending = false;
    for (std::int32_t i = 0; i < visibleRows && firstRow + i < rowCount; ++i)
    {
        const auto& [level, folder] = all[static_cast<std::size_t>(firstRow + i)];
        folder->onScreen = true;
        // One shown folder with an outdated count is enough to ask for new counts after the loop.
        pending = pending || folder->isCountDirty();
        const float x = bounds.x, y = bounds.y + rowOffset + static_cast<float>(i) * lineHeight;
        AM_Colour* text = getColour(kManText);
        // The current folder is filled; the menu's folder gets only a frame, and none if it is
        // also the current one.
        if (folder == current)
        {
            if (AM_Colour* hilite = getColour(kManHiliteBack))
            {
                c.setColour(hilite);
                c.fillRect({x, y + textYCorrection, width, lineHeight - 1.0f});
            }
            if (getColour(kManHiliteText)) text = getColour(kManHiliteText);
        }
        else if (folder == menuFolder)
            if (AM_Colour* hilite = getColour(kManHiliteBack))
            {
                c.setColour(hilite);
                c.strokeRect({x, y + textYCorrection, width, lineHeight - 1.0f}, 2.0f);
            }
        if (text)
            c.setColour(text);
        else
            c.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        if (folder == dropTarget)
            c.strokeRect({x + 0.5f, y + textYCorrection + 0.5f, width - 1.0f, lineHeight - 2.0f}, 1.0f);
        if (!folder->getChildren().empty())
        {
            const float b = (lineHeight - 2.0f) * 0.45f;
            const float x0 = static_cast<float>(level - 1) * indentPerLevel + x + 2.0f;
            // The row offset is taken out again, so the triangle is centred in the row itself and
            // not in the shifted text line. For rows of 16 it is 6.3 high and starts 4.85 below
            // the top.
            const float y0 = y - rowOffset + (lineHeight - b) / 2.0f;
            // Points down when expanded and to the right when collapsed.
            std::vector<vec2> triangle =
                folder->isExpanded() ? std::vector<vec2>{{x0, y0}, {x0 + b, y0}, {x0 + b / 2.0f, y0 + b}}
                                     : std::vector<vec2>{{x0, y0}, {x0 + b, y0 + b / 2.0f}, {x0, y0 + b}};
            c.fillPath(triangle);
        }
        // The icon starts where the fold area of playMouseDown ends, so the two formulas must be
        // changed together.
        float d = static_cast<float>(level - 1) * indentPerLevel + textDistance;
        if (AM_Graphic* icon = folder->getIcon(list->viewMan(), false))
        {
            icon->paint(c, {x + d, y + textYCorrection - 0.5f, lineHeight - 2.0f, lineHeight - 2.0f}, 0.0f,
                        0.0f, 1.0f, nullptr, nullptr);
            // Only a folder with an icon moves its text along; without one the text takes the
            // icon's place.
            d += lineHeight;
        }
        AM_TextControl::drawAligned(c, folder->getDisplayName().c_str(), {x + d, y, width - d, lineHeight},
                                    textAlign, textVAlign, textSize);
    }
    c.popClip();
    if (pending && list->getDatabase(1)) list->invalidateFolderCounts();
    // The bar's geometry keeps its old values here, which is why playMouseDown makes the same test
    // before it uses them.
    if (visibleRows >= rowCount) return;
    trackRect = {bounds.x + width + 2.5f, bounds.y + 2.5f, 11.0f, bounds.height - 5.0f};
    if (AM_Colour* border = getColour(kManScrollBorder))
    {
        c.setColour(border);
        c.strokeRect(trackRect, 1.0f);
    }
    // The handle's share of the track is the visible share of the rows. For a tree 305 high with
    // 10 of 40 rows visible, the inner track is 299 and the handle 74.75.
    const float h =
        static_cast<float>(visibleRows) / static_cast<float>(rowCount) * (trackRect.height - 1.0f);
    // The way one row moves the handle; in that example 224.25 / 30, or 7.475. The return above
    // keeps the divisor above zero.
    rowStep = (trackRect.height - 1.0f - h) / static_cast<float>(rowCount - visibleRows);
    handleRect = {trackRect.x + 0.5f, trackRect.y + 0.5f + static_cast<float>(firstRow) * rowStep, 10.0f, h};
    if (AM_Colour* bar = getColour(kManScrollBar))
    {
        c.setColour(bar);
        // The body leaves 5 units at each end for the round caps. For a handle shorter than 10 the
        // body vanishes and both circles fall on the same spot.
        c.fillRect({handleRect.x, handleRect.y + 5.0f, 10.0f, std::max(0.0f, h - 10.0f)});
        c.fillCircle({handleRect.x + 5.0f, handleRect.y + 5.0f}, 5.0f);
        c.fillCircle({handleRect.x + 5.0f, handleRect.y + std::max(5.0f, h - 5.0f)}, 5.0f);
    }
}
