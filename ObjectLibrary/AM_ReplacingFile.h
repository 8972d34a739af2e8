#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>

// Writes a file so that readers only ever see the old contents or the complete new
// ones: the bytes go to a hidden file beside the target, which is renamed over the
// target once everything was written and flushed to the disk. A crash, a full disk or
// a failed write leaves the old file as it was.
//
// A file that must be new (an archive's entry placed into a user's folder) is written the
// same way but never replaces anything: a file or link that took the target's name
// meanwhile makes the commit fail and stays as it was.
class AM_ReplacingFile
{
public:
    enum class Placement
    {
        // A link at the target keeps being a link: the file it leads to is replaced.
        replace,
        // Nothing at the target is followed or replaced.
        newFileOnly,
    };

    explicit AM_ReplacingFile(const std::filesystem::path& target, Placement placement = Placement::replace);
    ~AM_ReplacingFile();
    AM_ReplacingFile(const AM_ReplacingFile&) = delete;
    AM_ReplacingFile& operator=(const AM_ReplacingFile&) = delete;

    // False when the hidden file could not be made; errno tells why.
    bool isOpen() const { return file_ != nullptr; }
    // The hidden file, for a writer that opens files by path on its own (a library that
    // saves by itself): what it leaves there is what commit renames over the target.
    const std::filesystem::path& tempPath() const { return temp_; }
    // Bytes written; fewer than asked when the disk refused some (errno tells why), which
    // also makes commit fail.
    std::size_t write(const void* data, std::size_t size);
    // Flushes, closes and renames to the target. False (errno telling why, the target
    // untouched and the hidden file gone) when anything on the way failed, the file never
    // opened, or a new file's target exists.
    bool commit();

private:
    bool place();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    Placement placement_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};
