/*
 * Compares an archive's entries with the disk to make a plan, then carries that plan out.
 * planInstall writes nothing to the destinations; it marks each file as new, identical or in
 * conflict. InstallPlan::execute then walks the entries in order: new files are extracted straight
 * to their destination, existing ones go through a staged copy in replaceFile. Failures of single
 * entries gather in the shared InstallThreadContext, while failures in the middle of a replacement
 * throw and end the run. writeBudgetProblem belongs between the two passes, because it adds up
 * finished plans. In Replace mode the backup folder must exist before execute starts.
 */
#include "AM_Files/AM_FileArchiveInstall.h"

#include "AM_Files/AM_FileArchiveConfig.h"
#include "AM_Files/AM_FileView.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_STD_Paths.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <boost/any.hpp>
#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

constexpr const char* kPresetsFolder = "Presets";

// "Presets/Bass/a.x" gives "Presets". The empty case is handled apart because begin() of an empty
// path equals end() and must not be dereferenced.
std::string firstComponent(const fs::path& name)
{
    return name.empty() ? std::string() : name.begin()->string();
}

void countError(InstallThreadContext& context, const std::string& text)
{
    // The count takes in every failure, but only the first text is kept, so later errors can't
    // hide the one that came first.
    ++context.errorCount;
    if (context.firstError.empty()) context.firstError = text;
}

std::uint32_t crcOfFile(const fs::path& path)
{
    const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
    // Called with a null buffer, crc32 returns its start value. An empty file never enters the
    // loop and so gets the checksum 0.
    uLong crc = crc32(0, nullptr, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(view.data());
    std::size_t left = view.size();
    // zlib takes at most 4 GiB per call.
    while (left > 0)
    {
        // zlib's length is a 32-bit uInt, so the size is cut down before the cast. A file of 2.5
        // GiB takes three calls of 1, 1 and 0.5 GiB, each carrying on from the last checksum.
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The destination of a plan entry, checked again at placement: a link could have been put
// in its way since the plan was made.
std::optional<fs::path> destinationOf(const PlanEntry& entry)
{
    // An empty relative path stands for the destination folder itself. planInstall lets this
    // through for folders only, so a file never resolves to its folder.
    if (entry.relativePath.empty()) return entry.destinationFolder;
    return joinInside(entry.destinationFolder, entry.relativePath);
}

void placeFolder(const fs::path& destination, InstallThreadContext& context)
{
    std::error_code ec;
    if (fs::exists(destination, ec)) return;
    // The parent's permissions are adjusted first so that the new folder can be created in it. A
    // parent that is missing too is left to create_directories.
    if (fs::exists(destination.parent_path(), ec)) AM_FilesystemSupport::fixPermissions(destination.parent_path());
    fs::create_directories(destination, ec);
    if (ec)
    {
        countError(context, ec.message());
        logFormatted("Error: Could not create directory at '{}', error: '{}'.", destination.string(), ec.message());
    }
}

// The name an existing file's replacement is extracted to first, so the old file is only
// touched once the new one is complete.
std::optional<fs::path> stagingOf(const PlanEntry& entry)
{
    fs::path staged = entry.relativePath;
    // The += operator extends the last component without adding a separator: "Bass/a.x" becomes
    // "Bass/a.x.install-new". The staged file therefore lies in the same folder as its target, and
    // the final step is a plain rename.
    staged += ".install-new";
    return joinInside(entry.destinationFolder, staged);
}

// Clears the way for a file that existed when planned, in a mode that replaces it.
void clearExisting(const PlanEntry& entry, const fs::path& destination,
                   const std::optional<fs::path>& backupFolder, OverwriteMode mode)
{
    if (mode == OverwriteMode::Delete)
    {
        // "Bass/a.x" is renamed to "Bass/a.x_delete" and then removed, which frees the destination
        // name as soon as the rename succeeds. These fs calls take no error_code, so a failure
        // throws to replaceFile.
        fs::path doomedName = entry.relativePath;
        doomedName += "_delete";
        const auto doomed = joinInside(entry.destinationFolder, doomedName);
        if (!doomed) throw std::runtime_error(fmt::format("ERROR: '{}' cannot be deleted inside its folder.",
                                                          destination.string()));
        fs::rename(destination, *doomed); // replaces an older "_delete" file
        fs::remove(*doomed);
        return;
    }
    // Reached in Replace mode only, where replaceFile has already made sure that backupFolder
    // holds a value. The backup path is built from the entry's name in the archive, so the backup
    // keeps the archive's folder layout, not that of the destination.
    const auto backup = joinInside(*backupFolder, entry.source);
    if (!backup)
        throw std::runtime_error(fmt::format("ERROR: backup of '{}' would leave the backup folder.",
                                             entry.source.generic_string()));
    fs::create_directories(backup->parent_path());
    if (!AM_FilesystemSupport::move(destination, *backup))
        throw std::runtime_error(
            fmt::format("ERROR: could not move '{}' to '{}'.", destination.string(), backup->string()));
}

// Extracts one entry and turns a failure into a counted error, so callers only need to test the
// result before they record the file as placed.
bool extractCounted(Reader& reader, const PlanEntry& entry, const fs::path& target,
                    InstallThreadContext& context)
{
    if (reader.extractFile(entry.source, target)) return true;
    countError(context, reader.lastError());
    return false;
}

// Replaces an existing file: the new one is extracted beside it first, so a failed entry
// leaves the old file where it was, and a preset counts as replaced only once it is.
void replaceFile(const PlanEntry& entry, const fs::path& destination,
                 const std::optional<fs::path>& backupFolder, Reader& reader, OverwriteMode mode,
                 InstallThreadContext& context)
{
    // A skipped file counts neither as an error nor as placed.
    if (mode == OverwriteMode::Skip) return;
    // Ask and Stop have to be settled before execute runs. Reaching this point with either one
    // ends the whole run, not just this entry.
    if (mode != OverwriteMode::Delete && mode != OverwriteMode::Replace)
        throw std::runtime_error("ERROR: overwrite mode invalid.");
    // Tested before anything is extracted, because clearExisting dereferences the backup folder.
    // The entry counts as failed and placement goes on with the next one.
    if (mode == OverwriteMode::Replace && !backupFolder)
    {
        const std::string text =
            fmt::format("'{}' was left as it was: there is no backup folder for it", destination.string());
        countError(context, text);
        logFormatted("Error: {}", text);
        return;
    }
    const auto staged = stagingOf(entry);
    if (!staged)
        throw std::runtime_error(
            fmt::format("ERROR: '{}' cannot be replaced inside its folder.", destination.string()));
    std::error_code ec;
    // The error code is ignored here: normally there is no such file, and one that can't be
    // removed doesn't stop the attempt to extract.
    fs::remove(*staged, ec); // left by an install that was cut off
    if (!extractCounted(reader, entry, *staged, context)) return;
    try
    {
        // The old file must be out of the way before the rename. POSIX rename silently replaces an
        // existing target, so the reverse order would lose the old file and move the new one into
        // the backup.
        clearExisting(entry, destination, backupFolder, mode);
        fs::rename(*staged, destination);
    }
    catch (...)
    {
        // Uses the error_code form so that a failed cleanup can't throw and take the place of the
        // exception being passed on.
        fs::remove(*staged, ec);
        throw;
    }
    // placedFiles holds names as they stand in the archive, for the receipt, while the preset
    // lists hold paths on disk, for the rescan.
    context.placedFiles.push_back(entry.source.generic_string());
    if (firstComponent(entry.source) == kPresetsFolder) context.replacedPresets.push_back(destination);
}

void placeFile(const PlanEntry& entry, const fs::path& destination,
               const std::optional<fs::path>& backupFolder, Reader& reader, OverwriteMode mode,
               InstallThreadContext& context)
{
    const fs::path parent = destination.parent_path();
    std::error_code ec;
    if (!fs::exists(parent, ec))
    {
        // The parent is created here because a file's folder need not have an entry of its own in
        // the plan, or that entry may have failed.
        fs::create_directories(parent, ec);
        if (ec)
        {
            const std::string text =
                fmt::format("Destination parent directory '{}' could not be created. Could not copy '{}', error: '{}'",
                            parent.string(), entry.source.generic_string(), ec.message());
            countError(context, text);
            logFormatted("Error: {}", text);
            return;
        }
    }
    AM_FilesystemSupport::fixPermissions(parent);
    // The plan's finding decides between the two ways, so a conflict that was counted for the
    // user's question is also the one handled as a replacement.
    if (entry.exists)
        replaceFile(entry, destination, backupFolder, reader, mode, context);
    else if (extractCounted(reader, entry, destination, context))
    {
        context.placedFiles.push_back(entry.source.generic_string());
        if (firstComponent(entry.source) == kPresetsFolder) context.newPresets.push_back(destination);
    }
}

} // namespace

bool isSkippedByNameFilter(const fs::path& name)
{
    // Every component is tested, so "Presets/.cache/a.x" is skipped because of its middle part.
    // "." and ".." begin with a dot as well and are skipped too.
    for (const fs::path& part : name)
        if (const std::string text = part.string(); !text.empty() && text.front() == '.') return true;
    if (firstComponent(name) == "__MACOSX") return true;
    const std::string last = name.filename().string();
    const auto dot = last.rfind('.');
    if (dot == std::string::npos) return false;
    // The text from the last dot on is compared, so "a.b.xml" counts as ".xml". Every ".json" name
    // is left out at any depth, not only config.json.
    const std::string extension = last.substr(dot);
    return extension == ".json" || extension == ".plist" || extension == ".xml";
}

// Builds the plan in the order of the archive's entries and adds to moduleNames, which the caller
// can share between several archives.
InstallPlan planInstall(const Reader& reader, const FolderMap& map, const UnchangedWindow& window,
                        std::set<std::string>& moduleNames, bool installNks)
{
    // getUserData hands back a pointer, so a missing value is turned into the same exception that
    // the cast throws for a wrong type. Callers have one failure to deal with.
    const boost::any* value = reader.getUserData(ConfigKey::kSubProduct);
    if (!value) throw boost::bad_any_cast();
    const auto& subProducts = boost::any_cast<const std::vector<std::string>&>(*value);

    InstallPlan plan;
    for (const Entry& entry : reader.entries())
    {
        if (isSkippedByNameFilter(entry.name)) continue;
        const auto target = map.map(entry.name, subProducts, installNks);
        if (!target) continue;

        if (firstComponent(entry.name) == "Modules")
        {
            // The second component is the module's name: "Modules/Foo/a.x" adds "Foo", and a bare
            // "Modules" entry adds nothing. The set merges the repeats that come from a module's
            // many files.
            auto part = entry.name.begin();
            if (++part != entry.name.end()) moduleNames.insert(part->string());
        }

        PlanEntry planned{entry.name, target->destinationFolder,    target->relativePath, entry.folder, false,
                          false,      entry.folder ? 0 : entry.size};
        const auto destination = destinationOf(planned);
        // A file without a relative path would land on the destination folder itself, so it is
        // left out together with paths that leave the folder. For a folder entry an empty path is
        // fine.
        if (!destination || (!entry.folder && target->relativePath.empty()))
        {
            logFormatted("ERROR: install leaves out '{}': its destination is not inside '{}'.",
                         entry.name.generic_string(), target->destinationFolder.string());
            continue;
        }

        std::error_code ec;
        const bool present = fs::exists(*destination, ec) && !ec;
        if (entry.folder)
        {
            // Only missing folders enter the plan. They add to the number of entries but not to
            // conflicts or toInstall.
            if (!present) plan.entries.push_back(std::move(planned));
            continue;
        }
        if (present)
        {
            planned.exists = true;
            struct stat st{};
            const bool timed = ::stat(destination->c_str(), &st) == 0;
            const std::int64_t written = timed ? static_cast<std::int64_t>(st.st_mtime) : 0;
            // Both ends of the window count: with 1000 to 1060, a file written at 1060 is taken as
            // unchanged and one written at 1061 is read and compared by checksum. An entry that
            // carries no checksum can't be shown to be equal and becomes a conflict.
            if (timed && window.from <= written && written <= window.to)
                planned.identical = true;
            else
                planned.identical = entry.crc && *entry.crc == crcOfFile(*destination);
            if (!planned.identical)
            {
                // A differing file raises both counts, a new one only toInstall. With 3 new, 2
                // differing and 5 identical files, conflicts is 2, toInstall is 5 and the plan
                // holds all 10.
                ++plan.conflicts;
                ++plan.toInstall;
            }
        }
        else
        {
            ++plan.toInstall;
        }
        plan.entries.push_back(std::move(planned));
    }
    return plan;
}

void InstallPlan::execute(const std::optional<fs::path>& backupFolder, Reader& reader, OverwriteMode mode,
                          InstallThreadContext& context, AM_DisplayInfo::Progress& progress) const
{
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const PlanEntry& entry = entries[i];
        // Identical files stay in the plan so that they still move the progress on, but nothing is
        // done for them.
        if (!entry.identical)
        {
            if (const auto destination = destinationOf(entry))
            {
                if (entry.isDirectory)
                    placeFolder(*destination, context);
                else
                    placeFile(entry, *destination, backupFolder, reader, mode, context);
            }
            else
            {
                const std::string text = fmt::format("destination of '{}' is not inside '{}'",
                                                     entry.source.generic_string(), entry.destinationFolder.string());
                countError(context, text);
                logFormatted("Error: {}", text);
            }
        }
        // The last entry lands on exactly 100: with five entries the steps are 0, 25, 50, 75 and
        // 100. A single entry is handled apart because n - 1 would be zero.
        progress.setProgress(n == 1 ? 100.0f : static_cast<float>(i) * 100.0f / static_cast<float>(n - 1));
    }
}

std::uint64_t InstallPlan::bytesToWrite() const
{
    // Conflicting files count at full size whatever the overwrite mode, since the mode may not be
    // chosen yet when this is asked.
    std::uint64_t total = 0;
    for (const PlanEntry& entry : entries)
        if (!entry.isDirectory && !entry.identical) total += entry.size;
    return total;
}

std::optional<FreeSpace> freeSpaceOf(const fs::path& folder)
{
    std::error_code ec;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, ec))
    {
        // The parent of a root is the root itself, so without this test the loop would never end
        // if the root couldn't be found. A relative path instead runs out and becomes empty.
        if (existing == existing.parent_path()) return std::nullopt;
        existing = existing.parent_path();
    }
    struct stat st
    {
    };
    struct statvfs vfs
    {
    };
    if (existing.empty() || ::stat(existing.c_str(), &st) != 0 || ::statvfs(existing.c_str(), &vfs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000 bytes. Both are widened before multiplying.
    return FreeSpace{static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize)};
}

// Checks each archive against its own ratio and adds its files to the device they land on; the
// device totals are compared only after the last archive. Each plan pointer must be set.
std::optional<std::string> writeBudgetProblem(const std::vector<BudgetedArchive>& archives,
                                              const FreeSpaceProbe& probe)
{
    struct Device
    {
        std::uint64_t available = 0;
        std::uint64_t needed = 0;
        fs::path example;
    };
    std::map<std::uint64_t, Device> devices;
    // Each destination folder is probed once, and an unknown result is remembered as well, so a
    // plan with thousands of files doesn't ask the file system for each.
    std::map<fs::path, std::optional<FreeSpace>> probed;
    for (const BudgetedArchive& archive : archives)
    {
        const std::uint64_t total = archive.plan->bytesToWrite();
        // The division tests whether the product fits in 64 bits. If it doesn't, the limit is
        // larger than any total could be, so leaving the check out changes nothing. A ratio of 0
        // means no limit.
        const bool bounded = archive.packedSize && archive.installRatio > 0 &&
                             *archive.packedSize <= UINT64_MAX / archive.installRatio;
        if (bounded && total > *archive.packedSize * archive.installRatio)
            return fmt::format(
                "sound set '{}' would write {} bytes from an archive of {} bytes, more than {} times "
                "its size",
                archive.name, total, *archive.packedSize, archive.installRatio);
        for (const PlanEntry& entry : archive.plan->entries)
        {
            if (entry.isDirectory || entry.identical) continue;
            auto found = probed.find(entry.destinationFolder);
            if (found == probed.end())
                found = probed.emplace(entry.destinationFolder, probe(entry.destinationFolder)).first;
            const std::optional<FreeSpace>& space = found->second;
            // Where the free space is unknown, the file is not held against any disk; only the
            // ratio can still refuse it.
            if (!space) continue;
            Device& device = devices[space->device];
            device.available = space->available;
            // Summed by device, not by folder: two folders on one disk that need 6 and 5 bytes are
            // refused together when 10 are free. The size of a file to be replaced is not taken
            // off, since old and new exist side by side for a while.
            device.needed += entry.size;
            if (device.example.empty()) device.example = entry.destinationFolder;
        }
    }
    for (const auto& [id, device] : devices)
        if (device.needed > device.available)
            return fmt::format("the install needs {} bytes on the disk of '{}', which has {} bytes free",
                               device.needed, device.example.string(), device.available);
    return std::nullopt;
}

std::optional<fs::path> makeBackupFolder(const fs::path& base, const std::string& kind, const std::string& name)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 give "Y2000M1". The numbers are not
    // padded, so sorting by name doesn't sort by time.
    const std::string folderName =
        fmt::format("Y{}M{}D{}h{}m{}s{}-{}-{}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec, kind, receiptFileName(name));
    try
    {
        fs::path folder = base / folderName;
        // Two backups of the same kind and name within one second would otherwise share a folder.
        if (fs::exists(folder)) folder = AM_STD::parseNumberSuffix(base, folderName, AM_STD::kNoLengthLimit, "");
        if (folder.empty()) return std::nullopt;
        fs::create_directories(folder);
        return folder;
    }
    catch (const std::exception& e)
    {
        // The fs calls above throw on failure, and here that becomes an empty result. In Replace
        // mode, replaceFile then leaves each conflicting file in place and counts an error.
        logFormatted("Error: backup folder '{}' could not be created - {}", (base / folderName).string(), e.what());
        return std::nullopt;
    }
}

} // namespace AM_FileArchive
