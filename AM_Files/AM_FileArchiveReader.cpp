#include "AM_Files/AM_FileArchiveReader.h"

#include "AM_Files/AM_FileArchiveConfig.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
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

// A file beside the destination that takes the destination's name once complete; removed
// unless placed. Exclusive and without following a link, so nothing that appeared beside
// the destination is overwritten or written through, and the destination itself is never
// replaced: a file that took the name meanwhile makes the placement fail.
class TemporaryFile
{
public:
    explicit TemporaryFile(fs::path destination) : destination_(std::move(destination))
    {
        static std::atomic<std::uint32_t> counter{0};
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt)
        {
            path_ = destination_.parent_path() /
                    fmt::format(".{}.{}-{}.part", destination_.filename().string(), ::getpid(), counter++);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        created_ = fd_ >= 0;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !placed_) ::unlink(path_.c_str());
    }

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const fs::path& destination() const { return destination_; }

    // Closes the file (a failed close can be a write that failed late) and renames it.
    bool place()
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return false;
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_NOREPLACE) == 0)
        {
            placed_ = true;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) return false;
        // File systems without an exclusive rename still refuse a link over an existing name.
        if (::link(path_.c_str(), destination_.c_str()) != 0) return false;
        placed_ = true;
        ::unlink(path_.c_str());
        return true;
    }

private:
    fs::path destination_;
    fs::path path_;
    int fd_ = -1;
    bool created_ = false;
    bool placed_ = false;
};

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
    if (!findEntry(name))
    {
        lastError_ = fmt::format("Could not read file '{}' from archive.", name.string());
        return false;
    }
    TemporaryFile temporary(destination);
    if (!temporary.opened())
    {
        lastError_ = std::strerror(errno);
        logFormatted("ERROR: Could not open file for writing at '{}' - {}", destination.string(), lastError_);
        return false;
    }
    const bool streamed =
        streamFile(name,
                   [this, &temporary](const std::uint8_t* data, std::size_t size)
                   {
                       if (writeAll(temporary.fd(), data, size)) return true;
                       lastError_ = fmt::format("Could not write file '{}' - {}",
                                                temporary.destination().string(), std::strerror(errno));
                       return false;
                   });
    if (!streamed)
    {
        logFormatted("ERROR: Could not extract '{}' to '{}' - {}", name.generic_string(),
                     destination.string(), lastError_);
        return false;
    }
    if (!temporary.place())
    {
        lastError_ =
            fmt::format("Could not write file '{}' - {}", destination.string(), std::strerror(errno));
        logFormatted("ERROR: {}", lastError_);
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
