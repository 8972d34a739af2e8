#include <filesystem>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"

// The view manager's share of what lives above it: the "Presets" list and its library
// (through the interface's list access, which the editor's builder fills), the sound-set
// receiver's task, the preset file reader for drags, the open dialog's delegate and the
// pane that blocks the editor under a modal message.

namespace
{
constexpr const char* kPresetsList = "Presets";
constexpr const char* kBlockerName = "ModalMessageBlockerPane";
} // namespace

PresetFolder* AM_ViewMan::getPresetsFolder()
{
    ModulePresetList* list = viewInterface ? viewInterface->findModulePresetList(kPresetsList) : nullptr;
    if (!list) return nullptr;
    const auto& rootFolder = viewInterface->getPresetListAccess().rootFolder;
    return rootFolder ? rootFolder(*list) : nullptr;
}

bool AM_ViewMan::isPresetsFolderEditable()
{
    ModulePresetList* list = viewInterface ? viewInterface->findModulePresetList(kPresetsList) : nullptr;
    if (!list) return true;
    const auto& libraryReady = viewInterface->getPresetListAccess().libraryReady;
    return !(libraryReady && libraryReady(*list));
}

bool AM_ViewMan::isArchiveOperationRunning() const
{
    return input.globalDropReceiver && input.globalDropReceiver->taskRunning();
}

bool AM_ViewMan::dropsBlocked()
{
    return isArchiveOperationRunning() || (getPresetsFolder() && isPresetsFolderEditable());
}

std::int32_t AM_ViewMan::makePresetDragItems(const std::vector<std::u16string>& paths,
                                             AM_Clipboard::Items& items)
{
    if (!presetFileTyper) return 0;
    std::int32_t count = 0;
    for (const std::u16string& path : paths)
    {
        const PresetFileType found = presetFileTyper(AM_STD::pathOfWide(path));
        if (found.type == 0) continue;
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, found.type, false, path});
        // The window's drag fills the holder in when the drag starts.
        item.setUserData("DropSource", boost::any());
        if (!found.first.empty()) item.setString(found.first, kFirstTypeTextKey);
        if (!found.second.empty()) item.setString(found.second, kSecondTypeTextKey);
        items.add(item);
        ++count;
    }
    return count;
}

void AM_ViewMan::setDialogDelegate(std::shared_ptr<AM_Dialog::Delegate> delegate)
{
    dialogDelegate = std::move(delegate);
}

void AM_ViewMan::releaseDialogDelegate()
{
    dialogDelegate.reset();
}

AM_ViewControl* AM_ViewMan::getModalBlockerPane()
{
    if (!rootControl) return nullptr;
    if (auto* found = dynamic_cast<AM_ViewControl*>(rootControl->findByName(kBlockerName))) return found;
    AM_ViewControl* first = rootControl->firstChildControl();
    if (!first) return nullptr;
    const AM_Rect bounds = first->getBounds();
    AM_ViewControl* pane = createControl("Pane", &bounds);
    if (!pane) return nullptr;
    // Made by code, never by the skin: edit mode cannot select it and the skin writer
    // leaves it out.
    pane->setEditFlags(false, true, false);
    pane->setEditMode(false);
    pane->setProperty("hideOnInit", 0, "YES");
    pane->setColour(findColour("trans black"), 0);
    pane->setDrawLevel(40);
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    pane->setName(kBlockerName);
    rootControl->addChildControl(pane, 0xFFFFFFFFu, true);
    rootControl->invalidate();
    return pane;
}
