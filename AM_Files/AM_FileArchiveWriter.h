#pragma once

// The one way the system makes zip files. Members are added from memory without a copy:
// the bytes handed to addBuffer, addView and addBytes must stay valid and unchanged until
// the next commit or close has returned, which libzip needs to write them. commit writes
// what was added so far and reopens the archive, so a large set is written in stages with
// only one stage's files held. Nothing is written for an archive closed without members.
//
// Entry names are stored as UTF-8 with "/" separators; names that a reader would leave
// out (absolute, "..", empty or drive-like components, NUL) are refused. Every failure is
// one log line and a false result. One thread uses a writer.

#include "AM_Files/AM_FileArchive.h"
#include "AM_Files/AM_FileView.h"
#include "ObjectLibrary/AM_UserDataMixIn.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace AM_FileArchive
{

class Writer : public AM_UserDataMixIn
{
public:
    ~Writer() override = default;
    virtual bool create(const std::filesystem::path& path) = 0;
    virtual bool close() = 0;
    virtual bool commit() = 0;
    // Loads a file from disk and keeps its bytes until the next commit or close.
    virtual bool addFile(const std::filesystem::path& name, const std::filesystem::path& source,
                         bool overwrite) = 0;
    virtual bool addView(const std::filesystem::path& name, const AM_FileView::Buffer& view,
                         bool overwrite) = 0;
    virtual bool addBytes(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes,
                          bool overwrite) = 0;
    virtual bool addBuffer(const std::filesystem::path& name, const void* data, std::uint64_t count,
                           bool overwrite) = 0;
    virtual bool addDirectory(const std::filesystem::path& name) = 0;
    virtual std::string extension() const = 0;

    std::filesystem::path path() const { return path_; }

protected:
    std::filesystem::path path_;
};

namespace ZIP
{

class Writer : public AM_FileArchive::Writer
{
public:
    explicit Writer(std::string extension) : extension_(std::move(extension)) {}
    ~Writer() override;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Refuses a path where anything exists.
    bool create(const std::filesystem::path& path) override;
    bool close() override;
    bool commit() override;
    bool addFile(const std::filesystem::path& name, const std::filesystem::path& source,
                 bool overwrite) override;
    bool addView(const std::filesystem::path& name, const AM_FileView::Buffer& view, bool overwrite) override;
    bool addBytes(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes,
                  bool overwrite) override;
    bool addBuffer(const std::filesystem::path& name, const void* data, std::uint64_t count,
                   bool overwrite) override;
    bool addDirectory(const std::filesystem::path& name) override;
    std::string extension() const override { return extension_; }

private:
    bool closeArchive();

    zip* archive_ = nullptr;
    std::string extension_;
    std::vector<AM_FileView::Buffer> held_; // loaded by addFile, kept until written
};

} // namespace ZIP

// A writer for the zip kinds, not yet created; none for other types.
std::unique_ptr<Writer> createWriter(ArchiveType type);

} // namespace AM_FileArchive
