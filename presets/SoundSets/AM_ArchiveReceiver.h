#pragma once

// The editor's receiver of dropped or chosen sound sets. While a drag hovers it tells the
// user what a drop would do ("install", "unpack" with Shift for an archive, "pack" with
// Shift for a folder) or why it cannot; on a drop it starts that task on a worker, posts
// its progress to the root view, and watches it from the editor timer. After an install it
// reports errors and backed-up files, hands the library back idle and rescanned, and
// refreshes the preset lists.
//
// A receiver holds at most one task. Destroying it while the task runs is safe: a pending
// question, and every later one, is answered with the task's stop choice, and the worker is
// joined before the receiver is gone, so no thread waits for an editor that left.
//
// The preset library and lists are reached through the two narrow links below, so the
// receiver can be driven without an editor; every operation runs on the editor thread.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchiveInstallTask.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveTask.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "platform/AM_DragDrop.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AM_ArchiveLinks
{

// The preset library of the "Presets" list, as an install needs it.
class Library
{
public:
    virtual ~Library() = default;
    // A scan, an install or a change is running.
    virtual bool isBusy() const = 0;
    // Before an install: the library shows the installing state.
    virtual void beginInstall() = 0;
    // After an install: idle again, its folders rescanned.
    virtual void endInstall() = 0;
    // The library's rescan of the files an install replaced or added (on the worker).
    virtual AM_FileArchive::RescanFiles rescanFiles() = 0;
    // Tells the library's listeners that presets and folder contents changed, and sends
    // them the library's notice.
    virtual void announceChanges() = 0;
};

// The preset lists of the editor.
class Lists
{
public:
    virtual ~Lists() = default;
    virtual void refreshFolders() = 0;
    // Shows the sub-folder of that name below "User"; false when there is none.
    virtual bool showUserFolder(const std::string& name) = 0;
};

} // namespace AM_ArchiveLinks

class AM_ArchiveReceiver : public AM_DragDrop::Receiver
{
public:
    struct Links
    {
        AM_ArchiveLinks::Library* library = nullptr; // not owned; none: no library work
        AM_ArchiveLinks::Lists* lists = nullptr;     // not owned
        // Another receiver's task runs (the view manager's one-task rule).
        std::function<bool()> otherTaskRunning;
        // The product's backup folder for files an install replaces.
        std::function<std::optional<std::filesystem::path>()> backupFolder;
        // Runs on the tick that ended the task, after its completion; may delete the receiver.
        std::function<void()> onTaskEnded;
        // Opens a verification report; none: the desktop's opener.
        std::function<void(const std::filesystem::path&)> openReport;
    };

    // The product's names and version are read from the view manager at every check.
    explicit AM_ArchiveReceiver(iAM_ViewMan& viewMan);
    AM_ArchiveReceiver(iAM_ViewMan& viewMan, Links links);
    ~AM_ArchiveReceiver() override;
    AM_ArchiveReceiver(const AM_ArchiveReceiver&) = delete;
    AM_ArchiveReceiver& operator=(const AM_ArchiveReceiver&) = delete;

    // True when the drag carries a sound-set item, or only folders that hold a set's config.
    static bool canReceive(const AM_DragDrop::Session& session);

    // The editor's command to install a set from a file: the user picks a sound-set archive
    // (starting in the Downloads folder); one that opens and fits the product is installed
    // through a new receiver, which is returned while its install runs. A file that does not
    // open or fit shows "Soundarchive '{archive}' not compatible" and installs nothing (null);
    // a cancelled picker is no error (null). Blocks the editor thread while the boxes are open.
    static std::unique_ptr<AM_ArchiveReceiver> checkSoundsetFile(iAM_ViewMan& viewMan, Links links);

    void examine(AM_DragDrop::Session& session) override;
    void dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session& session) override;
    bool drop(AM_DragDrop::Session& session) override;

    // Starts the install of the archives; true when the worker started.
    bool install(const std::vector<std::filesystem::path>& archives);

    // True while this receiver's task has not ended.
    bool taskRunning() const override { return watch_ && watch_->running(); }
    // A task (this receiver's or another's) runs, or the library is busy.
    bool blocked() const;

    // True when the set's main product, minimum version and sub-products admit the running
    // product (or the set is this product's NKS previews archive). Every refusal is one log
    // line naming the set by its title; nothing throws.
    bool isCompatible(const AM_FileArchive::Reader& reader) const;

    // The set's "title", else the stem of the archive's path.
    void takeDisplayName(const AM_FileArchive::Reader& reader);
    const std::string& itemName() const { return itemName_; }
    bool acceptable() const { return acceptable_; }
    bool notCompatible() const { return notCompatible_; }
    bool isFolder() const { return isFolder_; }

private:
    void watch(std::shared_ptr<AM_FileArchive::ThreadContext> context);
    std::shared_ptr<AM_DisplayInfo::SingleReporterProgress> postProgress();
    void installFinished(const AM_FileArchive::InstallThreadContext& context,
                         const std::optional<std::filesystem::path>& backups);

    iAM_ViewMan& viewMan_;
    Links links_;
    bool notCompatible_ = false;
    bool acceptable_ = false;
    bool isFolder_ = false;
    bool installing_ = false; // the library was put into the installing state
    std::string itemName_;
    std::shared_ptr<AM_FileArchive::ThreadContext> context_;
    std::unique_ptr<AM_FileArchive::TaskWatch> watch_;
};
