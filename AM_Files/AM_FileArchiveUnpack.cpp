#include "AM_Files/AM_FileArchiveUnpack.h"

#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

constexpr const char* kTaskPrefix = "ERROR";
constexpr const char* kSyncedPrefix = "ERROR[AM_FileArchive::unpackSynced]";

std::string stemText(const fs::path& path)
{
    return path.stem().string();
}

bool isHiddenEntry(const fs::path& name)
{
    bool first = true;
    for (const fs::path& part : name)
    {
        const std::string text = part.string();
        if (first && text == "__MACOSX") return true;
        if (!text.empty() && text[0] == '.') return true;
        first = false;
    }
    return false;
}

// Many zip writers store no folder members at all, or list a folder after the files in it,
// so a folder is made with whatever parents it lacks, and one that an earlier entry made
// already is no failure.
bool makeFolder(const char* prefix, const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    if (fs::is_directory(target)) return true;
    logFormatted("{}: could not create directory {}:{} - {}.", prefix, source.string(), target.string(),
                 ec ? ec.message() : std::string("a file is in the way"));
    return false;
}

struct ExtractRun
{
    const char* prefix;
    bool stopAtFirstFailure;
    bool skipHidden;
    AM_DisplayInfo::Progress* progress;
};

// Every entry of the listing lands at the checked join of the destination and its name,
// parents made as needed; folders are told by the listing, so an empty file stays a file.
bool extractEntries(Reader& reader, const fs::path& source, const fs::path& destination,
                    const ExtractRun& run)
{
    bool ok = true;
    const std::vector<Entry>& entries = reader.entries();
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k)
    {
        const Entry& entry = entries[k];
        if (run.skipHidden && isHiddenEntry(entry.name)) continue;
        bool done = false;
        const auto target = joinInside(destination, entry.name);
        if (!target)
        {
            logFormatted("{}: entry {}:{} left out - it would not land inside {}.", run.prefix,
                         source.string(), entry.name.string(), destination.string());
        }
        else if (entry.folder)
        {
            done = makeFolder(run.prefix, source, *target);
        }
        else
        {
            std::error_code ec;
            fs::create_directories(target->parent_path(), ec); // a missing parent shows in extractFile
            done = reader.extractFile(entry.name, *target);
            if (!done)
                logFormatted("{}: could not copy file {}:{} to {}.", run.prefix, source.string(),
                             entry.name.string(), target->string());
        }
        if (!done)
        {
            ok = false;
            if (run.stopAtFirstFailure) return false;
        }
        if (run.progress) run.progress->setProgress(static_cast<float>(k) / static_cast<float>(n) * 100.0f);
    }
    return ok;
}

// A reader of the source, opened; none after the log line.
std::unique_ptr<Reader> openSource(const fs::path& source, const char* prefix)
{
    auto reader = openArchive(source);
    if (!reader)
    {
        logFormatted("{}: unpack failed, source path '{}' has no reader.", prefix, source.string());
        return nullptr;
    }
    bool opened = false;
    try
    {
        opened = reader->open(source, false, keepEverything);
    }
    catch (const std::exception& e)
    {
        logFormatted("{}: reading {} - {}", prefix, source.string(), e.what());
    }
    if (!opened)
    {
        logFormatted("{}: unpack failed, source path '{}' could not be loaded.", prefix, source.string());
        return nullptr;
    }
    return reader;
}

bool pathExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

fs::path unpackFolderName(const fs::path& archive)
{
    fs::path name = archive;
    name.replace_extension();
    name.replace_extension();
    return name;
}

std::thread unpack(std::vector<fs::path> archives, std::optional<fs::path> destination,
                   std::shared_ptr<AM_DisplayInfo::Progress> progress,
                   std::shared_ptr<PackThreadContext> context)
{
    AM_DisplayInfo::Progress& progressRef = *progress;
    PackThreadContext& contextRef = *context;
    return startTask(kUnpackTaskName, std::move(progress), std::move(context),
                     [archives = std::move(archives), destination = std::move(destination), &progressRef,
                      &contextRef] { return unpackTask(archives, destination, progressRef, contextRef); });
}

bool unpackTask(const std::vector<fs::path>& archives, const std::optional<fs::path>& destination,
                AM_DisplayInfo::Progress& progress, PackThreadContext& context)
{
    if (destination && !ensureDestinationFolder(*destination)) return false;
    UnpackList pairs;
    for (const fs::path& archive : archives)
    {
        const fs::path name = unpackFolderName(archive);
        pairs.emplace_back(archive, destination ? *destination / name.filename() : name);
    }
    return unpackArchives(pairs, progress, context);
}

bool ensureDestinationFolder(const fs::path& path)
{
    if (!AM_FilesystemSupport::ensureDirectory(path))
    {
        logFormatted("Error: exception for desintation dir {} - {}", path.string(),
                     "it cannot be made a folder");
        return false;
    }
    return true;
}

bool unpackArchives(const UnpackList& pairs, AM_DisplayInfo::Progress& progress, PackThreadContext& context)
{
    bool result = true;
    progress.setCount(static_cast<std::int32_t>(pairs.size()));
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const fs::path& source = pairs[i].first;
        const fs::path& destination = pairs[i].second;
        progress.setIndex(static_cast<std::int32_t>(i + 1));
        progress.setText(fmt::format("preparing unpacking '{}'", stemText(source)));
        if (pathExists(destination))
        {
            if (context.mode == OverwriteMode::Ask)
                context.waitForGui([&context, destination](iAM_ViewMan& viewMan)
                                   { askReplaceUnpackFolder(viewMan, context, destination); },
                                   [&context] { context.mode = OverwriteMode::Skip; });
            if (context.mode == OverwriteMode::Skip || context.mode == OverwriteMode::Ask)
            {
                logFormatted("ERROR: pack failed, destination archive '{}' already exists.",
                             destination.string());
                progress.setText(fmt::format("unpacking '{}' aborted", stemText(destination)));
                result = false;
                continue;
            }
            // The old folder stays restorable; should this fail, the entries below fail one
            // by one on the files in the way.
            AM_FilesystemSupport::moveToRecycleBin(destination);
        }
        const auto reader = openSource(source, kTaskPrefix);
        if (!reader)
        {
            result = false;
            continue;
        }
        if (!AM_FilesystemSupport::ensureDirectory(destination))
        {
            logFormatted("ERROR: unpack failed, can't create destination directories for path {}.",
                         destination.string());
            result = false;
            continue;
        }
        progress.setText(fmt::format("unpacking '{}'", stemText(source)));
        logFormatted("unpacking '{}' into '{}'.", source.string(), destination.string());
        if (!extractEntries(*reader, source, destination, {kTaskPrefix, false, false, &progress}))
            result = false;
        progress.setText(fmt::format("soundset '{}' unpacked", stemText(source)));
    }
    return result;
}

void askReplaceUnpackFolder(iAM_ViewMan& viewMan, PackThreadContext& context, const fs::path& destination)
{
    // Copies: for a key without a text getString hands back the caller's own (temporary) key.
    const std::string pattern = AM_Locale::getString(viewMan.locale(), "Folder '{filename}' already exists.");
    std::string message;
    try
    {
        message = fmt::format(fmt::runtime(pattern), fmt::arg("filename", destination.string()));
    }
    catch (const std::exception&)
    {
        message = pattern; // a translation with stray braces is shown as it is
    }
    const std::string caption = AM_Locale::getString(viewMan.locale(), "Error");
    const auto pressed =
        viewMan.showChoiceBox(message, caption, {"Replace", "Skip"}, iAM_ViewMan::Icon::None);
    context.mode = pressed == std::optional<std::size_t>(0) ? OverwriteMode::Replace : OverwriteMode::Skip;
}

bool unpackSynced(const fs::path& source, const fs::path& destination)
{
    if (pathExists(destination))
    {
        logFormatted("{}: pack failed, destination '{}' already exists.", kSyncedPrefix,
                     destination.string());
        return false;
    }
    const auto reader = openSource(source, kSyncedPrefix);
    if (!reader) return false;
    if (!AM_FilesystemSupport::ensureDirectory(destination))
    {
        logFormatted("{}: unpack failed, can't create destination directories for path {}.", kSyncedPrefix,
                     destination.string());
        return false;
    }
    logFormatted("unpacking synced '{}' into '{}'.", source.string(), destination.string());
    return extractEntries(*reader, source, destination, {kSyncedPrefix, true, true, nullptr});
}

} // namespace AM_FileArchive
