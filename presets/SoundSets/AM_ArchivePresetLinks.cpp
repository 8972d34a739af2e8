#include "presets/SoundSets/AM_ArchivePresetLinks.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/lists/AM_ModulePresetList.h"

#include <exception>

void AM_ArchivePresetLists::refreshFolders()
{
    try
    {
        list_.refreshFolders();
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: preset folders not refreshed after install - {}", e.what());
    }
}

bool AM_ArchivePresetLists::showUserFolder(const std::string& name)
{
    PresetFileFolder* user = list_.domainFileFolder("User");
    if (!user) return false;
    // The install keeps the set's layout below its product folder, so the set's own folder
    // may lie deeper than the domain's first level; the nearest one of that name wins.
    PresetFolder* folder = user->findFolderByName(name, true);
    if (!folder) return false;
    list_.showFolder(folder, true);
    return true;
}

AM_ArchivePresetLinks::AM_ArchivePresetLinks(ModulePresetList& list) : lists_(list)
{
    database_ = list.getLibrary();
    if (database_ && database_->impl) library_ = std::make_unique<AM_ArchiveLibraryLink>(*database_->impl);
}

AM_ArchiveReceiver::Links AM_ArchivePresetLinks::links()
{
    AM_ArchiveReceiver::Links links;
    links.library = library_.get();
    links.lists = &lists_;
    return links;
}
