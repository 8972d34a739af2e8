/*
 * Decides what kind of archive a path is, holds the process-wide limits behind a mutex, and turns
 * entry names into checked file-system targets. joinInside first puts the name through
 * entryNameProblem and then builds the target part by part, looking for links on the way.
 */
#include "AM_Files/AM_FileArchive.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{

ArchiveType getArchiveType(const fs::path& path)
{
    std::error_code ec;
    // Tested before the extension, so a directory called "x.zip" counts as a folder.
    if (fs::is_directory(path, ec)) return ArchiveType::Folder;
    const std::string extension = path.extension().string();
    if (extension == kLocaleExtension) return ArchiveType::Locale;
    if (extension == kSoundSetExtension) return ArchiveType::SoundSet;
    if (extension == kZipExtension) return ArchiveType::Zip;
    return ArchiveType::None;
}

namespace
{
std::mutex limitsMutex;
Limits processLimits;
} // namespace

Limits defaultLimits()
{
    std::lock_guard<std::mutex> lock(limitsMutex);
    return processLimits;
}

void setDefaultLimits(const Limits& limits)
{
    std::lock_guard<std::mutex> lock(limitsMutex);
    processLimits = limits;
}

std::string slashName(const fs::path& name)
{
    std::string text = name.generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::optional<std::string> entryNameProblem(std::string_view name)
{
    if (name.empty()) return "empty name";
    if (name.find('\0') != std::string_view::npos) return "NUL character in name";
    if (name.front() == '/' || name.front() == '\\') return "absolute name";
    std::size_t start = 0;
    // The "<=" gives a trailing separator one more round: "a/" has size 2, start becomes 2, and
    // the empty part there is refused.
    while (start <= name.size())
    {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty()) return "empty component";
        if (part == ".") return "'.' component";
        if (part == "..") return "'..' component";
        const unsigned char first = static_cast<unsigned char>(part[0]);
        // Checked in every component, so "a/C:" is refused as well as "C:/a".
        if (part.size() >= 2 && part[1] == ':' &&
            ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
            return "drive-like component";
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<fs::path> joinInside(const fs::path& destination, const fs::path& name)
{
    const std::string text = name.generic_string();
    if (entryNameProblem(text)) return std::nullopt;
    fs::path target = destination;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        // Each step is tested: for "a/b" first destination/a, then destination/a/b. A part that
        // does not exist yet is no link and passes.
        target /= text.substr(start, end - start);
        // A link left in the destination by anyone else must not carry a write elsewhere.
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(target, ec))) return std::nullopt;
        start = end + 1;
    }
    return target;
}

bool hasConfigFile(const fs::path& folder)
{
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link of that name counts as
    // existing.
    return fs::exists(fs::symlink_status(folder / kConfigFileName, ec));
}

} // namespace AM_FileArchive
