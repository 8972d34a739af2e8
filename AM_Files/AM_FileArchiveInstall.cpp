#include "AM_Files/AM_FileArchiveInstall.h"

#include "AM_Files/AM_FileArchiveConfig.h"
#include "AM_Files/AM_FileView.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_STD_Paths.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <boost/any.hpp>
#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

constexpr const char* kPresetsFolder = "Presets";

std::string firstComponent(const fs::path& name)
{
    return name.empty() ? std::string() : name.begin()->string();
}

void countError(InstallThreadContext& context, const std::string& text)
{
    ++context.errorCount;
    if (context.firstError.empty()) context.firstError = text;
}

std::uint32_t crcOfFile(const fs::path& path)
{
    const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
    uLong crc = crc32(0, nullptr, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(view.data());
    std::size_t left = view.size();
    // zlib takes at most 4 GiB per call.
    while (left > 0)
    {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The destination of a plan entry, checked again at placement: a link could have been put
// in its way since the plan was made.
std::optional<fs::path> destinationOf(const PlanEntry& entry)
{
    if (entry.relativePath.empty()) return entry.destinationFolder;
    return joinInside(entry.destinationFolder, entry.relativePath);
}

void placeFolder(const fs::path& destination, InstallThreadContext& context)
{
    std::error_code ec;
    if (fs::exists(destination, ec)) return;
    if (fs::exists(destination.parent_path(), ec)) AM_FilesystemSupport::fixPermissions(destination.parent_path());
    fs::create_directories(destination, ec);
    if (ec)
    {
        countError(context, ec.message());
        logFormatted("Error: Could not create directory at '{}', error: '{}'.", destination.string(), ec.message());
    }
}

// Clears the way for a file that existed when planned; false leaves the old file in place.
bool clearExisting(const PlanEntry& entry, const fs::path& destination,
                   const std::optional<fs::path>& backupFolder, OverwriteMode mode, InstallThreadContext& context)
{
    const bool isPreset = firstComponent(entry.source) == kPresetsFolder;
    switch (mode)
    {
    case OverwriteMode::Skip:
        return false;
    case OverwriteMode::Delete:
    {
        fs::path doomedName = entry.relativePath;
        doomedName += "_delete";
        const auto doomed = joinInside(entry.destinationFolder, doomedName);
        if (!doomed) throw std::runtime_error(fmt::format("ERROR: '{}' cannot be deleted inside its folder.",
                                                          destination.string()));
        fs::rename(destination, *doomed); // replaces an older "_delete" file
        fs::remove(*doomed);
        if (isPreset) context.replacedPresets.push_back(destination);
        return true;
    }
    case OverwriteMode::Replace:
    {
        if (!backupFolder) return true; // the extraction below fails and is counted
        const auto backup = joinInside(*backupFolder, entry.source);
        if (!backup)
            throw std::runtime_error(
                fmt::format("ERROR: backup of '{}' would leave the backup folder.", entry.source.generic_string()));
        fs::create_directories(backup->parent_path());
        if (!AM_FilesystemSupport::move(destination, *backup))
            throw std::runtime_error(fmt::format("ERROR: could not move '{}' to '{}'.", destination.string(),
                                                 backup->string()));
        if (isPreset) context.replacedPresets.push_back(destination);
        return true;
    }
    default:
        throw std::runtime_error("ERROR: overwrite mode invalid.");
    }
}

void placeFile(const PlanEntry& entry, const fs::path& destination, const std::optional<fs::path>& backupFolder,
               Reader& reader, OverwriteMode mode, InstallThreadContext& context)
{
    if (entry.exists)
    {
        if (!clearExisting(entry, destination, backupFolder, mode, context)) return;
    }
    else if (firstComponent(entry.source) == kPresetsFolder)
    {
        context.newPresets.push_back(destination);
    }

    const fs::path parent = destination.parent_path();
    std::error_code ec;
    if (!fs::exists(parent, ec))
    {
        fs::create_directories(parent, ec);
        if (ec)
        {
            const std::string text =
                fmt::format("Destination parent directory '{}' could not be created. Could not copy '{}', error: '{}'",
                            parent.string(), entry.source.generic_string(), ec.message());
            countError(context, text);
            logFormatted("Error: {}", text);
            return;
        }
    }
    AM_FilesystemSupport::fixPermissions(parent);
    if (!reader.extractFile(entry.source, destination)) countError(context, reader.lastError());
}

} // namespace

bool isSkippedByNameFilter(const fs::path& name)
{
    for (const fs::path& part : name)
        if (const std::string text = part.string(); !text.empty() && text.front() == '.') return true;
    if (firstComponent(name) == "__MACOSX") return true;
    const std::string last = name.filename().string();
    const auto dot = last.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = last.substr(dot);
    return extension == ".json" || extension == ".plist" || extension == ".xml";
}

InstallPlan planInstall(const Reader& reader, const FolderMap& map, const UnchangedWindow& window,
                        std::set<std::string>& moduleNames, bool installNks)
{
    const boost::any* value = reader.getUserData(ConfigKey::kSubProduct);
    if (!value) throw boost::bad_any_cast();
    const auto& subProducts = boost::any_cast<const std::vector<std::string>&>(*value);

    InstallPlan plan;
    for (const Entry& entry : reader.entries())
    {
        if (isSkippedByNameFilter(entry.name)) continue;
        const auto target = map.map(entry.name, subProducts, installNks);
        if (!target) continue;

        if (firstComponent(entry.name) == "Modules")
        {
            auto part = entry.name.begin();
            if (++part != entry.name.end()) moduleNames.insert(part->string());
        }

        PlanEntry planned{entry.name, target->destinationFolder, target->relativePath, entry.folder, false, false};
        const auto destination = destinationOf(planned);
        if (!destination || (!entry.folder && target->relativePath.empty()))
        {
            logFormatted("ERROR: install leaves out '{}': its destination is not inside '{}'.",
                         entry.name.generic_string(), target->destinationFolder.string());
            continue;
        }

        std::error_code ec;
        const bool present = fs::exists(*destination, ec) && !ec;
        if (entry.folder)
        {
            if (!present) plan.entries.push_back(std::move(planned));
            continue;
        }
        if (present)
        {
            planned.exists = true;
            struct stat st{};
            const bool timed = ::stat(destination->c_str(), &st) == 0;
            const std::int64_t written = timed ? static_cast<std::int64_t>(st.st_mtime) : 0;
            if (timed && window.from <= written && written <= window.to)
                planned.identical = true;
            else
                planned.identical = entry.crc && *entry.crc == crcOfFile(*destination);
            if (!planned.identical)
            {
                ++plan.conflicts;
                ++plan.toInstall;
            }
        }
        else
        {
            ++plan.toInstall;
        }
        plan.entries.push_back(std::move(planned));
    }
    return plan;
}

void InstallPlan::execute(const std::optional<fs::path>& backupFolder, Reader& reader, OverwriteMode mode,
                          InstallThreadContext& context, AM_DisplayInfo::Progress& progress) const
{
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const PlanEntry& entry = entries[i];
        if (!entry.identical)
        {
            if (const auto destination = destinationOf(entry))
            {
                if (entry.isDirectory)
                    placeFolder(*destination, context);
                else
                    placeFile(entry, *destination, backupFolder, reader, mode, context);
            }
            else
            {
                const std::string text = fmt::format("destination of '{}' is not inside '{}'",
                                                     entry.source.generic_string(), entry.destinationFolder.string());
                countError(context, text);
                logFormatted("Error: {}", text);
            }
        }
        progress.setProgress(n == 1 ? 100.0f : static_cast<float>(i) * 100.0f / static_cast<float>(n - 1));
    }
}

std::optional<fs::path> makeBackupFolder(const fs::path& base, const std::string& kind, const std::string& name)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string folderName =
        fmt::format("Y{}M{}D{}h{}m{}s{}-{}-{}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec, kind, receiptFileName(name));
    try
    {
        fs::path folder = base / folderName;
        if (fs::exists(folder)) folder = AM_STD::parseNumberSuffix(base, folderName, AM_STD::kNoLengthLimit, "");
        if (folder.empty()) return std::nullopt;
        fs::create_directories(folder);
        return folder;
    }
    catch (const std::exception& e)
    {
        logFormatted("Error: backup folder '{}' could not be created - {}", (base / folderName).string(), e.what());
        return std::nullopt;
    }
}

} // namespace AM_FileArchive
