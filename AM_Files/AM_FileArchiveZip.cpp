#include "AM_Files/AM_FileArchiveReader.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <zip.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace AM_FileArchive::ZIP
{
namespace
{

std::string errorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

zip* openZip(const fs::path& path, int flags)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    if (!source)
    {
        logFormatted("ERROR: Could not open archive-file {} - {}", path.string(), zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, flags, &error);
    if (!archive)
    {
        logFormatted("ERROR: Could not open archive {} - {}", path.string(), zip_error_strerror(&error));
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return archive;
}

Reader::~Reader()
{
    if (archive_ && !close())
    {
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

bool Reader::open(const fs::path& path, bool /*includeRoot*/, const Filter& filter)
{
    if (archive_) close();
    archive_ = openZip(path, 0);
    if (!archive_) return false;
    path_ = path;
    resetListing();
    members_.clear();
    if (!list(filter))
    {
        resetListing();
        members_.clear();
        zip_discard(archive_);
        archive_ = nullptr;
        return false;
    }
    readConfig();
    return true;
}

// Every declared count and size is checked against the limits before anything is read.
bool Reader::list(const Filter& filter)
{
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntries)
    {
        logFormatted("ERROR: archive {} refused - {} entries, more than {}.", path_.string(), count,
                     limits_.maxEntries);
        return false;
    }
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME))
            continue;
        const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        if (size > limits_.maxEntrySize || size > limits_.maxTotalSize - total)
        {
            logFormatted(
                "ERROR: archive {} refused - entry '{}' declares {} bytes, more than the limits allow.",
                path_.string(), stat.name, size);
            return false;
        }
        total += size;

        std::string name = stat.name;
        if (filter(fs::u8path(name))) continue;
        std::replace(name.begin(), name.end(), '\\', '/');
        Entry entry;
        entry.folder = !name.empty() && name.back() == '/';
        if (entry.folder) name.pop_back();
        if (const auto problem = entryNameProblem(name))
        {
            logFormatted("WARNING: archive {} entry '{}' left out - {}.", path_.string(), stat.name,
                         *problem);
            continue;
        }
        entry.name = fs::u8path(name);
        // A second file (or folder) of a name already listed, slashes aside, could not stand
        // beside the first on disk, and a lookup by name would hand out the first one's bytes
        // for it. A file and a folder of one name both stay: unpacking reports the clash.
        if (const auto listed = indexOf(entry.name); listed && entries_[*listed].folder == entry.folder)
        {
            logFormatted("WARNING: archive {} entry '{}' left out - listed twice.", path_.string(), stat.name);
            continue;
        }
        entry.size = entry.folder ? 0 : size;
        entry.compressedSize = entry.folder ? 0 : ((stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0);
        if (stat.valid & ZIP_STAT_CRC) entry.crc = stat.crc;
        addEntry(std::move(entry));
        members_.push_back(static_cast<std::uint64_t>(i));
    }
    return true;
}

bool closeZip(zip*& archive, const fs::path& path)
{
    if (zip_close(archive) != 0)
    {
        logFormatted("ERROR: Can't close zip archive `{}'", path.string());
        return false;
    }
    archive = nullptr;
    return true;
}

bool Reader::close()
{
    if (!archive_) return false;
    if (!closeZip(archive_, path_)) return false;
    path_.clear();
    return true;
}

std::optional<std::uint64_t> Reader::packedSize() const
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path_, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

// libzip checks the member's checksum as its last bytes arrive, so a damaged member fails
// on the read that reaches its end; the probe for one byte past the declared size is that
// read for a member that is exactly as long as it says.
bool Reader::streamFile(const fs::path& name, const ByteSink& sink)
{
    const auto index = indexOf(name);
    if (!index || !archive_)
    {
        lastError_ =
            fmt::format("entry '{}' is not in zip archive '{}'", name.generic_string(), path_.string());
        return false;
    }
    const Entry& entry = entries_[*index];
    zip_file_t* file = zip_fopen_index(archive_, members_[*index], 0);
    if (!file)
    {
        lastError_ = fmt::format("Can't open file {} in zip archive `{}' - {}", name.generic_string(),
                                 path_.string(), zip_error_strerror(zip_get_error(archive_)));
        return false;
    }
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(kStreamPiece, entry.size + 1)));
    std::uint64_t got = 0;
    bool readFailed = false;
    bool sinkStopped = false;
    while (got <= entry.size)
    {
        // One byte more than is left is asked for at the end: it must not come.
        const std::uint64_t want = std::min<std::uint64_t>(piece.size(), entry.size - got + 1);
        const zip_int64_t n = zip_fread(file, piece.data(), want);
        if (n < 0) readFailed = true;
        if (n <= 0) break;
        const std::uint64_t taken = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), entry.size - got);
        got += static_cast<std::uint64_t>(n);
        if (taken > 0 && !sink(piece.data(), static_cast<std::size_t>(taken)))
        {
            sinkStopped = true;
            break;
        }
    }
    if (readFailed)
    {
        zip_error_t* error = zip_file_get_error(file);
        if (zip_error_code_zip(error) == ZIP_ER_CRC)
            lastError_ = fmt::format("checksum mismatch in entry '{}' of zip archive '{}'",
                                     name.generic_string(), path_.string());
        else
            lastError_ = fmt::format("entry '{}' of zip archive '{}' could not be read - {}",
                                     name.generic_string(), path_.string(), zip_error_strerror(error));
    }
    else if (!sinkStopped && got != entry.size)
    {
        lastError_ = fmt::format("entry '{}' of zip archive '{}' is {} than its declared {} bytes",
                                 name.generic_string(), path_.string(),
                                 got > entry.size ? "longer" : "shorter", entry.size);
    }
    if (const int code = zip_fclose(file); code != 0 && !readFailed)
        logFormatted("ERROR: while closing file {} in zip archive `{}': {}.", name.generic_string(),
                     path_.string(), errorText(code));
    return !readFailed && !sinkStopped && got == entry.size;
}

std::optional<AM_FileView::Buffer> Reader::loadFile(const fs::path& name)
{
    if (!indexOf(name) || !archive_) return std::nullopt;
    // The declared size was checked against the limits at open. The buffer grows with what
    // really arrives, so a member that declares much and holds little costs little.
    std::vector<std::uint8_t> bytes;
    const bool loaded = streamFile(name,
                                   [&bytes](const std::uint8_t* data, std::size_t size)
                                   {
                                       bytes.insert(bytes.end(), data, data + size);
                                       return true;
                                   });
    if (!loaded)
    {
        logFormatted("ERROR: while loading file {} in zip archive `{}' - {}.", name.generic_string(),
                     path_.string(), lastError_);
        return std::nullopt;
    }
    const std::size_t count = bytes.size();
    return AM_FileView::createBufferedView(std::move(bytes), count);
}

} // namespace AM_FileArchive::ZIP
