#include "AM_Files/AM_FileArchiveReader.h"

#include "AM_Files/AM_FileArchiveConfig.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

bool writeAll(int fd, const std::uint8_t* data, std::uint64_t size)
{
    while (size > 0)
    {
        const ssize_t n =
            ::write(fd, data, static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 20)));
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

bool keepEverything(const fs::path&)
{
    return false;
}

const Entry* Reader::findEntry(const fs::path& name) const
{
    const auto index = indexOf(name);
    return index ? &entries_[*index] : nullptr;
}

std::optional<std::size_t> Reader::indexOf(const fs::path& name) const
{
    const auto found = byName_.find(slashName(name));
    if (found == byName_.end()) return std::nullopt;
    return found->second;
}

void Reader::resetListing()
{
    entries_.clear();
    byName_.clear();
}

void Reader::addEntry(Entry entry)
{
    // Lookups by name load and extract files, so a file wins over a folder of its name.
    const auto [found, added] = byName_.emplace(slashName(entry.name), entries_.size());
    if (!added && !entry.folder) found->second = entries_.size();
    entries_.push_back(std::move(entry));
}

bool Reader::extractFile(const fs::path& name, const fs::path& destination)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destination, ec)))
    {
        lastError_ = fmt::format("Destination file '{}' already exists.", destination.string());
        return false;
    }
    if (!fs::is_directory(destination.parent_path(), ec))
    {
        lastError_ = fmt::format("Destination parent directory '{}' does not exist.",
                                 destination.parent_path().string());
        return false;
    }
    const auto view = loadFile(name);
    if (!view || (!view->data() && view->size() != 0))
    {
        lastError_ = fmt::format("Could not read file '{}' from archive.", name.string());
        return false;
    }
    // Exclusive and without following a link: nothing that appeared since the test above is
    // overwritten or written through.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        lastError_ = std::strerror(errno);
        logFormatted("ERROR: Could not open file for writing at '{}' - {}", destination.string(), lastError_);
        return false;
    }
    const bool written = writeAll(fd, view->data(), view->size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
    {
        lastError_ = std::strerror(errno);
        logFormatted("ERROR: Could not write file at '{}' - {}", destination.string(), lastError_);
        return false;
    }
    return true;
}

bool Reader::readConfig()
{
    const auto view = loadFile(kConfigFileName);
    if (!view) return false;
    const std::string_view bytes(reinterpret_cast<const char*>(view->data()), view->size());
    return readConfigValues(*this, path_, bytes);
}

std::string Reader::title() const
{
    return titleOf(*this, path_);
}

void Reader::checkConfig(VerifyResult& result)
{
    const auto view = loadFile(kConfigFileName);
    if (!view)
    {
        checkConfigValues(std::nullopt, result);
        return;
    }
    checkConfigValues(std::string_view(reinterpret_cast<const char*>(view->data()), view->size()), result);
}

bool Reader::isNksPreviewsArchive(const std::string& productName) const
{
    return AM_FileArchive::isNksPreviewsArchive(path_, entries_, productName);
}

std::unique_ptr<Reader> openArchive(const fs::path& path)
{
    switch (getArchiveType(path))
    {
    case ArchiveType::Folder:
        return std::make_unique<DIR::Reader>();
    case ArchiveType::Zip:
    case ArchiveType::SoundSet:
    case ArchiveType::Locale:
        return std::make_unique<ZIP::Reader>();
    default:
        return nullptr;
    }
}

} // namespace AM_FileArchive
