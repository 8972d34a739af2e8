#include "AM_Files/AM_FolderMap.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_DirectoryFinder.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

constexpr const char* kNksPresets = "NKS Presets";
constexpr const char* kNksPreviews = "NKS Previews";

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isSubProductKind(std::uint32_t kind)
{
    return kind == FolderMap::SubProduct || kind == FolderMap::SubProductPreview;
}

} // namespace

const std::vector<FolderMap::Row>& FolderMap::templates()
{
    static const std::vector<Row> rows = {
        {"Presets", DirectoryDomain::User, DirectoryType::Presets, SubProduct, {}, {}},
        {kNksPresets, DirectoryDomain::Common, DirectoryType::NKS, SubProduct, {}, {}},
        {kNksPreviews, DirectoryDomain::Common, DirectoryType::NKS, SubProductPreview, {}, {}},
        {"Documentation", DirectoryDomain::Common, DirectoryType::Documentation, KeepLayout, {}, {}},
        {"Modules", DirectoryDomain::Common, DirectoryType::Modules, KeepLayout, {}, {}},
        {"Wavetables", DirectoryDomain::Common, DirectoryType::Wavetables, KeepLayout, {}, {}},
        {"Tunefiles", DirectoryDomain::Common, DirectoryType::Tunefiles, 0, {}, {}},
    };
    return rows;
}

FolderMap FolderMap::build(const std::string& manufacturer, const std::string& mainProduct,
                           const std::vector<std::string>& subProducts, const Finder& finder)
{
    FolderMap map;
    for (const Row& row : templates())
    {
        for (const std::string& sub : subProducts)
        {
            // The dark edition installs its sibling's sets into the sibling's own folders.
            const std::string& product = (mainProduct == "QuintNoir" && sub == "Quint2") ? sub : mainProduct;
            const auto type = static_cast<std::int32_t>(row.type);
            const auto domain = static_cast<std::int32_t>(row.domain);
            const auto folder = finder ? finder(type, domain, manufacturer, product, sub, DirectoryCreateMode::PathOnly)
                                       : SFindDirectory(type, domain, manufacturer, product, sub,
                                                        DirectoryCreateMode::PathOnly);
            if (!folder)
            {
                logFormatted("FolderMap: Can't find mapping for sub-dir {}.", row.folder.string());
                continue;
            }
            Row found = row;
            found.destination = *folder;
            found.subProduct = sub;
            map.rows_.push_back(std::move(found));
        }
    }
    return map;
}

std::optional<FolderMap::Target> FolderMap::map(const fs::path& entry, const std::vector<std::string>& subProducts,
                                                bool includeNks) const
{
    std::vector<std::string> parts;
    for (const fs::path& part : entry)
        if (!part.empty()) parts.push_back(part.string());
    if (parts.empty()) return std::nullopt;
    const std::string& first = parts[0];
    const std::string second = parts.size() > 1 ? parts[1] : std::string();

    if (!includeNks && (first == kNksPresets || first == kNksPreviews)) return std::nullopt;

    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) {
        if (r.folder.string() != first) return false;
        return isSubProductKind(r.kind) ? r.subProduct == second : true;
    });
    if (row == rows_.end()) return std::nullopt;

    std::size_t stand = 0;
    if (isSubProductKind(row->kind))
    {
        if (parts.size() == 1) return std::nullopt;
        if (!subProducts.empty())
        {
            const auto hit = std::find_if(parts.begin(), parts.end(), [&](const std::string& part) {
                return std::any_of(subProducts.begin(), subProducts.end(),
                                   [&](const std::string& sub) { return equalsIgnoringAsciiCase(part, sub); });
            });
            if (hit == parts.end())
            {
                logFormatted("ERROR[map]: no subproduct for path {}", entry.string());
                return std::nullopt;
            }
            stand = static_cast<std::size_t>(hit - parts.begin());
        }
    }

    fs::path relative;
    for (std::size_t i = stand + 1; i < parts.size(); ++i)
        relative /= parts[i];

    if (row->kind == SubProductPreview)
    {
        if (relative.extension() == ".ogg")
            relative = relative.parent_path() / AM_FolderNames::kPreviews / relative.filename();
        else
            relative /= AM_FolderNames::kPreviews;
    }
    return Target{row->destination, relative};
}

} // namespace AM_FileArchive
