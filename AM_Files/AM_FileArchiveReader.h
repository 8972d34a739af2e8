#pragma once

// One interface reads every archive: list the entries once at open, look an entry up, load
// its bytes as a read-only view, or extract it to a file. AM_FileArchive::ZIP::Reader reads
// zip files of every kind through libzip, AM_FileArchive::DIR::Reader plain folders laid
// out like one. Opening also reads "config.json" into the reader's user data.
//
// The bytes are untrusted: names that could leave their folder are left out of the listing
// with a log line, a zip whose declared counts or sizes pass the reader's limits is refused
// before any member is read, and a load never reads past an entry's declared size.
//
// Extraction streams an entry in pieces of a fixed size into a temporary file beside its
// destination and gives it the destination's name only once every byte is written and the
// checksum held, so a large entry never sits whole in memory and a damaged entry or a full
// disk leaves nothing behind.
//
// A reader belongs to one thread at a time; nothing is locked.

#include "AM_Files/AM_FileArchive.h"
#include "AM_Files/AM_FileView.h"
#include "ObjectLibrary/AM_UserDataMixIn.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

namespace AM_FileArchive
{

// True leaves the path out of the listing. It must be set.
using Filter = std::function<bool(const std::filesystem::path&)>;
// Leaves nothing out.
bool keepEverything(const std::filesystem::path&);

class Reader : public AM_UserDataMixIn
{
public:
    ~Reader() override = default;

    virtual bool open(const std::filesystem::path& path, bool includeRoot, const Filter& filter) = 0;
    virtual bool close() = 0;
    virtual std::filesystem::path path() const { return path_; }
    virtual const std::vector<Entry>& entries() const { return entries_; }
    // The first entry of that name; "/" and "\" separate alike, letter case counts.
    virtual const Entry* findEntry(const std::filesystem::path& name) const;
    virtual std::optional<AM_FileView::Buffer> loadFile(const std::filesystem::path& name) = 0;
    // Writes the entry's bytes to a new file; refuses an existing destination or a missing
    // parent folder. Failures leave their text in lastError and no file at the destination.
    bool extractFile(const std::filesystem::path& name, const std::filesystem::path& destination);
    // The archive file's own size, which bounds what an install may write; none for a folder,
    // whose files are their own size.
    virtual std::optional<std::uint64_t> packedSize() const { return std::nullopt; }

    const std::string& lastError() const { return lastError_; }
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

    bool readConfig();
    std::string title() const;
    void checkConfig(VerifyResult& result);
    bool isNksPreviewsArchive(const std::string& productName) const;

protected:
    // Takes one piece of an entry; false stops the stream.
    using ByteSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
    // Hands the entry's bytes to the sink in order, in pieces of at most kStreamPiece bytes.
    // False, with the text in lastError, when the entry cannot be read whole or the sink
    // stops; the sink may have taken part of the bytes by then.
    virtual bool streamFile(const std::filesystem::path& name, const ByteSink& sink) = 0;
    static constexpr std::size_t kStreamPiece = std::size_t(1) << 20;

    // Clears the listing and the name index.
    void resetListing();
    void addEntry(Entry entry);
    // The index of the entry of that name, if any.
    std::optional<std::size_t> indexOf(const std::filesystem::path& name) const;

    std::filesystem::path path_;
    std::vector<Entry> entries_;
    std::string lastError_;
    Limits limits_ = defaultLimits();

private:
    std::unordered_map<std::string, std::size_t> byName_;
};

// A new, unopened reader for a folder or a zip kind; none for other paths.
std::unique_ptr<Reader> openArchive(const std::filesystem::path& path);

namespace ZIP
{

// libzip over the whole file; none (logged) when it cannot be opened with the flags.
zip* openZip(const std::filesystem::path& path, int flags);
// Closes (and so writes) the archive and clears the handle; on failure logs and keeps it.
bool closeZip(zip*& archive, const std::filesystem::path& path);

class Reader : public AM_FileArchive::Reader
{
public:
    Reader() = default;
    ~Reader() override;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool open(const std::filesystem::path& path, bool includeRoot, const Filter& filter) override;
    bool close() override;
    std::optional<AM_FileView::Buffer> loadFile(const std::filesystem::path& name) override;
    std::optional<std::uint64_t> packedSize() const override;

protected:
    bool streamFile(const std::filesystem::path& name, const ByteSink& sink) override;

private:
    bool list(const Filter& filter);

    zip* archive_ = nullptr;
    std::vector<std::uint64_t> members_; // libzip index of each entry
};

} // namespace ZIP

namespace DIR
{

class Reader : public AM_FileArchive::Reader
{
public:
    // Errors met inside the walk (not at its start) are thrown as filesystem errors.
    bool open(const std::filesystem::path& path, bool includeRoot, const Filter& filter) override;
    bool close() override { return true; }
    // Always a view; an empty one when the file cannot be mapped.
    std::optional<AM_FileView::Buffer> loadFile(const std::filesystem::path& name) override;

protected:
    bool streamFile(const std::filesystem::path& name, const ByteSink& sink) override;

private:
    std::filesystem::path base_;
};

} // namespace DIR

} // namespace AM_FileArchive
