/*
 * Owns the one archive receiver of the editor and decides when it may be replaced. A drag or a
 * chosen file leads to a new receiver built from the same stored links, and the end of its task
 * deletes it through a callback set in the constructor. A chosen file is opened and tested with a
 * local receiver first, which becomes the current one only if the archive fits.
 */
#include "presets/SoundSets/AM_ArchiveReceiverSlot.h"

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_DirectoryFinder.h"

#include <fmt/format.h>

#include <exception>

namespace fs = std::filesystem;

AM_ArchiveReceiverSlot::AM_ArchiveReceiverSlot(iAM_ViewMan& viewMan, AM_ArchiveReceiver::Links links)
    : viewMan_(viewMan), links_(std::move(links))
{
    // Only one archive task runs per editor; the current receiver's own is checked by it.
    links_.otherTaskRunning = [] { return false; };
    // The callback holds this, which stays valid because the slot cannot be copied. Once it has
    // run, pointers obtained from current() or dragEntered() are dangling.
    links_.onTaskEnded = [this] { current_.reset(); };
}

AM_ArchiveReceiverSlot::~AM_ArchiveReceiverSlot()
{
    current_.reset();
}

std::unique_ptr<AM_ArchiveReceiver> AM_ArchiveReceiverSlot::make()
{
    return std::make_unique<AM_ArchiveReceiver>(viewMan_, links_);
}

bool AM_ArchiveReceiverSlot::refusedWhileBusy() const
{
    // Without a library only a running task counts as busy.
    return taskRunning() || (links_.library && links_.library->isBusy());
}

AM_ArchiveReceiver* AM_ArchiveReceiverSlot::dragEntered(AM_DragDrop::Session& session)
{
    // The running task's receiver stays; it answers the hover with "Not Allowed".
    if (taskRunning()) return current_.get();
    // A drag that is not taken leaves the previous receiver in place; one that is taken destroys
    // it at the assignment below.
    if (!AM_ArchiveReceiver::canReceive(session)) return nullptr;
    current_ = make();
    current_->examine(session);
    return current_.get();
}

void AM_ArchiveReceiverSlot::checkSoundsetFile()
{
    try
    {
        if (refusedWhileBusy())
        {
            logFormatted("ERROR: soundset install blocked - an archive task or a preset scan is running");
            return;
        }
        const auto downloads = SFindDirectory(DirectoryType::Downloads, DirectoryDomain::Common, "", "", "",
                                              DirectoryCreateMode::MustExist);
        const auto chosen = showFileOpenDialog("Select ostra Soundset",
                                               AM_FileFilter{"ostra Soundset", {AM_FileArchive::kSoundSetExtension}},
                                               downloads);
        // A cancelled dialog ends the command without a message.
        if (!chosen) return;
        installChosenFile(*chosen);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: soundset install failed - {}", e.what());
    }
}

bool AM_ArchiveReceiverSlot::installChosenFile(const fs::path& path)
{
    // The dialog can stay open for long: a task or a scan may have begun meanwhile.
    if (refusedWhileBusy())
    {
        logFormatted("ERROR: soundset install blocked - an archive task or a preset scan is running");
        return false;
    }
    // Kept local until the checks pass, so a refused file leaves current_ untouched.
    std::unique_ptr<AM_ArchiveReceiver> receiver = make();
    bool fits = false;
    // The reader lives only for this if chain, so it is gone before install() starts on the same
    // path.
    if (auto reader = AM_FileArchive::openArchive(path); !reader)
        logFormatted("ERROR: no reader for path '{}'", path.string());
    else if (!reader->open(path, false, AM_FileArchive::keepEverything))
        logFormatted("ERROR: reader could not open path '{}'", path.string());
    else
    {
        receiver->takeDisplayName(*reader);
        fits = receiver->isCompatible(*reader);
        if (!fits) logFormatted("ERROR: archive '{}' does not conform to plugin", path.string());
    }
    if (!fits)
    {
        const std::string pattern = AM_Locale::getString(viewMan_.locale(), "Soundarchive '{archive}' not compatible");
        std::string message;
        try
        {
            // The pattern is a translated text, so its placeholders are known only at run time. If
            // formatting throws, the box shows the raw pattern.
            message = fmt::format(fmt::runtime(pattern), fmt::arg("archive", path.stem().string()));
        }
        catch (const std::exception&)
        {
            message = pattern;
        }
        viewMan_.showChoiceBox(message, AM_Locale::getString(viewMan_.locale(), "Error During Installation!"),
                               {AM_Locale::getString(viewMan_.locale(), "OK")}, iAM_ViewMan::Icon::Error);
        return false;
    }
    // taskRunning() looks at current_, so the receiver must be stored before its task starts.
    current_ = std::move(receiver);
    return current_->install({path});
}
