/*
 * Turns a dragged or chosen sound set into one background task: install, pack or unpack. Examining
 * a drag stores its name and verdict flags; the hover text and the drop both rely on them, so the
 * examination has to come first. Each task gets a context, a progress object posted to the root
 * view, a worker, and a watch that reports its end. Only an install touches the library: it marks
 * it as installing, and the completion, a failed start or the destructor takes that mark back.
 */
#include "presets/SoundSets/AM_ArchiveReceiver.h"

#include "AM_Files/AM_FileArchiveUnpack.h"
#include "AM_Files/AM_FileArchiveVerifyReport.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_DirectoryFinder.h"
#include "presets/SoundSets/AM_SoundSetVerify.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace fs = std::filesystem;
using AM_DragDrop::DropQuery;
using AM_DragDrop::Session;

namespace
{

// A drop starts a task whatever the effect; the effect only shapes the pointer, so the
// receiver takes the three plain ones and Control turns a move into a copy.
constexpr std::uint32_t kReceiverEffects = AM_DragDrop::kUnpack | AM_DragDrop::kMove | AM_DragDrop::kCopy;
constexpr std::uint32_t kModuleMessageFlags = 2048;

std::vector<fs::path> pathsOf(const AM_Clipboard::Items& items, std::vector<std::int32_t> keys)
{
    AM_Clipboard::KeyQuery query;
    query.kind = AM_Clipboard::kPathEntry;
    query.kindFilter = true;
    query.formatKeys = std::move(keys);
    // Promised paths are made only on drop, by the drag layer; here only real ones count.
    query.promisedValue = false;
    query.promisedFilter = true;
    std::vector<fs::path> paths;
    for (const AM_Clipboard::WidePath& path : items.collectPaths(query, nullptr))
        paths.emplace_back(path);
    return paths;
}

std::vector<fs::path> folderPaths(const Session& session)
{
    return pathsOf(session.items, {AM_FileTypeKey::kFolder});
}

std::vector<fs::path> soundSetPaths(const Session& session)
{
    return pathsOf(session.items, {AM_FileTypeKey::kSoundset});
}

bool isSetFolder(const fs::path& path)
{
    // With the error code, a missing or unreadable path counts as no set folder instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(path, ec) && AM_FileArchive::hasConfigFile(path);
}

std::string localised(iAM_ViewMan& viewMan, const std::string& key)
{
    return AM_Locale::getString(viewMan.locale(), key);
}

} // namespace

// Empty links give a receiver that still installs, but without library state changes, list
// refreshes or a backup folder to show.
AM_ArchiveReceiver::AM_ArchiveReceiver(iAM_ViewMan& viewMan) : AM_ArchiveReceiver(viewMan, Links{}) {}

AM_ArchiveReceiver::AM_ArchiveReceiver(iAM_ViewMan& viewMan, Links links)
    : viewMan_(viewMan), links_(std::move(links))
{
}

AM_ArchiveReceiver::~AM_ArchiveReceiver()
{
    // The watch answers a pending question with its stop choice and joins the worker.
    watch_.reset();
    // Let go only after the watch has joined the worker. The install's completion also captures
    // this receiver, which is why the join has to come before any member is destroyed.
    context_.reset();
    // An install that never reached its follow-up must not leave the library installing.
    if (installing_ && links_.library) links_.library->endInstall();
}

// One sound-set item is enough, whatever else the drag holds. Without one, every folder must
// qualify: two set folders give true, a set folder beside a plain one gives false. No archive is
// opened here; that is left to examine().
bool AM_ArchiveReceiver::canReceive(const Session& session)
{
    try
    {
        AM_Clipboard::KeyQuery soundSets;
        soundSets.formatKeys = {AM_FileTypeKey::kSoundset};
        if (session.items.count(soundSets) > 0) return true;
        const std::vector<fs::path> folders = folderPaths(session);
        if (folders.empty()) return false;
        for (const fs::path& folder : folders)
            if (!isSetFolder(folder)) return false;
        return true;
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: drag examination failed - {}", e.what());
        return false;
    }
}

void AM_ArchiveReceiver::examine(Session& session)
{
    // Cleared first, so that an early return or an exception cannot leave the verdict of a
    // previous drag standing.
    acceptable_ = false;
    isFolder_ = false;
    notCompatible_ = false;
    itemName_.clear();
    try
    {
        std::vector<fs::path> sets = soundSetPaths(session);
        const bool carriesSetItems = !sets.empty();
        bool onlyFolders = true;
        for (const fs::path& path : folderPaths(session))
        {
            // The folder key can also deliver paths that are not set folders. Archives among them
            // are taken as sets but rule out packing; anything else is ignored.
            if (isSetFolder(path))
                sets.push_back(path);
            else if (AM_FileArchive::getArchiveType(path) == AM_FileArchive::ArchiveType::SoundSet)
                sets.push_back(path), onlyFolders = false;
        }
        if (sets.empty()) return;
        // Shift packs folders and unpacks archives; a drag of archives is never packed.
        isFolder_ = !carriesSetItems && onlyFolders;
        // Set before the sets are read; a set that cannot be opened, or an exception, takes it
        // back.
        acceptable_ = true;
        // Every dragged set is read: the first that does not fit names the refusal.
        bool named = false;
        for (const fs::path& path : sets)
        {
            std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::openArchive(path);
            if (!reader || !reader->open(path, false, AM_FileArchive::keepEverything))
            {
                logFormatted("ERROR: reader could not open path '{}'", path.string());
                acceptable_ = false;
                return;
            }
            // The first set lends its name to the whole drag unless a later one is refused. With
            // sets A, B and C where B does not fit, the name shown is B and C is never opened.
            if (!named) takeDisplayName(*reader), named = true;
            if (!isCompatible(*reader))
            {
                takeDisplayName(*reader);
                // acceptable_ stays true here, which lets dropVerdict() name the set as not
                // compatible. A set that cannot be opened clears acceptable_ instead and gets the
                // plain refusal.
                notCompatible_ = true;
                return;
            }
        }
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: drag examination failed - {}", e.what());
        // The exception may come after acceptable_ was already set, halfway through the sets.
        acceptable_ = false;
    }
}

std::unique_ptr<AM_ArchiveReceiver> AM_ArchiveReceiver::checkSoundsetFile(iAM_ViewMan& viewMan, Links links)
{
    try
    {
        AM_FileDialogRequest request;
        request.title = "Select ostra Soundset";
        request.fileType = std::make_pair(std::string("ostra Soundset"), std::string("*.ostra-soundset"));
        // The user's own Downloads folder (the domain of the user's folders here).
        request.startFolder = SFindDirectory(DirectoryType::Downloads, DirectoryDomain::User, "", "", "",
                                             DirectoryCreateMode::MustExist);
        const std::optional<fs::path> chosen = dialogService().showFileDialog(request);
        if (!chosen) return nullptr;
        auto receiver = std::make_unique<AM_ArchiveReceiver>(viewMan, std::move(links));
        bool fits = false;
        // The reader lives only as long as this if/else chain, so it is destroyed before install()
        // hands the same path to a worker.
        if (std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::openArchive(*chosen); !reader)
            logFormatted("ERROR: no reader for path '{}'", chosen->string());
        else if (!reader->open(*chosen, false, AM_FileArchive::keepEverything))
            logFormatted("ERROR: reader could not open path '{}'", chosen->string());
        else
        {
            receiver->takeDisplayName(*reader);
            fits = receiver->isCompatible(*reader);
            if (!fits) logFormatted("ERROR: archive '{}' does not conform to plugin", chosen->string());
        }
        // A set that fits but whose install cannot start returns null without a box; install() has
        // by then logged the reason and ended the library's installing state.
        if (fits && receiver->install({*chosen})) return receiver;
        if (!fits)
        {
            std::string text = localised(viewMan, "Soundarchive '{archive}' not compatible");
            try
            {
                // The translated text is itself the format string, so a faulty placeholder in a
                // translation throws; the unformatted text is then shown. The name is the file's
                // stem: "Deep Pads.ostra-soundset" appears as 'Deep Pads'.
                text = fmt::format(fmt::runtime(text), fmt::arg("archive", chosen->stem().string()));
            }
            catch (const std::exception&)
            {
            }
            viewMan.showChoiceBox(text, localised(viewMan, "Error During Installation!"),
                                  {localised(viewMan, "OK")}, iAM_ViewMan::Icon::Error);
        }
        return nullptr;
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: the sound set could not be installed - {}", e.what());
        return nullptr;
    }
}

// Tests the same conditions as dropVerdict(), which keeps them apart to give a busy library its
// own text.
bool AM_ArchiveReceiver::blocked() const
{
    if (taskRunning()) return true;
    if (links_.otherTaskRunning && links_.otherTaskRunning()) return true;
    return links_.library && links_.library->isBusy();
}

void AM_ArchiveReceiver::dropVerdict(DropQuery& query, Session& session)
{
    // Starts as a refusal, so each early return below leaves the drop forbidden; an effect is
    // chosen only on the last line.
    query.text = "Not Allowed";
    query.effect = AM_DragDrop::kEffectNone;
    session.chosenEffect = AM_DragDrop::kEffectNone;
    // Tasks are tested before the library, because this receiver's own install also makes the
    // library busy and would otherwise be shown as a preset scan.
    if (taskRunning() || (links_.otherTaskRunning && links_.otherTaskRunning())) return;
    if (links_.library && links_.library->isBusy())
    {
        query.text = "blocked during preset scan";
        return;
    }
    if (!acceptable_) return;
    // Set before the compatibility test, since the refusal and the offers both fill %1 with it.
    query.argumentValue = itemName_;
    if (notCompatible_)
    {
        query.text = "'%1' not compatible";
        return;
    }
    query.text = "install '%1'";
    // A set folder reads "install" without Shift and "pack" with it; an archive changes from
    // "install" to "unpack". drop() makes the same choice from the same key and flag.
    if (session.keyState & AM_DragDrop::kKeyShift) query.text = isFolder_ ? "pack '%1'" : "unpack '%1'";
    AM_DragDrop::chooseDropEffect(query, session, kReceiverEffects, true);
}

bool AM_ArchiveReceiver::drop(Session& session)
{
    try
    {
        // Tested again, because a task or a scan may have started since the last hover verdict.
        if (blocked())
        {
            logFormatted("ERROR: on drop blocked");
            return false;
        }
        if (!acceptable_ || notCompatible_)
        {
            logFormatted("ERROR: on drop archive rejected");
            return false;
        }
        const bool shift = (session.keyState & AM_DragDrop::kKeyShift) != 0;
        if (!shift)
        {
            // An item may offer one path under both keys; it is installed once.
            std::vector<fs::path> paths = folderPaths(session);
            for (fs::path& path : soundSetPaths(session))
                if (std::find(paths.begin(), paths.end(), path) == paths.end())
                    paths.push_back(std::move(path));
            return !paths.empty() && install(paths);
        }
        if (isFolder_)
        {
            const std::vector<fs::path> folders = folderPaths(session);
            if (folders.empty())
            {
                logFormatted("ERROR[pack]: no folders in clipboard");
                return false;
            }
            auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
            context->mode = AM_FileArchive::OverwriteMode::Ask;
            const PlugInInfo& info = viewMan_.plugInInfo();
            context->manufacturer = info.manufacturer;
            context->mainProduct = info.mainProduct;
            context->subProduct = info.subProduct;
            // Holds a copy of the opener and not this receiver, so the report callback does not
            // depend on the receiver's lifetime.
            context->onReport = [open = links_.openReport](AM_FileArchive::VerifyThreadContext& done)
            { AM_FileArchive::writeVerifyReports(done.results, open); };
            // Posted before the worker starts, so the root view is sent the progress object ahead
            // of the task that fills it.
            auto progress = postProgress();
            context->setWorker(AM_FileArchive::startVerifyAndPack(folders, progress, context));
            watch(context);
            return true;
        }
        const std::vector<fs::path> archives = soundSetPaths(session);
        if (archives.empty())
        {
            logFormatted("ERROR[unpack]: no archive in clipboard");
            return false;
        }
        auto context = std::make_shared<AM_FileArchive::PackThreadContext>();
        // Packing and unpacking ask about existing files, while install() replaces them. Neither
        // changes the library's state, so installing_ stays false for both.
        context->mode = AM_FileArchive::OverwriteMode::Ask;
        auto progress = postProgress();
        context->setWorker(AM_FileArchive::unpack(archives, std::nullopt, progress, context));
        watch(context);
        return true;
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: on drop failed - {}", e.what());
        return false;
    }
}

bool AM_ArchiveReceiver::install(const std::vector<fs::path>& archives)
{
    try
    {
        auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
        context->mode = AM_FileArchive::OverwriteMode::Replace;
        if (links_.library) links_.library->beginInstall();
        // Set only once beginInstall() has returned: if that call throws, the handler below does
        // not end an install that never began, while a throw from any later step does end it.
        installing_ = true;
        const std::optional<fs::path> backups = links_.backupFolder ? links_.backupFolder() : std::nullopt;
        // The context outlives its completion only through the receiver, so the completion
        // holds it weakly instead of keeping itself alive.
        std::weak_ptr<AM_FileArchive::InstallThreadContext> weak = context;
        // Capturing this relies on the destructor, which stops the watch before the members go.
        // The backup folder is asked for once, before the start, and kept for the completion's
        // "Show..." choice.
        context->onFinished = [this, weak, backups]
        {
            if (const auto done = weak.lock()) installFinished(*done, backups);
        };
        auto progress = postProgress();
        context->productInfo = viewMan_.plugInInfo();
        // Without a library the rescan function is empty. The mode, completion and product info
        // are all in the context before the worker that shares it starts.
        AM_FileArchive::RescanFiles rescan = links_.library ? links_.library->rescanFiles() : nullptr;
        context->setWorker(AM_FileArchive::install(archives, progress, context,
                                                   AM_FileArchive::rescanInstalledPresets(rescan)));
        watch(context);
        return true;
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: install could not start - {}", e.what());
        // Undoes beginInstall(), as no completion will run for a task that did not start.
        if (installing_ && links_.library) links_.library->endInstall();
        installing_ = false;
        return false;
    }
}

void AM_ArchiveReceiver::watch(std::shared_ptr<AM_FileArchive::ThreadContext> context)
{
    // Copied before the next statement moves the pointer into the watch.
    context_ = context;
    watch_ = std::make_unique<AM_FileArchive::TaskWatch>(viewMan_, std::move(context),
                                                         [this]
                                                         {
                                                             context_.reset();
                                                             // The owner may delete this receiver
                                                             // from the callback.
                                                             const auto ended = links_.onTaskEnded;
                                                             // Calls the local copy, because deleting the
                                                             // receiver destroys links_ and with it the stored
                                                             // function while it would still be running. Nothing
                                                             // may use this receiver after the call.
                                                             if (ended) ended();
                                                         });
}

// The root view and the caller's worker share the returned object, so what the worker reports is
// what the view can show.
std::shared_ptr<AM_DisplayInfo::SingleReporterProgress> AM_ArchiveReceiver::postProgress()
{
    auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    viewMan_.postToRootView(0, iAM_ViewMan::kShowTaskProgress, 0, progress);
    return progress;
}

void AM_ArchiveReceiver::installFinished(const AM_FileArchive::InstallThreadContext& context,
                                         const std::optional<fs::path>& backups)
{
    // Errors are reported but do not end the completion: the library and lists are still refreshed
    // for whatever did get installed.
    if (context.errorCount > 0)
    {
        const std::string pattern =
            localised(viewMan_, "{ErrorCount} errors during install, first error: {SystemMessage}");
        std::string message;
        try
        {
            // With 3 errors and a first error of "disk full", the untranslated pattern gives "3
            // errors during install, first error: disk full". A pattern that cannot be formatted
            // is shown as it stands.
            message = fmt::format(fmt::runtime(pattern), fmt::arg("ErrorCount", context.errorCount),
                                  fmt::arg("SystemMessage", context.firstError));
        }
        catch (const std::exception&)
        {
            message = pattern;
        }
        viewMan_.showChoiceBox(message, localised(viewMan_, "Error During Installation!"),
                               {localised(viewMan_, "OK")}, iAM_ViewMan::Icon::Error);
    }
    if (context.hadConflicts)
    {
        const std::string show = localised(viewMan_, "Show...");
        const auto pressed = viewMan_.showChoiceBox(
            localised(viewMan_, "Some modified files were found and have been backed up"),
            localised(viewMan_, "Installation completed"), {localised(viewMan_, "OK"), show},
            iAM_ViewMan::Icon::None);
        // Choices count from 0, so 1 is "Show..."; OK, or a box closed without a choice, opens
        // nothing.
        if (pressed == std::optional<std::size_t>(1) && backups)
            AM_FilesystemSupport::revealInShell(*backups);
    }
    // Cleared before endInstall() so the destructor does not end the same install again. Until
    // this point, while the boxes are open, the library still shows as installing.
    installing_ = false;
    if (links_.library)
    {
        links_.library->endInstall();
        // Comes after endInstall(), so listeners that react to the change find the library idle
        // and its rescan already attempted.
        links_.library->announceChanges();
    }
    if (links_.lists) links_.lists->refreshFolders();
    for (const std::string& module : context.moduleNames)
        viewMan_.postToRootView(kModuleMessageFlags, iAM_ViewMan::kModuleInstalled, 0,
                                std::make_shared<std::string>(module));
    // Comes after refreshFolders(), since a newly installed folder can only be found once the
    // lists are rebuilt. Only the last set is shown: after installing A and then B, the list goes
    // to B. An empty last name shows nothing, and a folder that is not found is no error.
    if (links_.lists && !context.installedSoundsets.empty() && !context.installedSoundsets.back().empty())
        links_.lists->showUserFolder(context.installedSoundsets.back());
}
