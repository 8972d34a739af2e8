// The status line's menu, its init state and the presets dropped on it.

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl_StateUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ActionButton.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Dialogs.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/manager/AM_PresetCompatibility.h"

namespace
{
// The one dragged item of the list's clipboard types with a file path, or none.
struct DraggedPreset
{
    // Points into the drag session's own items, so it is valid only while that session lives. It
    // is null when no item matches or more than one does. A set item can still come with an empty
    // path, so callers test both.
    const AM_Clipboard::Item* item = nullptr;
    std::filesystem::path path;
};

// Works in two passes: the first collects the items that carry a path entry of a type the list
// accepts, the second reads the path from the single item left. Both queryDrop and performDrop go
// through here, so hovering and dropping agree on which item counts.
DraggedPreset draggedPreset(const AM_DragDrop::Session& drag, const ModulePresetList& list)
{
    const std::vector<std::int32_t> types = list.getClipboardTypes();
    std::vector<const AM_Clipboard::Item*> found;
    for (const AM_Clipboard::Item& item : drag.items.items())
        for (const AM_Clipboard::Entry& e : item.entries())
            if (e.kind == AM_Clipboard::kPathEntry && AM_Presets::acceptsClipboardType(types, e.formatKey))
            {
                found.push_back(&item);
                // One item may offer the same file in several accepted formats. Stopping at the
                // first match keeps it from being counted twice and then turned down as a multiple
                // drag.
                break;
            }
    DraggedPreset out;
    // Two dragged presets give the same empty result as none.
    if (found.size() != 1) return out;
    out.item = found.front();
    // An accepted entry whose path can't be read is passed over, and the next accepted one is
    // tried.
    for (const AM_Clipboard::Entry& e : out.item->entries())
        if (e.kind == AM_Clipboard::kPathEntry && AM_Presets::acceptsClipboardType(types, e.formatKey))
            if (std::optional<AM_Clipboard::WidePath> p = out.item->getPath(e.formatKey))
            {
                out.path = AM_STD::pathOfWide(*p);
                break;
            }
    return out;
}

// 0 and 3 usable; 1 another product, 2 another module, 5 unreadable, others unknown.
std::int32_t inspectPresetFile(const std::filesystem::path& path, const ModulePresetList& list)
{
    return AM_Presets::checkPresetFile(path, AM_Presets::listProductName(list), list.getModuleFolderName())
        .code;
}

// Expects a code performDrop has already found unusable; 0 or 3 would end up in the default text.
const char* dropErrorText(std::int32_t kind)
{
    switch (kind)
    {
    case 1:
        return "Presets in drag are designed for a different product.";
    case 2:
        return "Presets in drag are designed for a different module.";
    case 5:
        return "Files can't be accessed.";
    default:
        return "Files of unknown format.";
    }
}
} // namespace

// Looked up at each use instead of being kept in a field. The result is null without a view
// manager, without its interface or when there is no such list, so callers have to test it.
ModulePresetList* AM_View_InfoDisplay::presetsList()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

// Accepts null, so the result of presetsList() can be passed straight in. A true answer also tells
// the caller that the list pointer may be used.
bool AM_View_InfoDisplay::presetsLibraryUsable(ModulePresetList* list)
{
    return list && list->getDatabase(1) != nullptr;
}

// --- the menu ----------------------------------------------------------------------------

void AM_View_InfoDisplay::addMidiSection(AM_Menu::Menu& menu, std::int32_t& count)
{
    const AM_ParamInfo* mode = getParamInfo(kPortMidiLearnMode);
    const AM_ParamInfo* type = getParamInfo(kPortMidiLearnType);
    if (!mode || !type)
    {
        AM_STD::logPrintf("( inModifiers & AM_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 ].ParamInfo "
                          "!= NULL ) false");
        return;
    }
    AM_Menu::Menu* sub = menu.newSubMenu("MIDI Controllers", false);
    const auto current = static_cast<std::int32_t>(parameterValue(mode));
    for (auto v = static_cast<std::int32_t>(mode->minValue); v <= static_cast<std::int32_t>(mode->maxValue);
         ++v)
    {
        // The labels are indexed by the value itself, not by its distance from the minimum. With
        // four names and a range of 0 to 5, entries 0 to 3 appear and value 4 ends the loop; a
        // negative minimum ends it at once.
        if (v < 0 || static_cast<std::size_t>(v) >= midiLearnModeNames.size()) break;
        const std::string text(midiLearnModeNames[static_cast<std::size_t>(v)].text.data());
        AM_Menu::Action* a =
            sub->addAction(text, true, [this, mode, v] { setParameter(mode, static_cast<float>(v)); });
        a->setChecked(v == current);
    }
    sub->addSeparator();
    const auto currentType = static_cast<std::int32_t>(parameterValue(type));
    for (auto v = static_cast<std::int32_t>(type->minValue); v <= static_cast<std::int32_t>(type->maxValue);
         ++v)
    {
        const auto& names = AM_MIDIAssign::controllerTypeLabels();
        if (v < 0 || static_cast<std::size_t>(v) >= names.size()) break;
        AM_Menu::Action* a = sub->addAction(std::string(names[static_cast<std::size_t>(v)].text.data()), true,
                                            [this, type, v] { setParameter(type, static_cast<float>(v)); });
        a->setChecked(v == currentType);
    }
    // The whole submenu counts as one entry, which is enough for buildMenu to put a separator
    // before "Init".
    ++count;
}

void AM_View_InfoDisplay::addChannelSection(AM_Menu::Menu& menu, std::int32_t& count)
{
    menu.addSeparator();
    // A nonzero value greys out the layout and bypass entries below but leaves them in the menu,
    // so the current choice can still be seen.
    const bool readOnly = parameterValue(pcoreParameter("ROSO")) != 0.0f;
    const AM_ParamInfo* layout = pcoreParameter("ChLay");
    if (!layout) return;
    const auto current = static_cast<std::int32_t>(parameterValue(layout));
    const AM_ParamInfo* outCount = pcoreParameter("ChOC");
    // Without an output count parameter, two outputs are assumed. A nonzero "MonoIn" then
    // overrides either number with 1.
    std::int32_t channels = outCount ? static_cast<std::int32_t>(parameterValue(outCount)) : 2;
    if (parameterValue(pcoreParameter("MonoIn")) != 0.0f) channels = 1;
    for (std::int32_t v = 0; v < static_cast<std::int32_t>(std::size(kChannelLayouts)); ++v)
    {
        const ChannelLayout& l = kChannelLayouts[v];
        AM_Menu::Action* a =
            menu.addAction(l.text, true, [this, layout, v] { setParameter(layout, static_cast<float>(v)); });
        a->setChecked(v == current);
        // With 2 channels, a layout that needs 6 outputs is greyed, while one that needs 0 passes
        // for every channel count.
        a->setEnabled(!readOnly && l.outputs <= channels);
    }
    const AM_ParamInfo* lfeBypass = pcoreParameter("LFEBy");
    const AM_ParamInfo* centreBypass = pcoreParameter("CenBy");
    // The bypass entries come as a pair: if either parameter is missing, neither is added and
    // count stays as it was.
    if (!lfeBypass || !centreBypass) return;
    auto bypass = [&](const AM_ParamInfo* p, const char* available)
    {
        menu.addSeparator();
        // Read while the menu is built and captured by the action, so a click sets the opposite of
        // the state the check mark showed rather than of the value at click time.
        const bool on = parameterValue(p) != 0.0f;
        AM_Menu::Action* a =
            menu.addAction(p->longName, true, [this, p, on] { setParameter(p, on ? 0.0f : 1.0f); });
        a->setChecked(on);
        a->setEnabled(!readOnly && parameterValue(pcoreParameter(available)) != 0.0f);
    };
    bypass(lfeBypass, "LFE");
    bypass(centreBypass, "Cen");
    // The callers only compare count with zero, so its exact size has no further effect.
    count += 2;
}

void AM_View_InfoDisplay::addVersionSection(AM_Menu::Menu& menu, std::int32_t count)
{
    // Used below without a null test: the caller must have checked that the version port has a
    // parameter, as buildMenu does.
    const AM_ParamInfo* vers = getParamInfo(kPortVersion);
    if (count != 0) menu.addSeparator();
    // Has to run before versionModeNames and versionCurrent are used for the entries and the check
    // mark.
    readVersionValue();
    if (versionModeNames.empty()) return;
    const auto lo = static_cast<std::int32_t>(vers->minValue);
    for (std::int32_t v = lo; v <= static_cast<std::int32_t>(vers->maxValue); ++v)
    {
        // Unlike the MIDI modes, the names start at the parameter's minimum: with a minimum of 3,
        // value 5 takes name 2.
        const auto index = static_cast<std::size_t>(v - lo);
        if (index >= versionModeNames.size()) break;
        AM_Menu::Action* a = menu.addAction(std::string(versionModeNames[index].text.data()), true,
                                            [this, v]
                                            {
                                                const auto value = static_cast<float>(v);
                                                setAndSendParameterValue(kPortVersion, &value);
                                                // Caps the poll counter without ever raising it: 50
                                                // becomes 10, while 4 stays 4.
                                                versionPollTicks = std::min(versionPollTicks, 10);
                                            });
        a->setChecked(v == versionCurrent);
    }
}

// Without Ctrl the menu holds the presets and "Init"; with Ctrl the presets give way to the MIDI,
// channel and version parts around "Init". The running count tells the later parts whether
// anything stands above them and a separator is needed.
AM_Menu::Menu AM_View_InfoDisplay::buildMenu(std::uint32_t modifiers)
{
    AM_Menu::Menu menu(viewMan);
    const bool ctrl = (modifiers & kCtrl) != 0;
    const bool channel = channelInfo && ctrl;
    std::int32_t count = 0;
    AM_GuiObject* root = viewMan ? viewMan->getRootControl() : nullptr;
    // A control of this name anywhere the search from the root reaches keeps the MIDI submenu out
    // of the menu.
    if (!findGuiObjectByName(root, "MidiLearnPane"))
    {
        if (ctrl && getParamInfo(kPortMidiLearnMode) && getParamInfo(kPortMidiLearnType))
            addMidiSection(menu, count);
        else
            AM_STD::logPrintf("( inModifiers & AM_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 "
                              "].ParamInfo != NULL ) false");
    }
    ModulePresetList* list = presetsList();
    if (!ctrl && !channel && list)
    {
        const std::vector<PresetListItem*> items = list->getItemList();
        const PresetListItem* currentItem = list->findCurrentItem().first;
        for (const PresetListItem* item : items)
        {
            if (!item || !item->entry) continue;
            // The action keeps the path instead of the item pointer and looks the item up again
            // when clicked. If the list was rebuilt in the meantime, no stale item is used, and if
            // the preset is gone, the click does nothing.
            const std::u16string path = item->getFullPath();
            AM_Menu::Action* a = menu.addAction(item->entry->name, true,
                                                [list, path]
                                                {
                                                    if (PresetListItem* again = list->findItemByPath(path))
                                                        list->loadItem(*again);
                                                });
            a->setChecked(item == currentItem);
            ++count;
        }
    }
    if (count != 0)
    {
        menu.addSeparator();
        ++count;
    }
    menu.addAction("Init", true, [this] { loadInitState(); });
    if (channel) addChannelSection(menu, count);
    if (ctrl && getParamInfo(kPortVersion)) addVersionSection(menu, count);
    return menu;
}

bool AM_View_InfoDisplay::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    // Ctrl skips the link, so the menu's Ctrl parts can be reached from there too. The width test
    // matters because the rectangle starts as all zeros and its edges are inclusive: without the
    // test, a click at (0, 0) would hit a link that has no area yet.
    if (!(modifiers & kCtrl) && !linkText.empty() && linkRect.width > 0.0f && point.x >= linkRect.x &&
        point.x <= linkRect.x + linkRect.width && point.y >= linkRect.y &&
        point.y <= linkRect.y + linkRect.height)
    {
        viewMan->executeGuiAction(AM_View_ActionButton::kLinkAction, linkText.c_str(), 0);
        return true;
    }
    AM_Menu::Menu menu = buildMenu(modifiers);
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

// --- the init state ----------------------------------------------------------------------

std::string AM_View_InfoDisplay::initStateText(const std::string& userName)
{
    char text[256] = {};
    // Without a user name the whole meta block is left out, not just the author line.
    if (!userName.empty())
        std::snprintf(text, sizeof text, "\n/*@meta\nAuthor:\n'%s'\n*/\n#cm=main\nCcOp=100.00\n \n",
                      userName.c_str());
    else
        std::snprintf(text, sizeof text, "\n#cm=main\nCcOp=100.00\n \n");
    return text;
}

// The order matters: remember the list's folders, open the undo step, change the parameters and
// state, put the folders back, then commit. The return for a missing interface comes before
// addUndo, so no step is left open.
void AM_View_InfoDisplay::loadInitState()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    ModulePresetList* list = presetsList();
    PresetFolder* returnTo = nullptr;
    PresetFolder* shown = nullptr;
    if (list)
    {
        // Both folders are read before the state changes, since "PFold" is reset to "/" below.
        // With no current file folder, "Local" stands in; if that is missing too, showFolder
        // receives null.
        returnTo = list->getCurrentFileFolder();
        if (!returnTo)
            if (PresetFileFolder* local = list->domainFileFolder("Local")) returnTo = local;
        shown = list->getShownFolder();
    }
    const AM_ParamInfo* file = pcoreParameter("PFile");
    // Must come before the first parameter write, so that the step holds the sound as it was
    // before the init state. commitUndo closes it after the last change to the list.
    viewMan->addUndo(makeWholeSoundUndo(*viewMan, *vi));
    if (file)
    {
        char name[256] = {};
        std::snprintf(name, sizeof name, "initialize.%s", "kpz");
        vi->setParameterString(*file, name);
        vi->presentPresetChanged();
    }
    if (const AM_ParamInfo* folder = pcoreParameter("PFold")) vi->setParameterString(*folder, "/");
    const char* author = viewMan->getAuthor();
    const std::string user = author ? author : "";
    const std::string text = initStateText(user);
    // The length includes the terminating zero, hence the + 1.
    vi->setStateInfo(text.c_str(), static_cast<std::int32_t>(text.size() + 1), "Presets", 0);
    vi->sendInterComMessage("AudioMan", "SET_PLUGIN_INIT_STATE", user.c_str());
    if (list)
    {
        list->showFolder(returnTo, true);
        list->sendShownFolderToAudioMan();
        list->setDisplayRootFolder(shown);
        list->sendDisplayRootToAudioMan();
    }
    // The list is looked up afresh now that the state has been replaced, and its selection is
    // cleared last because the folders were shown again just before.
    if (ModulePresetList* again = presetsList()) again->clearSelection();
    viewMan->commitUndo();
    viewMan->requestParameterRefresh();
    vi->presentPresetChanged();
}

// --- drops -------------------------------------------------------------------------------

AM_DragDrop::DropQuery AM_View_InfoDisplay::queryDrop(AM_DragDrop::Session& drag)
{
    AM_DragDrop::DropQuery answer = AM_DragDrop::refusingAnswer();
    ModulePresetList* list = presetsList();
    // While an archive task runs, or when the list has no database, each drag is refused without a
    // text.
    if (!viewMan || viewMan->isArchiveOperationRunning() || !presetsLibraryUsable(list)) return answer;
    // One item that names another module refuses the whole drag, even if another item in it would
    // fit.
    for (const AM_Clipboard::Item& item : drag.items.items())
        if (item.findEntry({AM_Clipboard::kTextEntry, true, {kShortModuleType}}))
            if (item.getText(kShortModuleType).value_or(std::string()) != list->getModuleFolderName())
                return answer;
    const DraggedPreset dragged = draggedPreset(drag, *list);
    if (!dragged.item) return answer;
    // The compatibility check applies only to items that carry the module type. A plain file
    // without it passes here and is judged by its content in performDrop.
    if (dragged.item->findEntry({0, false, {kShortModuleType}}) &&
        AM_Presets::checkCompatibility(*dragged.item, *list) != 0)
    {
        answer.text = "Not Allowed (preset not compatible)";
        return answer;
    }
    if (dragged.path.empty()) return answer;
    std::uint32_t asked = kEffectLoad;
    PresetFolder* shownFolder = list->getShownFolder();
    // If the copy key is held but the shown folder is missing, unnamed or not on disk, the drop
    // falls back to a plain load instead of being refused.
    if ((drag.keyState & kDragCopyKey) && shownFolder && shownFolder->isFileSystemBacked() &&
        !shownFolder->getName().empty())
        asked = kEffectCopyAndLoad;
    // The effect is negotiated on a copy, so answer is still the refusing one if the result
    // differs from what was asked. A copy that isn't granted does not turn into a load.
    AM_DragDrop::DropQuery chosen = answer;
    if (static_cast<std::uint32_t>(AM_DragDrop::chooseDropEffect(chosen, drag, asked, false)) != asked)
    {
        drag.chosenEffect = AM_DragDrop::kEffectNone;
        return answer;
    }
    answer.effect = asked;
    if (asked == kEffectCopyAndLoad)
    {
        answer.text = AM_Menu::translate(viewMan, "Load & Copy to '{folderName}'", false);
        // argumentName must match the word in braces, here and in the load text. shownFolder can't
        // be null in this branch, because the copy effect is asked for only after that test.
        answer.argumentValue = shownFolder->getName();
        answer.argumentName = "folderName";
    }
    else
    {
        answer.text = AM_Menu::translate(viewMan, "Load Preset '{presetName}'", false);
        // Shows the file name without its folders: "/a/b/Bass.x" appears as "Bass.x".
        answer.argumentValue = dragged.path.filename().string();
        answer.argumentName = "presetName";
    }
    return answer;
}

// Finds the list and the item again instead of relying on an earlier queryDrop, then opens the
// file check that hovering leaves out. Returns true once a load has been requested, and false when
// nothing was loaded.
bool AM_View_InfoDisplay::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = presetsList();
    if (!presetsLibraryUsable(list)) return false;
    const DraggedPreset dragged = draggedPreset(drag, *list);
    if (!dragged.item || dragged.path.empty()) return false;
    const std::int32_t kind = inspectPresetFile(dragged.path, *list);
    if (kind != 0 && kind != 3)
    {
        AM_ViewMan::showMessageBoxText("Drag & Drop Error", dropErrorText(kind), MessageBoxButtons::OK,
                                       MessageBoxIcon::None);
        return false;
    }
    if (drag.chosenEffect == kEffectCopyAndLoad)
    {
        PresetFolder* folder = list->getCurrentFileFolder();
        if (!folder) return false;
        // The folder works on its own copy of the session, so nothing it changes there reaches the
        // caller's drag.
        AM_DragDrop::Session copy = drag;
        copy.chosenEffect = AM_DragDrop::kCopy;
        const std::vector<std::string> copies = folder->performDrop(copy);
        if (copies.empty()) return false;
        // Loads the copy, not the dragged original, so the current preset is the file inside the
        // folder.
        list->loadPresetPath(AM_STD::utf8ToWideLenient(copies.front()));
        return true;
    }
    list->loadPresetPath(AM_STD::wideOfPath(dragged.path));
    return true;
}

void AM_View_InfoDisplay::dropOver(AM_DragDrop::RoutedDrop& drop)
{
    drop.noteFeedback(queryDrop(drop.session));
    // Read from drop.answer after noteFeedback, not from queryDrop's result, so the effect that
    // counts is the one the routed drop holds. performDrop later uses it to choose between loading
    // and copying.
    drop.session.chosenEffect = drop.answer.effect;
}

void AM_View_InfoDisplay::dropHere(AM_DragDrop::RoutedDrop& drop)
{
    // The target list is named only after a successful drop; a refused or failed one leaves the
    // field untouched.
    if (performDrop(drop.session)) drop.targetPresetList = "Presets";
}
