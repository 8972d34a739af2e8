/*
 * Runs the installation of one or more sound sets from opened archives to written receipts.
 * install starts a worker thread on installTask, which opens every archive and passes the readers
 * to installSoundsets. That plans all sets first, checks the space they need, asks at most one
 * question about conflicts, and only then places the sets one after another. The
 * InstallThreadContext carries the overwrite mode, the error count and the lists of placed files
 * and presets between these steps. The completion runs after the last set; rescanInstalledPresets
 * builds one that passes on the preset lists.
 */
#include "AM_Files/AM_FileArchiveInstallTask.h"

#include "AM_Files/AM_FileArchiveConfig.h"
#include "AM_Files/AM_FileArchiveInstall.h"
#include "AM_Files/AM_FolderMap.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_DirectoryFinder.h"

#include <boost/any.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

// Whole seconds since 1970, the same unit as the file times that planInstall compares with the
// receipt's window.
std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The result refers to the list held by the reader, so it may be used only while the reader lives
// and keeps that value.
const std::vector<std::string>& subProductsOf(const Reader& reader)
{
    const boost::any* value = reader.getUserData(ConfigKey::kSubProduct);
    if (!value) throw boost::bad_any_cast();
    return boost::any_cast<const std::vector<std::string>&>(*value);
}

// NKS content goes in when the set asks for it or the user already has the NKS folder.
bool shouldInstallNks(const Reader& reader, const FolderMap& map, const std::vector<std::string>& subProducts)
{
    // The presence of the key decides; its value is not looked at.
    if (reader.getUserData(ConfigKey::kInstallNksContent)) return true;
    for (const std::string& sub : subProducts)
        for (const FolderMap::Row& row : map.rows())
        {
            if (row.folder != "NKS Presets") continue;
            // Rows of these two kinds belong to one sub product and must match it, while rows of
            // other kinds count for every sub product.
            const bool perSub = row.kind == FolderMap::SubProduct || row.kind == FolderMap::SubProductPreview;
            if (perSub && row.subProduct != sub) continue;
            std::error_code ec;
            if (fs::exists(row.destination, ec)) return true;
            // Only the first fitting row is tested for a sub product. If its folder is missing,
            // the search moves on to the next sub product.
            break;
        }
    return false;
}

// The window of the set's last install. A receipt that does not parse or holds other types
// is read as none: otherwise one damaged file would end every later install of the set,
// and without it the set still installs correctly, comparing files by checksum.
UnchangedWindow receiptWindow(const PlugInInfo& info, const std::string& title)
{
    try
    {
        const auto receipt = readInstallReceipt(info.manufacturer, info.mainProduct, title);
        // Without a start time there is no window, and every existing file is compared by
        // checksum.
        if (!receipt || !receipt->is_object() || !receipt->contains("LastInstallDateStarted")) return {};
        UnchangedWindow window;
        window.from = receipt->at("LastInstallDateStarted").get<std::int64_t>();
        // Without a finish time the window shrinks to the single second of the start, so files
        // written later are compared by checksum. A value of the wrong type makes get throw and
        // ends in the handler below.
        window.to = receipt->contains("LastInstallDateFinished")
                        ? receipt->at("LastInstallDateFinished").get<std::int64_t>()
                        : window.from;
        return window;
    }
    catch (const std::exception& e)
    {
        logFormatted("Warning: install receipt of soundset '{}' is damaged and ignored - {}", title, e.what());
        return {};
    }
}

// One set between planning and placing. The reader is borrowed from the caller's list, which has
// to outlive this, while the plan is owned.
struct Planned
{
    Reader* reader;
    std::string name;
    InstallPlan plan;
};

} // namespace

std::thread install(std::vector<fs::path> archives, std::shared_ptr<AM_DisplayInfo::Progress> progress,
                    std::shared_ptr<InstallThreadContext> context, InstallCompletion completion)
{
    // The references are taken before the pointers are moved into startTask, since a moved-from
    // shared_ptr is null. Both pointers must be set, as they are dereferenced here.
    AM_DisplayInfo::Progress& progressRef = *progress;
    InstallThreadContext& contextRef = *context;
    // The task owns the archive list and the completion, which have to outlast this call. Progress
    // and context it holds as bare references, so it relies on the pointers handed over here to
    // keep them alive.
    return startTask(kInstallTaskName, std::move(progress), std::move(context),
                     [archives = std::move(archives), completion = std::move(completion), &progressRef, &contextRef] {
                         return installTask(archives, progressRef, contextRef, completion);
                     });
}

// Opens every archive before installing any, so one that can't be read ends the task while nothing
// has been written yet.
bool installTask(const std::vector<fs::path>& archives, AM_DisplayInfo::Progress& progress,
                 InstallThreadContext& context, const InstallCompletion& completion)
{
    std::vector<std::unique_ptr<Reader>> readers;
    for (const fs::path& path : archives)
    {
        auto reader = openArchive(path);
        if (!reader)
        {
            logFormatted("ERROR: install failed, archive path '{}' has no reader.", path.string());
            return false;
        }
        if (!reader->open(path, false, keepEverything))
        {
            logFormatted("ERROR: install failed to load archive at path '{}'.", path.string());
            return false;
        }
        readers.push_back(std::move(reader));
    }
    return installSoundsets(readers, progress, context, completion);
}

bool installSoundsets(const std::vector<std::unique_ptr<Reader>>& readers, AM_DisplayInfo::Progress& progress,
                      InstallThreadContext& context, const InstallCompletion& completion)
{
    // Exceptions from planning, from a failed replacement or from the completion all end here as a
    // logged false. Sets placed before that point stay installed and keep their receipts.
    try
    {
        progress.setText("preparing installation");
        const PlugInInfo& info = context.productInfo;
        std::vector<Planned> planned;
        // Totals over all sets. They decide about the question, its wording and the closing text,
        // while each plan keeps its own counts.
        std::int32_t conflicts = 0, entries = 0, toInstall = 0;
        for (const auto& reader : readers)
        {
            const auto& subProducts = subProductsOf(*reader);
            const FolderMap map = FolderMap::build(info.manufacturer, info.mainProduct, subProducts);
            const bool installNks = shouldInstallNks(*reader, map, subProducts);
            const std::string name = reader->title();
            InstallPlan plan =
                planInstall(*reader, map, receiptWindow(info, name), context.moduleNames, installNks);
            conflicts += plan.conflicts;
            entries += static_cast<std::int32_t>(plan.entries.size());
            toInstall += plan.toInstall;
            // Recorded while planning, before it is known whether the set will be placed; the
            // refusal below has to clear the list again.
            context.installedSoundsets.push_back(name);
            planned.push_back({reader.get(), name, std::move(plan)});
        }

        std::vector<BudgetedArchive> budgets;
        // The budgets point into planned, so that vector must not grow or be moved from while they
        // are in use.
        for (const Planned& set : planned)
            budgets.push_back(
                {set.name, set.reader->packedSize(), set.reader->limits().installRatio, &set.plan});
        // Comes before the question, so the user isn't asked about an install that would be
        // refused anyway.
        if (const auto problem = writeBudgetProblem(budgets, freeSpaceOf))
        {
            const std::string text = fmt::format("install refused before writing - {}", *problem);
            logFormatted("ERROR: {}", text);
            ++context.errorCount;
            if (context.firstError.empty()) context.firstError = text;
            context.installedSoundsets.clear(); // nothing of them is installed
            context.moduleNames.clear();
            progress.setText("could not install soundset");
            return false;
        }

        if (conflicts > 0)
        {
            context.hadConflicts = true;
            // A mode chosen beforehand needs no question. Both callbacks replace Ask with another
            // mode, which matters because execute throws if it meets an existing file while the
            // mode is still Ask.
            if (context.mode == OverwriteMode::Ask)
                context.waitForGui(
                    [&context, conflicts, entries](iAM_ViewMan& viewMan) {
                        askReplaceInstalledFiles(viewMan, context, conflicts, entries);
                    },
                    [&context] { context.mode = OverwriteMode::Stop; });
            // Nothing has been placed at this point, so stopping leaves the installed files as
            // they were. Stop has an effect only when there are conflicts.
            if (context.mode == OverwriteMode::Stop)
            {
                progress.setText("soundset installation aborted");
                return false;
            }
        }

        const auto backups = SFindDirectory(DirectoryType::Backups, DirectoryDomain::Common, info.manufacturer,
                                            info.mainProduct, "", DirectoryCreateMode::PathOnly);
        progress.setCount(static_cast<std::int32_t>(planned.size()));
        for (std::size_t i = 0; i < planned.size(); ++i)
        {
            const Planned& set = planned[i];
            InstallTimes times;
            // Taken before the first file is written. Together with the finish time it forms the
            // window in which the next install takes this set's files as unchanged.
            times.started = secondsNow();
            progress.setIndex(static_cast<std::int32_t>(i + 1));
            progress.setText(fmt::format("installing '{}'", set.name));
            // The path lookup above asks for the path only; the folder itself is created here, one
            // for each set, and only when files may have to be moved into it.
            const auto backup = backups && context.mode == OverwriteMode::Replace && conflicts > 0
                                    ? makeBackupFolder(*backups, "install", set.name)
                                    : std::nullopt;
            // The list is emptied for each set because the receipt names the files of one set. The
            // error count runs on over all sets, so the set's share is a difference: 2 before and
            // 5 after mean 3 failed entries.
            context.placedFiles.clear();
            const std::int32_t errorsBefore = context.errorCount;
            set.plan.execute(backup, *set.reader, context.mode, context, progress);
            times.finished = secondsNow();
            const std::int32_t failed = context.errorCount - errorsBefore;
            // A set none of whose entries could be placed is not installed: a receipt would
            // say it was (and its window would date the failure as an install). One it had
            // from an earlier install stays as it was.
            if (failed > 0 && context.placedFiles.empty())
            {
                // A set with some failures but at least one placed file goes on to get its
                // receipt. So does a set without failures that placed nothing, for example because
                // all its files were identical.
                logFormatted(
                    "ERROR: '{}' was not installed ({} of its entries failed); no install receipt is written",
                    set.name, failed);
                progress.setText(fmt::format("'{}' not installed", set.name));
                continue;
            }
            // Sorting makes the order in the receipt independent of the order of entries in the
            // archive.
            std::sort(context.placedFiles.begin(), context.placedFiles.end());
            // Both values are optional in the archive; a null pointer becomes 0 in the receipt.
            const auto* version = set.reader->userData<std::uint32_t>(ConfigKey::kMinProductVersion);
            const auto* revision = set.reader->userData<std::int32_t>(ConfigKey::kRevision);
            writeInstallReceipt(info.manufacturer, info.mainProduct, info.subProduct, version ? *version : 0,
                                set.name, revision ? *revision : 0, times, &context.placedFiles);
            progress.setText(fmt::format("'{}' installed", set.name));
        }
        progress.setCount(0);
        progress.setIndex(0);
        // Runs before the closing text is set, because a completion may show a text of its own, as
        // the rescan does.
        if (completion) completion(context, progress);

        // Judged by the plan, not by what was placed. With toInstall at 0, entries above 0 mean
        // the files found were identical or only folders were missing; with no entries at all
        // there was nothing to install.
        if (toInstall > 0)
            progress.setText("soundsets installed");
        else if (entries > 0 || conflicts > 0)
            progress.setText("soundset already installed");
        else
            progress.setText("could not install soundset");
        // True says the run reached its end. Single entries may still have failed, which shows in
        // the context's errorCount.
        return true;
    }
    catch (const std::exception& e)
    {
        logFormatted("{}", e.what());
        return false;
    }
}

// Asks once for all sets and stores the answer as the context's mode, which the install goes on
// with after waitForGui.
void askReplaceInstalledFiles(iAM_ViewMan& viewMan, InstallThreadContext& context, std::int32_t conflicts,
                              std::int32_t entries)
{
    // Copies: for a key without a text getString hands back the caller's own (temporary) key.
    const std::string caption =
        AM_Locale::getString(viewMan.locale(), "Items already exist in the location. Do you want to replace them?");
    const std::string text =
        AM_Locale::getString(viewMan.locale(), "Replaced files will lose all user defined edits and tags.");
    // The order matters: the answer comes back as an index, and the tests below take 0 as Replace
    // and 1 as Skip.
    const std::vector<std::string> buttons = {AM_Locale::getString(viewMan.locale(), "Replace"),
                                              AM_Locale::getString(viewMan.locale(), "Skip"),
                                              AM_Locale::getString(viewMan.locale(), "Stop")};
    // An empty result matches neither index and falls to the last branch, so a box left without a
    // choice stops the install and doesn't overwrite anything.
    const auto pressed = viewMan.showChoiceBox(text, caption, buttons, iAM_ViewMan::Icon::None);
    if (pressed == std::optional<std::size_t>(0))
    {
        logFormatted("installing soundset overwriting {} of {} files.", conflicts, entries);
        context.mode = OverwriteMode::Replace;
    }
    else if (pressed == std::optional<std::size_t>(1))
    {
        logFormatted("installing soundset skipping {} of {} files, that already exist.", conflicts, entries);
        context.mode = OverwriteMode::Skip;
    }
    else
    {
        logFormatted("installing soundset aborted by user. {} of {} files already exist.", conflicts, entries);
        context.mode = OverwriteMode::Stop;
    }
}

// Wraps the given function in a completion that owns it, so it can be called later, at the end of
// the install task.
InstallCompletion rescanInstalledPresets(RescanFiles rescan)
{
    return [rescan = std::move(rescan)](InstallThreadContext& context, AM_DisplayInfo::Progress& progress) {
        // With no function or no placed presets it returns before touching the progress text.
        if (!rescan || (context.replacedPresets.empty() && context.newPresets.empty())) return;
        progress.setText("scanning");
        std::vector<std::u16string> changed, added;
        for (const fs::path& p : context.replacedPresets)
            changed.push_back(AM_STD::utf8ToWide(p.string()));
        for (const fs::path& p : context.newPresets)
            added.push_back(AM_STD::utf8ToWide(p.string()));
        rescan(changed, added, [&progress](std::int32_t total, std::int32_t done) {
            // 3 of 12 shows as 25. A total of 0 counts as finished, which also avoids dividing by
            // zero.
            progress.setProgress(total == 0 ? 100.0f
                                            : static_cast<float>(done) * 100.0f / static_cast<float>(total));
        });
    };
}

} // namespace AM_FileArchive
