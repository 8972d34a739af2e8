/*
 * Holds what the folder and zip readers have in common: the listing with its name index,
 * extraction to a file, and access to the config entry. A concrete reader fills the listing
 * through addEntry and supplies loadFile and streamFile; the lookups, extractFile and the config
 * methods build on those. The config methods load their entry through the same loadFile as other
 * callers, so they need an opened reader.
 */
#include "AM_Files/AM_FileArchiveReader.h"

#include "AM_Files/AM_FileArchiveConfig.h"
#include "ObjectLibrary/AM_ReplacingFile.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{

bool keepEverything(const fs::path&)
{
    return false;
}

// The pointer leads into the entry vector, so it holds only until the listing is next reset or
// added to.
const Entry* Reader::findEntry(const fs::path& name) const
{
    const auto index = indexOf(name);
    return index ? &entries_[*index] : nullptr;
}

// Stored and requested names both pass through slashName, so they must keep using the same form to
// meet in the index.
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

// The index is read before the push, so it is the position the entry is about to get. If a folder
// "Kick" sits at 0 and a file "Kick" arrives at 3, both stay listed and the lookup gives 3.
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
    // The link itself is examined, so a dangling symlink at the destination is refused as well.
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
    // Written beside the destination and given its name once complete, never over a file
    // that took the name meanwhile: a failed entry leaves nothing.
    AM_ReplacingFile temporary(destination, AM_ReplacingFile::Placement::newFileOnly);
    if (!temporary.isOpen())
    {
        lastError_ = std::strerror(errno);
        logFormatted("ERROR: Could not open file for writing at '{}' - {}", destination.string(), lastError_);
        return false;
    }
    // The sink treats a short write as failure and stops the stream. lastError_ then holds either
    // the sink's text or the one left by streamFile, and the log below prints whichever it is.
    const bool streamed =
        streamFile(name,
                   [this, &temporary, &destination](const std::uint8_t* data, std::size_t size)
                   {
                       if (temporary.write(data, size) == size) return true;
                       lastError_ = fmt::format("Could not write file '{}' - {}", destination.string(),
                                                std::strerror(errno));
                       return false;
                   });
    if (!streamed)
    {
        logFormatted("ERROR: Could not extract '{}' to '{}' - {}", name.generic_string(),
                     destination.string(), lastError_);
        return false;
    }
    if (!temporary.commit())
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
    // Only points into the view, which must therefore stay alive until the values have been read.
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
        // Passing no value lets the check tell a missing config from an empty one.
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
