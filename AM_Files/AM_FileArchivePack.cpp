/*
 * Turns source folders or archives into new archives, one source and destination pair after
 * another, on the calling thread, which it renames. Each pair gets its own writer and reader; the
 * entries flow from the reader as views into the writer, which takes their bytes at a commit or at
 * its close. The pairs share the context's overwrite mode, so an answer given for one decides the
 * later ones. A failing pair is logged and turns the overall result false without stopping the
 * rest.
 */
#include "AM_Files/AM_FileArchivePack.h"

#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_ThreadName.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

// The name and the parent of a path are both taken after this: for "/sets/Drums/" filename() is
// empty and parent_path() is "/sets/Drums". One separator is removed, and a lone "/" stays as it
// is.
fs::path withoutTrailingSeparator(const fs::path& path)
{
    std::string text = path.string();
    if (text.size() > 1 && text.back() == fs::path::preferred_separator) text.pop_back();
    return fs::path(text);
}

// Tests each element, not just the last, so "Samples/.git/config" is left out through its middle
// part while "kick.v2.wav" stays in.
bool isDotEntry(const fs::path& name)
{
    for (const fs::path& part : name)
    {
        const std::string text = part.string();
        if (!text.empty() && text[0] == '.') return true;
    }
    return false;
}

// Looks at the link itself rather than its target, so a dangling symlink under the archive's name
// counts as existing too.
bool pathExists(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Copies every entry into the created writer; the first failing entry raises its text.
// The pending views belong to the caller: the writer reads them when it is closed, also
// after a failure, so they must outlive that close.
void copyEntries(Reader& reader, Writer& writer, const fs::path& archive, AM_DisplayInfo::Progress& progress,
                 std::vector<AM_FileView::Buffer>& pending)
{
    const std::vector<Entry>& entries = reader.entries();
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k)
    {
        const Entry& entry = entries[k];
        if (isDotEntry(entry.name)) continue;
        const std::string name = slashName(entry.name);
        if (entry.folder)
        {
            if (!writer.addDirectory(entry.name))
            {
                logFormatted("Error: could not add dir '{}' to archive '{}'.", name, archive.string());
                throw std::runtime_error(fmt::format("could not add dir '{}' to archive '{}'.", name, archive.string()));
            }
        }
        else
        {
            auto view = reader.loadFile(entry.name);
            // An empty view is an error only when the listing gave the entry a size; a file of
            // zero bytes is packed like the others.
            if (!view || (view->size() == 0 && entry.size != 0))
            {
                logFormatted("Error: could not get file '{}' in archive '{}'.", name, archive.string());
                throw std::runtime_error(fmt::format("could not get file '{}' in archive '{}'.", name, archive.string()));
            }
            pending.push_back(std::move(*view));
            if (!writer.addView(entry.name, pending.back(), false))
            {
                logFormatted("Error: could not write file '{}' to archive '{}'.", name, archive.string());
                throw std::runtime_error(fmt::format("could not write file '{}' to archive '{}'.", name, archive.string()));
            }
            // The views may be dropped only after the commit has read them. Folders do not count:
            // with 250 files, commits come after the 100th and the 200th, and the last 50 are
            // written by the close below.
            if (pending.size() >= kPackCommitEvery)
            {
                if (!writer.commit())
                    throw std::runtime_error(fmt::format("could not write archive '{}'", archive.string()));
                pending.clear();
            }
        }
        // Counts from zero, so four entries report 0, 25, 50 and 75. An entry skipped for its dot
        // reports nothing.
        progress.setProgress(float(k) / float(n) * 100.0f);
    }
    // The remaining views are written here, so a full disk may show only now; throwing sends the
    // caller through the same cleanup as a failed entry.
    if (!writer.close()) throw std::runtime_error(fmt::format("could not write archive '{}'", archive.string()));
}

// Does everything that can refuse the pair on the source side, up to listing its entries, before
// the existing archive is touched; a source that cannot be read therefore never costs the user the
// old archive.
bool packPair(ArchiveType type, const fs::path& source, const fs::path& destination, AM_DisplayInfo::Progress& progress,
              PackThreadContext& context)
{
    std::unique_ptr<Writer> writer = createWriter(type);
    if (!writer)
    {
        logFormatted("ERROR: pack failed, no writer for archive type {}.", static_cast<int>(type));
        return false;
    }
    // The extension comes from the writer, which is why the writer is made before the paths are
    // checked.
    const fs::path archive = packArchivePath(source, destination, writer->extension());
    const std::string stem = archive.stem().string();
    progress.setText(fmt::format("preparing packing '{}'", stem));
    std::unique_ptr<Reader> reader = openArchive(source);
    if (!reader)
    {
        logFormatted("ERROR: pack failed, source dir '{}' has not archive format or doesn't exists.", source.string());
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(destination, ec))
    {
        logFormatted("ERROR: pack failed, destination dir '{}' doesn't exists.", destination.string());
        return false;
    }
    logFormatted("packing '{}' into '{}'", source.string(), archive.string());
    if (!reader->open(source, false, keepEverything))
    {
        logFormatted("ERROR: pack failed, could not load source file list for '{}'.", source.string());
        return false;
    }
    if (pathExists(archive))
    {
        // Blocks the worker until the editor thread has answered or the task is abandoned, which
        // counts as Skip. The answer stays in the context, so a later pair finds the mode no
        // longer at Ask and puts no second question.
        if (context.mode == OverwriteMode::Ask)
            context.waitForGui([&context, archive](iAM_ViewMan& viewMan) { askReplaceArchive(viewMan, context, archive); },
                               [&context] { context.mode = OverwriteMode::Skip; });
        // A mode still at Ask counts as a refusal. Keeping the old archive makes this pair, and
        // with it the whole pack, return false.
        if (context.mode == OverwriteMode::Skip || context.mode == OverwriteMode::Stop ||
            context.mode == OverwriteMode::Ask)
        {
            logFormatted("ERROR: pack failed, destination archive '{}' already exists.", archive.string());
            progress.setText(fmt::format("packing '{}' aborted", stem));
            return false;
        }
        // The old archive stays restorable from the trash.
        AM_FilesystemSupport::moveToRecycleBin(archive);
    }
    if (!writer->create(archive))
    {
        logFormatted("ERROR: pack failed, writer could not create archive at '{}'.", archive.string());
        return false;
    }
    progress.setText(fmt::format("packing '{}'", stem));
    // Declared outside the try block so that the views survive an exception from copyEntries and
    // are still there for the close in the handler.
    std::vector<AM_FileView::Buffer> pending;
    try
    {
        copyEntries(*reader, *writer, archive, progress, pending);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: pack failed, {}.", e.what());
        // The order matters: closing may still read the pending views, so they are cleared only
        // after the writer is closed and gone, and the partial file is removed last. The result of
        // the close is ignored because its output is deleted anyway.
        writer->close();
        writer.reset();
        pending.clear();
        fs::remove(archive, ec);
        return false;
    }
    progress.setText(fmt::format("soundset '{}' packed", stem));
    return true;
}

} // namespace

// A folder keeps its full name, since a dot in it is no extension: the folder "Drums.v2" gives
// "Drums.v2" plus the extension, while the archive "Drums.zip" gives "Drums" plus the extension.
fs::path packArchivePath(const fs::path& source, const fs::path& destination, const std::string& extension)
{
    const fs::path clean = withoutTrailingSeparator(source);
    const std::string name =
        getArchiveType(clean) == ArchiveType::Folder ? clean.filename().string() : clean.stem().string();
    return withoutTrailingSeparator(destination) / (name + extension);
}

// "/sets/Drums/" becomes the pair "/sets/Drums" and "/sets". Without stripping the separator
// first, the parent would be the source itself and the archive would land inside the folder being
// packed.
bool packFolders(ArchiveType type, const std::vector<fs::path>& sources, AM_DisplayInfo::Progress& progress,
                 PackThreadContext& context)
{
    PackList pairs;
    for (const fs::path& source : sources)
    {
        const fs::path clean = withoutTrailingSeparator(source);
        pairs.emplace_back(clean, withoutTrailingSeparator(clean.parent_path()));
    }
    return pack(type, pairs, progress, context);
}

// The index reported is one-based, and an empty list returns true.
bool pack(ArchiveType type, const PackList& pairs, AM_DisplayInfo::Progress& progress, PackThreadContext& context)
{
    setThreadName(kPackTaskName);
    progress.setCount(static_cast<std::int32_t>(pairs.size()));
    bool result = true;
    std::int32_t index = 0;
    for (const auto& [source, destination] : pairs)
    {
        progress.setIndex(++index);
        // Catches what packPair does not handle itself, such as a filesystem error thrown while
        // the source is listed, so that one pair cannot end the loop.
        try
        {
            if (!packPair(type, source, destination, progress, context)) result = false;
        }
        catch (const std::exception& e)
        {
            logFormatted("ERROR: pack failed, {}.", e.what());
            result = false;
        }
    }
    return result;
}

void askReplaceArchive(iAM_ViewMan& viewMan, PackThreadContext& context, const fs::path& archive)
{
    // Copies: for a key without a text getString hands back the caller's own (temporary) key.
    const std::string pattern = AM_Locale::getString(viewMan.locale(), "Soundarchive '{filename}' already exists.");
    std::string message;
    try
    {
        // The pattern is a translation known only at run time, so fmt checks it here and throws on
        // a bad placeholder instead of failing the build.
        message = fmt::format(fmt::runtime(pattern), fmt::arg("filename", archive.string()));
    }
    catch (const std::exception&)
    {
        message = pattern; // a translation with stray braces is shown as it is
    }
    const std::string caption = AM_Locale::getString(viewMan.locale(), "File already exists");
    const std::string replace = AM_Locale::getString(viewMan.locale(), "Replace");
    const std::string skip = AM_Locale::getString(viewMan.locale(), "Skip");
    const auto pressed = viewMan.showChoiceBox(message, caption, {replace, skip}, iAM_ViewMan::Icon::None);
    // Only the first button replaces. A box closed without a choice yields no index, which differs
    // from 0 and so means Skip.
    context.mode = pressed == std::optional<std::size_t>(0) ? OverwriteMode::Replace : OverwriteMode::Skip;
}

} // namespace AM_FileArchive
