#pragma once

// The receiver's link to a real preset library: an install shows as the library's rescan
// state while it runs, the installed presets are read by the library's file rescan, and
// afterwards the library is idle again, rescanned, and its listeners are told.

#include "presets/SoundSets/AM_ArchiveReceiver.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

class AM_ArchiveLibraryLink : public AM_ArchiveLinks::Library
{
public:
    explicit AM_ArchiveLibraryLink(AM_Presets::Database::Impl& library) : library_(library) {}

    bool isBusy() const override;
    void beginInstall() override;
    void endInstall() override;
    AM_FileArchive::RescanFiles rescanFiles() override;
    void announceChanges() override;

private:
    AM_Presets::Database::Impl& library_;
};
