#pragma once

// The editor's one current archive receiver. A drag that enters the editor gets a new
// receiver unless the current one's task runs; the install command ("install a sound set
// from a file") does the same after its checks. While a task runs, or the preset library
// is busy, both are refused, so a running task's receiver is never replaced. A receiver
// whose task ended is deleted on that tick; the slot's end deletes the current one safely
// even mid-task (see AM_ArchiveReceiver).

#include "presets/SoundSets/AM_ArchiveReceiver.h"

#include <filesystem>
#include <memory>

class AM_ArchiveReceiverSlot
{
public:
    // links: the library, lists, backup folder and report opener every receiver gets; the
    // slot fills in the task rule and the end of a task.
    AM_ArchiveReceiverSlot(iAM_ViewMan& viewMan, AM_ArchiveReceiver::Links links);
    ~AM_ArchiveReceiverSlot();
    AM_ArchiveReceiverSlot(const AM_ArchiveReceiverSlot&) = delete;
    AM_ArchiveReceiverSlot& operator=(const AM_ArchiveReceiverSlot&) = delete;

    AM_ArchiveReceiver* current() const { return current_.get(); }
    bool taskRunning() const { return current_ && current_->taskRunning(); }

    // The receiver for a drag that entered, having examined it; null when the drag is not
    // taken or a task runs.
    AM_ArchiveReceiver* dragEntered(AM_DragDrop::Session& session);

    // The install command: asks for a sound-set file, checks that it opens and fits the
    // product, and installs it through a new current receiver. A refusal is one error box.
    void checkSoundsetFile();
    // The checks and the install for a chosen file; true when the install started.
    bool installChosenFile(const std::filesystem::path& path);

private:
    std::unique_ptr<AM_ArchiveReceiver> make();
    bool refusedWhileBusy() const;

    iAM_ViewMan& viewMan_;
    AM_ArchiveReceiver::Links links_;
    std::unique_ptr<AM_ArchiveReceiver> current_;
};
