#include "AM_Files/AM_FileArchiveReader.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <zlib.h>

#include <fstream>
#include <system_error>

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
        return 0;
    }
    std::vector<char> buffer(1 << 16);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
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
    const auto file = joinInside(base_, name);
    if (!file) return AM_FileView::Buffer();
    // An empty file has nothing to map; its empty view is no failure worth a log line.
    const Entry* entry = findEntry(name);
    if (entry && !entry->folder && entry->size == 0) return AM_FileView::Buffer();
    return AM_FileView::createFileMapView(*file);
}

bool Reader::extractFile(const fs::path& name, const fs::path& destination)
{
    const fs::path source = base_ / name;
    std::error_code ec;
    if (!joinInside(base_, name) || !fs::copy_file(source, destination, fs::copy_options::none, ec))
    {
        if (!ec) ec = std::make_error_code(std::errc::invalid_argument);
        lastError_ = ec.message();
        logFormatted("ERROR: Could not copy file {} to {} - {}", source.string(), destination.string(),
                     lastError_);
        return false;
    }
    return true;
}

} // namespace AM_FileArchive::DIR
