/*
 * Plans file, directory and browser folder jobs for a paste or a move, then carries them out on
 * disk and in the preset library. Adding a job fixes its destination and records whether something
 * is already there. A run starts with applyMode, which settles those conflicts, and only then
 * copies or moves; jobs report back through their ok flag and result path. With a library, copied
 * directories are broken into one record per file, while a move updates the rows that exist.
 * Pointers into the planned jobs are held during a copy, so none may be added then.
 */
#include "presets/lists/AM_ClipboardJobs.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_STD_Paths.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetListClipboard.h"

namespace fs = std::filesystem;

namespace
{
// True when path is container or lies below it.
bool holdsPath(const fs::path& container, const fs::path& path)
{
    // The comparison goes by path components, not by characters: below /a/b, the path /a/b/c gives
    // "c", while /a/bc gives "../bc" and is outside. Equal paths give ".", which counts as held;
    // paths with different roots give an empty result.
    const fs::path relative = path.lexically_normal().lexically_relative(container.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

// Looks at the entry itself and not at what a link points to, so a dangling link still counts as
// an occupied name.
bool pathExists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The library's answer, or none when the library fails: a copy goes on without its row.
template <class F>
auto asked(const char* what, F&& f) -> decltype(f())
{
    // The fallback is a default-constructed value: false for a yes/no question, an empty optional
    // for an ID. The callable must therefore return something, which is why calls made only for
    // their effect are wrapped to return true.
    try
    {
        return f();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR({}): {}", std::string(what), std::string(e.what()));
        return {};
    }
}

std::optional<std::int64_t> presetOf(AM_Presets::Database* library, const fs::path& file)
{
    if (!library || !library->impl) return std::nullopt;
    return asked("getPresetIDForFile",
                 [&] { return library->impl->getPresetIDForFile(AM_STD::wideOfPath(file)); });
}

// The kind keeps its default, a file. Destination and result start out equal, so makeUniqueResult
// can later look for a free name beside the intended one.
ClipboardCopyJob nestedRecord(const fs::path& source, const fs::path& result, std::optional<std::int64_t> preset)
{
    ClipboardCopyJob record;
    record.source = source;
    record.destination = record.result = result;
    record.nested = true;
    record.origin = preset;
    return record;
}
} // namespace

// --- one job ----------------------------------------------------------------------------

std::optional<std::int64_t> ClipboardCopyJob::presetID() const
{
    // A directory job holds a bool in origin and a browser folder job a pointer; both answer here
    // as having no preset.
    const auto* id = std::get_if<std::optional<std::int64_t>>(&origin);
    return id ? *id : std::nullopt;
}

PresetFolder* ClipboardCopyJob::folder() const
{
    const auto* f = std::get_if<PresetFolder*>(&origin);
    return f ? *f : nullptr;
}

// The search starts from destination rather than from the current result, so a second call does
// not pile one suffix on another.
void ClipboardCopyJob::makeUniqueResult(std::int32_t maxNameLength)
{
    const fs::path parent = destination.parent_path();
    if (kind == kBrowserFolder)
    {
        const std::string name = destination.filename().string();
        // When no free name is found, result keeps its value and ok is left alone.
        if (auto free = AM_STD::uniquePath(parent, name, [&name](std::int32_t n) { return name + " " + std::to_string(n); }))
            result = *free;
        return;
    }
    try
    {
        // A directory name is passed whole, so "Bass v1.2" is not cut at its dot. A file is split
        // into stem and extension, the number goes with the stem, and the length limit is at least
        // 1 even if the list's setting is zero or negative.
        const fs::path free =
            kind == kDirectory
                ? AM_STD::parseNumberSuffix(parent, destination.filename().string(), AM_STD::kNoLengthLimit, "")
                : AM_STD::parseNumberSuffix(parent, destination.stem().string(),
                                            static_cast<std::size_t>(std::max(1, maxNameLength)),
                                            destination.extension().string());
        if (!free.empty()) result = free;
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(makeUniqueResult): {}", std::string(e.what()));
        ok = false;
    }
}

// --- planning ---------------------------------------------------------------------------

ClipboardJobList::ClipboardJobList(ModulePresetList& owner) : list(owner), library(owner.getDatabase(1))
{
    // A database without its implementation is treated as no library at all, so the members below
    // test just the one pointer.
    if (library && !library->impl) library = nullptr;
}

void ClipboardJobList::addPathJobs(const std::vector<fs::path>& sources, const fs::path& targetDirectory)
{
    for (fs::path source : sources)
    {
        // A path such as /a/Bass/. has "." as its file name; its parent /a/Bass gives the name
        // that the destination needs.
        if (source.filename() == ".") source = source.parent_path();
        ClipboardCopyJob job;
        job.source = source;
        std::error_code ec;
        if (fs::is_directory(source, ec))
        {
            job.kind = ClipboardCopyJob::kDirectory;
            // A directory's origin must hold a bool, even without a library: copyWithLibrary and
            // afterMove read it with std::get<bool>, which throws on another alternative.
            job.origin =
                library && asked("isScannedFolder",
                                 [&] { return library->impl->isScannedFolder(AM_STD::wideOfPath(source)); });
        }
        else
            job.origin = fs::is_regular_file(source, ec) ? presetOf(library, source) : std::nullopt;
        job.destination = job.result = (targetDirectory / source.filename()).make_preferred();
        // Tested before existence, because a source pasted into its own directory exists at the
        // destination too. The comparison is by normalized text and resolves no links.
        if (job.destination.lexically_normal() == source.lexically_normal())
            job.conflict = ClipboardCopyJob::kSamePath;
        else if (pathExists(job.destination))
            job.conflict = ClipboardCopyJob::kExists;
        planned.push_back(std::move(job));
    }
}

void ClipboardJobList::addFolderJob(PresetFolder& folder, const fs::path& targetDirectory)
{
    ClipboardCopyJob job;
    job.kind = ClipboardCopyJob::kBrowserFolder;
    // The job borrows the folder, which has to outlive the run. The source stays empty, as the
    // presets' own paths are read from the folder when needed.
    job.origin = &folder;
    job.destination = job.result = (targetDirectory / PresetFolder::cleanDropName(folder.getExportName())).make_preferred();
    if (pathExists(job.destination)) job.conflict = ClipboardCopyJob::kExists;
    planned.push_back(std::move(job));
}

// --- conflicts --------------------------------------------------------------------------

bool ClipboardJobList::targetHoldsASource(const ClipboardCopyJob& job) const
{
    // The job itself is among those checked: /x/Bass/Bass pasted into /x aims at /x/Bass, which
    // holds its own source. For a browser folder the listed presets are the sources, since it has
    // no path here.
    for (const ClipboardCopyJob& other : planned)
    {
        if (PresetFolder* folder = other.folder())
        {
            for (const PresetListItem& p : folder->getPresets())
                if (holdsPath(job.result, AM_STD::pathOfWide(p.getFullPath()))) return true;
        }
        else if (holdsPath(job.result, other.source))
            return true;
    }
    return false;
}

void ClipboardJobList::replaceTarget(const ClipboardCopyJob& job)
{
    // The old preset leaves the library with its file, so its row points nowhere.
    const std::optional<std::int64_t> old = job.kind == ClipboardCopyJob::kFile ? presetOf(library, job.result) : std::nullopt;
    std::error_code ec;
    // If the move to the recycle bin reports failure, the target is deleted for good. An error of
    // that deletion is not reported, but a target that survives is seen by the existence check
    // before the copy or move, and the job takes a free name.
    if (!AM_FilesystemSupport::moveToRecycleBin(job.result)) fs::remove_all(job.result, ec);
    if (old) asked("deletePreset", [&] { return library->impl->deletePreset(*old, false); });
    // A replaced folder's presets leave the library with it, or their rows would point into
    // the trash (and a copy at the same path would take over a row it never had).
    if (library && job.kind != ClipboardCopyJob::kFile)
        asked("deletePresetsWhere",
              [&]
              {
                  library->impl->deletePresetsWhere(
                      library->impl->toStoredPath(AM_STD::wideOfPath(job.result)));
                  return true;
              });
}

void ClipboardJobList::applyMode(int mode)
{
    for (ClipboardCopyJob& job : planned)
    {
        // A copy onto itself becomes a duplicate under a new name in any mode; executeMove leaves
        // such a job where it is.
        if (job.conflict == ClipboardCopyJob::kSamePath)
            job.needsUniqueName = true;
        else if (job.conflict == ClipboardCopyJob::kExists && mode == kKeepBoth)
            job.needsUniqueName = true;
        else if (job.conflict == ClipboardCopyJob::kExists && mode == kReplace)
        {
            // Replacing a target that holds a source would delete the source before it is read.
            if (targetHoldsASource(job))
                job.needsUniqueName = true;
            else
                replaceTarget(job);
        }
    }
}

// --- copying ----------------------------------------------------------------------------

void ClipboardJobList::noteWritten(const ClipboardCopyJob& job)
{
    written = true;
    if (job.kind == ClipboardCopyJob::kFile) return;
    directoryMoved = true;
    // With several directories the last one written wins.
    lastDirectoryResult = job.result;
}

void ClipboardJobList::executeCopy(int mode)
{
    applyMode(mode);
    if (library)
        copyWithLibrary();
    else
        copyWithoutLibrary();
}

void ClipboardJobList::copyWithoutLibrary()
{
    // Used by both passes. A plain file copy refuses an existing target, so a name taken since the
    // check leads to a failed job and not to an overwritten file.
    const auto copyOne = [this](ClipboardCopyJob& job)
    {
        std::error_code ec;
        if (job.kind == ClipboardCopyJob::kBrowserFolder)
            job.ok = AM_Presets::copyFolderPresets(*job.folder(), job.result, list);
        else if (job.kind == ClipboardCopyJob::kDirectory)
            job.ok = AM_FilesystemSupport::copyDirectory(job.source, job.result);
        else
            job.ok = fs::copy_file(job.source, job.result, fs::copy_options::none, ec) && !ec;
        if (job.ok) noteWritten(job);
    };
    // Jobs that can keep their own name go first. A generated name is then chosen with those files
    // in place and cannot take a name that one of them was planned to have.
    std::vector<ClipboardCopyJob*> later;
    for (ClipboardCopyJob& job : planned)
    {
        if (job.needsUniqueName || pathExists(job.result))
            later.push_back(&job);
        else
            copyOne(job);
    }
    for (ClipboardCopyJob* job : later)
    {
        job->makeUniqueResult(list.maxNameLength);
        if (job->ok) copyOne(*job);
    }
}

void ClipboardJobList::copyWithLibrary()
{
    // Every file goes on its own, so each new preset gets its row (and the source's mark)
    // by a rescan of that one file instead of a scan of the whole copied tree.
    std::vector<ClipboardCopyJob> nested;
    std::vector<std::pair<ClipboardCopyJob*, ClipboardCopyJob*>> files; // record, owner
    // Directories come before any file, because the nested records need their parent directories
    // on disk when they are copied.
    for (ClipboardCopyJob& job : planned)
    {
        if (job.kind == ClipboardCopyJob::kFile) continue;
        // The name has to be final before the nested records are made, as their targets are built
        // from job.result.
        if (job.needsUniqueName || pathExists(job.result)) job.makeUniqueResult(list.maxNameLength);
        if (!job.ok) continue;
        std::error_code ec;
        if (job.kind == ClipboardCopyJob::kBrowserFolder)
        {
            // create_directory also returns false when the directory is already there, so the
            // second test tells that case from a real failure.
            if (!fs::create_directory(job.result, ec) && !fs::is_directory(job.result, ec))
            {
                job.ok = false;
                continue;
            }
            ClipboardFileJobs::addFolderPresets(*job.folder(), job.result, library, nested);
        }
        else
        {
            // For a directory the library does not know, the lookup of each source's preset is
            // skipped. The copied files are still entered, since copyFile gets the library below.
            const bool known = std::get<bool>(job.origin);
            if (!ClipboardFileJobs::addDirectoryTree(job, job.result, known ? library : nullptr, nested) ||
                (!fs::create_directory(job.result, ec) && !fs::is_directory(job.result, ec)))
            {
                job.ok = false;
                continue;
            }
        }
        // The job counts as written once its directory exists; a nested file that fails later does
        // not change the job's ok flag.
        noteWritten(job);
    }
    // From here on nested must not grow: files and later hold pointers to its elements, which a
    // reallocation would leave dangling. That is why the loop above collects every record first.
    for (ClipboardCopyJob& job : planned)
        if (job.kind == ClipboardCopyJob::kFile) files.emplace_back(&job, &job);
    for (ClipboardCopyJob& record : nested)
        files.emplace_back(&record, nullptr);

    std::vector<ClipboardCopyJob*> later;
    for (auto& [record, owner] : files)
    {
        if (!record->needsUniqueName && !pathExists(record->result))
        {
            if (ClipboardFileCopier::copyFile(*record, owner, library) && owner) noteWritten(*owner);
        }
        else
            later.push_back(record);
    }
    for (ClipboardCopyJob* record : later)
    {
        record->makeUniqueResult(list.maxNameLength);
        // The later list holds records only. A planned file answers for itself, a nested one for
        // nobody, so the owner can be told from the nested flag.
        ClipboardCopyJob* owner = record->nested ? nullptr : record;
        if (owner && !owner->ok) continue;
        if (ClipboardFileCopier::copyFile(*record, owner, library) && owner) noteWritten(*owner);
    }
}

bool ClipboardFileJobs::addDirectoryTree(const ClipboardCopyJob& job, const fs::path& targetDirectory,
                                         AM_Presets::Database* library, std::vector<ClipboardCopyJob>& records)
{
    // The directories are only collected during the walk and created after it. For a target inside
    // the source, such as /p/Bass copied to /p/Bass/Bass, creating them at once could make the
    // walk enter its own output.
    std::vector<fs::path> directories{targetDirectory};
    std::error_code ec;
    fs::recursive_directory_iterator it(job.source, fs::directory_options::none, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec))
    {
        if (ec) return false;
        // The place below the source is kept: with source /s/Bass and target /t/Bass, the entry
        // /s/Bass/Sub/Kick.x becomes /t/Bass/Sub/Kick.x.
        const fs::path target = targetDirectory / fs::path(it->path()).lexically_relative(job.source);
        // Kept apart from ec, so an entry whose kind cannot be read is skipped without ending the
        // walk.
        std::error_code kindError;
        if (it->is_symlink(kindError))
        {
            // A link is not followed: its own target might lie outside the copied tree.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(kindError))
            directories.push_back(target);
        else if (it->is_regular_file(kindError))
            records.push_back(nestedRecord(it->path(), target, presetOf(library, it->path())));
    }
    for (const fs::path& directory : directories)
    {
        fs::create_directories(directory, ec);
        if (ec && !fs::is_directory(directory)) return false;
    }
    return true;
}

void ClipboardFileJobs::addFolderPresets(PresetFolder& folder, const fs::path& targetDirectory,
                                         AM_Presets::Database* library, std::vector<ClipboardCopyJob>& records)
{
    for (const PresetListItem& preset : folder.getPresets())
    {
        const fs::path source = AM_STD::pathOfWide(preset.getFullPath());
        // The copy is flat: presets from different directories land side by side. When two share a
        // file name, the second finds its target taken and gets a free name in the later pass.
        records.push_back(nestedRecord(source, targetDirectory / source.filename(), presetOf(library, source)));
    }
}

bool ClipboardFileCopier::copyFile(ClipboardCopyJob& record, ClipboardCopyJob* owner, AM_Presets::Database* library)
{
    // The return value speaks for the file alone. Once it is copied, a failed rescan or mark is
    // logged by asked and the result stays true.
    std::error_code ec;
    if (!fs::copy_file(record.source, record.result, fs::copy_options::none, ec) || ec)
    {
        if (owner) owner->ok = false;
        AM_STD::logFormatted("ERROR: could not copy '{}' to '{}'.", record.source.string(), record.result.string());
        return false;
    }
    if (!library || !library->impl) return true;
    AM_Presets::Database::Impl& impl = *library->impl;
    const std::optional<std::int64_t> made = asked(
        "rescanPresetFile",
        [&]
        {
            // The new file is named in three parts: /t/Bass/Kick.x goes in as the directory
            // /t/Bass, the stem "Kick" and the extension ".x".
            return impl.rescanPresetFile(AM_STD::wideOfPath(record.result.parent_path()),
                                         record.result.stem().string(), record.result.extension().string());
        });
    // A copy keeps the source's favourite mark.
    if (const std::optional<std::int64_t> from = record.presetID(); made && from)
        if (const auto mark = asked("getPresetTagInRange", [&] { return impl.getPresetTagInRange(*from); }))
            asked("setPresetTagInRange", [&] { impl.setPresetTagInRange(*made, *mark); return true; });
    return true;
}

// --- moving -----------------------------------------------------------------------------

void ClipboardJobList::afterMove(ClipboardCopyJob& job, bool renamed)
{
    noteWritten(job);
    if (!library) return;
    AM_Presets::Database::Impl& impl = *library->impl;
    if (job.kind == ClipboardCopyJob::kDirectory)
    {
        // The rows of a known directory are moved to the new path, so its presets need no new
        // scan; an unknown one is added from its new place.
        if (std::get<bool>(job.origin))
            impl.movePresetPaths(impl.toStoredPath(AM_STD::wideOfPath(job.source)),
                                 impl.toStoredPath(AM_STD::wideOfPath(job.result)), false);
        else
            library->addPresetsInFolder(AM_STD::wideOfPath(job.result));
        return;
    }
    const std::u16string folder = AM_STD::wideOfPath(job.result.parent_path());
    if (const auto id = job.presetID())
    {
        // The row takes the directory only, as the name is set separately. The name needs a change
        // just in the second pass of executeMove, where the file got a generated one.
        impl.setPresetPath(*id, impl.toStoredPath(folder));
        if (renamed) impl.renamePreset(*id, job.result.stem().string());
    }
    else
        impl.rescanPresetFile(folder, job.result.stem().string(), job.result.extension().string());
}

void ClipboardJobList::moveJob(ClipboardCopyJob& job, bool renamed)
{
    try
    {
        job.ok = AM_FilesystemSupport::move(job.source, job.result);
        // The file is already in its new place here, so an exception from the library is logged
        // and the job keeps its ok flag.
        if (job.ok) afterMove(job, renamed);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: Can not move path '{}' to '{}' - {}.", job.source.string(), job.result.string(),
                             std::string(e.what()));
    }
}

void ClipboardJobList::executeMove(int mode)
{
    applyMode(mode);
    // A target may have appeared since the planning (an earlier job of this move made it):
    // such a job takes a free name in the second pass, as do those the prompt asked for.
    for (ClipboardCopyJob& job : planned)
    {
        // A job whose destination is its source is left out, since it would find itself there and
        // be renamed.
        if (job.conflict != ClipboardCopyJob::kSamePath && pathExists(job.result))
        {
            job.conflict = ClipboardCopyJob::kExists;
            job.needsUniqueName = true;
        }
        if (job.conflict == ClipboardCopyJob::kSamePath || job.needsUniqueName) continue;
        moveJob(job, false);
    }
    for (ClipboardCopyJob& job : planned)
    {
        if (!job.needsUniqueName || job.conflict == ClipboardCopyJob::kSamePath) continue;
        job.makeUniqueResult(list.maxNameLength);
        if (job.ok) moveJob(job, true);
    }
}

// --- outcome ----------------------------------------------------------------------------

std::vector<fs::path> ClipboardJobList::results() const
{
    std::vector<fs::path> out;
    // A move job that stayed in place is still ok, so its unchanged path is listed as well.
    for (const ClipboardCopyJob& job : planned)
        if (job.ok && !job.nested) out.push_back(job.result);
    return out;
}

std::vector<fs::path> ClipboardJobList::failedResults() const
{
    std::vector<fs::path> out;
    for (const ClipboardCopyJob& job : planned)
        if (!job.ok) out.push_back(job.result);
    return out;
}
