#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "presets/library/AM_PresetMetaData.h"

// Rewriting the "/*@Meta" block at the top of a native preset file, so that the file says
// what the library says after the user edited a preset's author, bank, description, usage
// or tags in the browser.
//
// Everything after the old block stays byte for byte. The file is moved aside to
// "<name>.kpz.bkp" first, the new file is written from the backup's bytes, and the backup
// is deleted only once the new file is complete; any failure on the way puts the backup
// back, so the preset never ends up half written. Editor thread only; another process
// writing the same preset at the same moment is not guarded against.
namespace AM_Tags
{
class Description;
}

namespace AM_Presets
{
class Database;

// False when the file name begins with "._" (resource forks that other systems leave
// beside the real file).
bool isNotResourceForkName(const std::filesystem::path& path);
// The extension is ".kpz" exactly (a capital ".KPZ" is not ours) and it is no resource fork.
bool isNativePresetPath(const std::filesystem::path& path);

// Holds a preset's backup while the preset is rewritten: unless committed, leaving the
// scope puts the backup back over whatever stands at the preset's path.
class FileBackup
{
public:
    explicit FileBackup(const std::filesystem::path& presetPath) : preset(presetPath) {}
    ~FileBackup();
    FileBackup(const FileBackup&) = delete;
    FileBackup& operator=(const FileBackup&) = delete;

    // The preset was moved to the backup path: from now on the guard owns it.
    void hold(std::filesystem::path taken) { backup = std::move(taken); }
    // Deletes the backup, retrying while it stays locked; the last attempt's error leaves.
    void commit(std::int32_t attempts, std::chrono::milliseconds pause,
                const std::function<void(std::int32_t)>& beforeAttempt);
    // Puts the backup back at the preset's path; nothing when no backup is held. Never throws.
    void restore() noexcept;
    const std::filesystem::path& backupPath() const { return backup; }

private:
    const std::filesystem::path& preset;
    std::filesystem::path backup;
};

} // namespace AM_Presets

namespace AM_PresetManager
{

// The places a rewrite can fail, in their order; a test hook may throw at any of them.
enum class MetaRewriteStep : std::int32_t
{
    kRemoveStaleBackup = 1,
    kMoveToBackup,
    kMapBackup,
    kOpenPreset,
    kWritePreset,
    kClosePreset,
    kRemoveBackup, // once per attempt
};

struct MetaRewriteOptions
{
    // Deleting the backup is retried while something (a virus scanner, an indexer) holds it.
    std::int32_t removeAttempts = 100;
    std::chrono::milliseconds removePause{100};
    // Called before each step; a throw there is handled as that step's failure.
    std::function<void(MetaRewriteStep)> beforeStep;
};

// The new block: "/*@Meta\n\n", each non-empty text (bank, author, description, usage)
// escaped on one line, one line per top-level tag group the preset has tags of (sub-group
// tags as "sub:tag"), then "*/\n".
std::string buildMetaBlock(const AM_Presets::PresetMetaData& meta, const AM_Tags::Description* tags);

// Where the old block ends: after the first "*/" and the byte following it (but never past
// the end) when the text opens with a "/*@Meta" or "/*@meta" block; 0 otherwise, and when
// that block is not closed, so all of the text is kept.
std::size_t metaBlockEnd(std::string_view content);

// Replaces the file's meta block with one built from the meta data (the library gives the
// tag vocabulary). True when the file was rewritten and the backup removed; false after a
// failure, logged, with the file's old content back in place.
bool writeMetaHeader(const std::filesystem::path& presetPath, const AM_Presets::PresetMetaData& meta,
                     AM_Presets::Database& library, const MetaRewriteOptions& options = {});
bool writeMetaHeader(const std::filesystem::path& presetPath, const AM_Presets::PresetMetaData& meta,
                     const AM_Tags::Description* tags, const MetaRewriteOptions& options = {});

} // namespace AM_PresetManager
