#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>

// Writes a file so that readers only ever see the old contents or the complete new
// ones: the bytes go to a hidden file beside the target, which is renamed over the
// target once everything was written and flushed to the disk. A crash, a full disk or
// a failed write leaves the old file as it was.
class AM_ReplacingFile
{
public:
    explicit AM_ReplacingFile(const std::filesystem::path& target);
    ~AM_ReplacingFile();
    AM_ReplacingFile(const AM_ReplacingFile&) = delete;
    AM_ReplacingFile& operator=(const AM_ReplacingFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The hidden file, for a writer that opens files by path on its own (a library that
    // saves by itself): what it leaves there is what commit renames over the target.
    const std::filesystem::path& tempPath() const { return temp_; }
    // Bytes written; fewer than asked when the disk refused some, which also makes
    // commit fail.
    std::size_t write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target. False (and the target untouched)
    // when anything on the way failed or the file never opened.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};
