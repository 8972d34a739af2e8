/*
 * Rewrites the meta block at the head of a preset file by way of a backup. writeMetaHeader builds
 * the new block, moves the preset aside, has writeFromBackup join the block to the backup's
 * remaining bytes, and then commits, which deletes the backup. Failures travel as exceptions up to
 * writeMetaHeader, which logs them and returns false. FileBackup ties this together: as long as it
 * holds a path, its destructor moves the old file back.
 */
#include "presets/manager/AM_PresetMetaHeader.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "AM_Files/AM_FileView.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/tags/AM_TagsDescription.h"

namespace fs = std::filesystem;

namespace
{
// A move that replaces the target and copies across volumes; a refusal becomes the
// file-system error callers log.
void moveReplacing(const fs::path& from, const fs::path& to)
{
    if (!AM_FilesystemSupport::move(from, to))
        throw fs::filesystem_error("rename", from, to, std::make_error_code(std::errc::io_error));
}
} // namespace


namespace AM_Presets
{

bool isNotResourceForkName(const fs::path& path) { return !path.filename().string().starts_with("._"); }

bool isNativePresetPath(const fs::path& path)
{
    // "._Lead.kpz" has the right extension but is refused by the name test; a file called just
    // ".kpz" has no extension for std::filesystem and is refused too.
    return path.extension().string() == ".kpz" && isNotResourceForkName(path);
}

FileBackup::~FileBackup() { restore(); }

void FileBackup::commit(std::int32_t attempts, std::chrono::milliseconds pause,
                        const std::function<void(std::int32_t)>& beforeAttempt)
{
    if (backup.empty()) return;
    // The last attempt rethrows with the backup still held, so the destructor can put it back. A
    // throw from beforeAttempt counts as a failed attempt as well. With 100 attempts and 100 ms
    // pauses the calling thread blocks for about 9.9 s, as no pause follows the last one.
    for (std::int32_t attempt = 1;; ++attempt)
    {
        try
        {
            if (beforeAttempt) beforeAttempt(attempt);
            fs::remove(backup);
            backup.clear();
            return;
        }
        catch (const std::exception&)
        {
            if (attempt >= attempts) throw;
        }
        std::this_thread::sleep_for(pause);
    }
}

void FileBackup::restore() noexcept
{
    if (backup.empty()) return;
    try
    {
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link at the preset's path is also
        // found and removed.
        if (fs::exists(fs::symlink_status(preset, ec))) fs::remove(preset);
        moveReplacing(backup, preset);
        backup.clear();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("Error: could not put the backup '{}' back: {}", backup.string(), std::string(e.what()));
    }
}

} // namespace AM_Presets

namespace AM_PresetManager
{

namespace
{
void appendText(std::string& out, const char* key, const std::string& text)
{
    if (text.empty()) return;
    out += key;
    out += ":\n'";
    out += AM_STD::escape(text);
    out += "'\n\n";
}

// The preset's tags of one top-level group: names of its own tags, or "sub:tag" for the
// tags of its sub-groups.
std::vector<AM_Tags::Tag> tagsOfGroup(const AM_Tags::Description& tags, const AM_Tags::TagGroup& group,
                                      const AM_Presets::PresetMetaData& meta)
{
    // Keyed anew by group id, the form getPresetTagsOfGroup takes; entries with a null group are
    // dropped.
    std::map<std::int64_t, std::vector<std::int64_t>> byID;
    for (const auto& [g, ids] : meta.tagsByGroup)
        if (g) byID[g->id] = ids;
    return tags.getPresetTagsOfGroup(group.id, byID);
}

void step(const MetaRewriteOptions& options, MetaRewriteStep s)
{
    if (options.beforeStep) options.beforeStep(s);
}

// Writes the new file from the backup's bytes; every failure throws.
void writeFromBackup(const fs::path& preset, const fs::path& backup, const std::string& block,
                     const MetaRewriteOptions& options)
{
    step(options, MetaRewriteStep::kMapBackup);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(backup, ec);
    if (ec) throw fs::filesystem_error("file_size", backup, ec);
    AM_FileView::Buffer mapped;
    // An empty file is not mapped, as mapping zero bytes fails on common platforms. That also lets
    // an empty mapping below mean failure.
    if (size > 0)
    {
        mapped = AM_FileView::createFileMapView(backup);
        if (mapped.empty()) throw std::runtime_error("could not map '" + backup.string() + "'");
    }
    const std::string_view content = mapped.text();
    // A view into the mapping, not a copy, so mapped must stay alive until the last fwrite.
    const std::string_view remainder = content.substr(metaBlockEnd(content));

    step(options, MetaRewriteStep::kOpenPreset);
    std::FILE* out = AM_STD::openFileByUtf8Name(preset.string().c_str(), "wb");
    if (!out) throw std::runtime_error("could not open '" + preset.string() + "' for writing");
    // Closes the file when a throw leaves this function. That happens before the caller's guard
    // runs, so the half-written preset is no longer open when restore removes it.
    struct Closer
    {
        std::FILE*& file;
        ~Closer()
        {
            if (file) std::fclose(file);
        }
    } closer{out};
    step(options, MetaRewriteStep::kWritePreset);
    // An empty old file has no mapping: its remainder has no bytes to point to.
    if (std::fwrite(block.data(), 1, block.size(), out) != block.size() ||
        (!remainder.empty() && std::fwrite(remainder.data(), 1, remainder.size(), out) != remainder.size()))
        throw std::runtime_error("could not write '" + preset.string() + "'");
    step(options, MetaRewriteStep::kClosePreset);
    std::FILE* closing = out;
    // Cleared first, because closer refers to this variable and would otherwise close the file a
    // second time. The result of fclose counts, since buffered bytes may reach the disk only then.
    out = nullptr;
    if (std::fclose(closing) != 0) throw std::runtime_error("could not close '" + preset.string() + "'");
}
} // namespace

std::string buildMetaBlock(const AM_Presets::PresetMetaData& meta, const AM_Tags::Description* tags)
{
    std::string out = "/*@Meta\n\n";
    appendText(out, "Bank", meta.bank);
    appendText(out, "Author", meta.author);
    appendText(out, "Description", meta.description);
    appendText(out, "Usage", meta.usage);
    if (tags)
        for (const auto& group : tags->groups)
        {
            // Sub-groups get no line of their own; their tags appear under the top-level group as
            // "sub:tag".
            if (group->parentID) continue;
            const std::vector<AM_Tags::Tag> found = tagsOfGroup(*tags, *group, meta);
            if (found.empty()) continue;
            out += group->name;
            out += ":\n'";
            for (std::size_t i = 0; i < found.size(); ++i)
            {
                if (i > 0) out += ", ";
                out += found[i].name;
            }
            out += "'\n\n";
        }
    out += "*/\n";
    return out;
}

std::size_t metaBlockEnd(std::string_view content)
{
    // Only a block that opens the file is one: the readers take no other. A file without
    // one keeps all of its text, also when a comment further down closes with "*/".
    if (!content.starts_with("/*@Meta") && !content.starts_with("/*@meta")) return 0;
    const std::size_t close = content.find("*/", 2);
    if (close == std::string_view::npos) return 0;
    return std::min(close + 3, content.size());
}

bool writeMetaHeader(const fs::path& presetPath, const AM_Presets::PresetMetaData& meta, AM_Presets::Database& library,
                     const MetaRewriteOptions& options)
{
    // A library without an impl gives null tags, and the block is then written without tag lines.
    return writeMetaHeader(presetPath, meta, library.impl ? &library.impl->tagsDescription() : nullptr, options);
}

bool writeMetaHeader(const fs::path& presetPath, const AM_Presets::PresetMetaData& meta,
                     const AM_Tags::Description* tags, const MetaRewriteOptions& options)
{
    // Appended, not replaced: "Lead.kpz" gives "Lead.kpz.bkp", which isNativePresetPath does not
    // take for a preset.
    fs::path backup = presetPath;
    backup += ".bkp";
    // Declared outside both try blocks, so it outlives them and restores on either failing return.
    // It keeps a reference to presetPath, which must outlive it.
    AM_Presets::FileBackup guard(presetPath);
    try
    {
        // Built before any file is touched, so a failure here leaves the preset as it was.
        const std::string block = buildMetaBlock(meta, tags);
        // A backup left by an earlier crash is older than the preset: it goes.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(backup, ec)))
        {
            step(options, MetaRewriteStep::kRemoveStaleBackup);
            fs::remove(backup);
        }
        if (!fs::exists(fs::symlink_status(backup, ec)))
        {
            step(options, MetaRewriteStep::kMoveToBackup);
            moveReplacing(presetPath, backup);
            // Held only once the move succeeded. After an earlier failure the guard is empty and
            // leaves the preset at its path alone.
            guard.hold(backup);
        }
        writeFromBackup(presetPath, backup, block, options);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Error: failed to rewrite preset data: %s", e.what());
        return false;
    }
    try
    {
        guard.commit(options.removeAttempts, options.removePause, [&options](std::int32_t) {
            step(options, MetaRewriteStep::kRemoveBackup);
        });
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Error: failed to cleanup after rewrite preset data: %s", e.what());
        return false;
    }
    return true;
}

} // namespace AM_PresetManager
