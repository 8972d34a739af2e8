#pragma once

// The receiver's links to the editor's "Presets" list and the library behind it: after an
// install the list's folder lists are rebuilt and the set's folder below "User" is shown,
// and the library is put into and out of the installing state. The view manager makes one
// of these for its receivers from the list it holds.

#include "presets/SoundSets/AM_ArchiveLibraryLink.h"
#include "presets/SoundSets/AM_ArchiveReceiver.h"

#include <memory>
#include <string>

class ModulePresetList;

class AM_ArchivePresetLists : public AM_ArchiveLinks::Lists
{
public:
    explicit AM_ArchivePresetLists(ModulePresetList& list) : list_(list) {}

    void refreshFolders() override;
    // Shows the nearest file-system folder of that name below the list's "User" domain.
    bool showUserFolder(const std::string& name) override;

private:
    ModulePresetList& list_;
};

class AM_ArchivePresetLinks
{
public:
    // The library link exists only when the list has a library; without one the receiver
    // leaves the library out and still refreshes the list.
    explicit AM_ArchivePresetLinks(ModulePresetList& list);

    // The links every receiver of the editor gets; valid while this object lives.
    AM_ArchiveReceiver::Links links();

private:
    AM_ArchivePresetLists lists_;
    // Kept alive with the link: the list may take up another library meanwhile.
    std::shared_ptr<AM_Presets::Database> database_;
    std::unique_ptr<AM_ArchiveLibraryLink> library_;
};
