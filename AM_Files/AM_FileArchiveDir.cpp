/*
 * Presents a plain folder as an archive: open walks it once and records name, size and checksum of
 * each regular file, and loadFile and streamFile later fetch contents by entry name. Names are
 * relative to base_, which open sets and the other two join to the name again through joinInside,
 * so open has to come first. streamFile also holds the file to the size recorded by open.
 */
#include "AM_Files/AM_FileArchiveReader.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace AM_FileArchive::DIR
{
namespace
{

// Read in pieces so that a large folder is checksummed without holding any file whole.
std::uint32_t fileCrc(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        logFormatted("ERROR: could not read {} for its checksum.", file.string());
        // The file stays in the listing with checksum 0; the log line alone tells of the failure.
        return 0;
    }
    std::vector<char> buffer(1 << 16);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail state, yet its bytes count:
        // 100000 bytes arrive as 65536 and 34464.
        const std::streamsize n = in.gcount();
        if (n > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace

bool Reader::open(const fs::path& path, bool includeRoot, const Filter& filter)
{
    path_ = path;
    resetListing();
    if (includeRoot)
    {
        fs::path trimmed = path;
        // A trailing separator makes the file name empty. "/a/b/" is trimmed to "/a/b", giving
        // base "/a", root entry "b" and names such as "b/x"; without includeRoot the same file is
        // just "x". has_relative_path ends the loop at "/".
        while (trimmed.has_relative_path() && trimmed.filename().empty())
            trimmed = trimmed.parent_path();
        base_ = trimmed.parent_path();
        Entry root;
        root.name = trimmed.filename();
        root.folder = true;
        addEntry(std::move(root));
    }
    else
    {
        base_ = path;
    }
    std::error_code ec;
    fs::recursive_directory_iterator walk(path, ec);
    if (!ec)
    {
        for (const fs::directory_entry& item : walk)
        {
            // Skips this item only. The walk still goes down into a filtered folder, so the filter
            // must refuse its contents as well.
            if (filter(item.path())) continue;
            const fs::file_status status = item.symlink_status();
            Entry entry;
            entry.name = item.path().lexically_relative(base_);
            if (fs::is_symlink(status))
            {
                // A link may lead anywhere; a sound set holds real files only.
                logFormatted("WARNING: folder {} entry '{}' left out - it is a link.", path.string(),
                             entry.name.string());
                continue;
            }
            if (fs::is_directory(status))
            {
                entry.folder = true;
            }
            else if (fs::is_regular_file(status))
            {
                entry.size = item.file_size();
                entry.compressedSize = entry.size;
                entry.crc = fileCrc(item.path());
            }
            else
            {
                // Neither folder nor regular file, such as a socket, pipe or device.
                continue;
            }
            addEntry(std::move(entry));
        }
    }
    readConfig();
    return true;
}

std::optional<AM_FileView::Buffer> Reader::loadFile(const fs::path& name)
{
    // Checks for links anew, as the folder may have changed since it was listed.
    const auto file = joinInside(base_, name);
    if (!file) return AM_FileView::Buffer();
    // An empty file has nothing to map; its empty view is no failure worth a log line.
    const Entry* entry = findEntry(name);
    if (entry && !entry->folder && entry->size == 0) return AM_FileView::Buffer();
    return AM_FileView::createFileMapView(*file);
}

// The listing's size is what the install's budget and the verification counted, so the
// stream ends there: a file that grew or shrank since is no longer the entry listed.
bool Reader::streamFile(const fs::path& name, const ByteSink& sink)
{
    const auto file = joinInside(base_, name);
    if (!file)
    {
        lastError_ = fmt::format("'{}' is not inside folder '{}'", name.generic_string(), base_.string());
        return false;
    }
    const Entry* entry = findEntry(name);
    if (!entry || entry->folder)
    {
        lastError_ =
            fmt::format("'{}' is no file listed in folder '{}'", name.generic_string(), base_.string());
        return false;
    }
    // O_NOFOLLOW makes open fail if the last component has become a link after joinInside looked
    // at it.
    const int fd = ::open(file->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        lastError_ = fmt::format("Could not read file '{}' - {}", file->string(), std::strerror(errno));
        return false;
    }
    const auto readSome = [fd](std::uint8_t* into, std::size_t size)
    {
        ssize_t n;
        // A signal may interrupt read before it delivers anything; that is no failure, so the call
        // is repeated.
        do
            n = ::read(fd, into, size);
        while (n < 0 && errno == EINTR);
        return n;
    };
    std::vector<std::uint8_t> piece(kStreamPiece);
    std::uint64_t left = entry->size;
    bool ok = true;
    while (ok && left > 0)
    {
        const ssize_t n =
            readSome(piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size())));
        // Zero means the end of the file while listed bytes are still due.
        if (n <= 0)
        {
            lastError_ =
                n < 0 ? fmt::format("Could not read file '{}' - {}", file->string(), std::strerror(errno))
                      : fmt::format("File '{}' shrank to {} bytes since the folder was listed with {}",
                                    file->string(), entry->size - left, entry->size);
            ok = false;
            break;
        }
        left -= static_cast<std::uint64_t>(n);
        // When the sink stops the stream, lastError_ is not set here. The loop ends instead of
        // returning, so the descriptor still gets closed.
        ok = sink(piece.data(), static_cast<std::size_t>(n));
    }
    if (ok)
    {
        // Probes for one byte past the listed size. Listed with 10 bytes and now 12 long, a file
        // delivers 10 to the sink and then fails here, so a sink must not take its data as final
        // before true is returned.
        std::uint8_t more = 0;
        const ssize_t n = readSome(&more, 1);
        if (n != 0)
        {
            lastError_ =
                n < 0 ? fmt::format("Could not read file '{}' - {}", file->string(), std::strerror(errno))
                      : fmt::format("File '{}' grew beyond the {} bytes the folder was listed with",
                                    file->string(), entry->size);
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace AM_FileArchive::DIR
