/*
 * Works out a file-type key for a path, first from the extension and then, for presets and
 * favourites, from names stored in the file. determinteTypeFromFile settles missing paths and
 * folders itself and hands the rest to the matching entry of scannerTable. The preset scanners go
 * through readHeaderKeys, scanHeaderKeys and findHeaderValue, which search one read-only view of
 * the file. Exceptions raised on that path end in determinteTypeFromFile as a log line and an
 * empty result. Separately, readMetaData runs the meta parser with a MetaDelegate that copies the
 * wanted texts into the returned struct.
 */
#include "presets/manager/AM_PresetFileType.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "AM_Files/AM_FileView.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/manager/AM_PresetManagerNames.h"
#include "presets/tags/AM_FavouritesFile.h"

namespace AM_Parser
{

namespace
{

// Names preset headers carry (older spellings, and spaced sub-names such as "Sarvo Pro"),
// to the name the product has now.
const std::map<std::string, std::string>& productNameMap()
{
    // Keys must match the header text byte for byte. currentProductName returns views into the
    // mapped strings, which works because this map lives until the process ends and is not changed
    // once built.
    static const std::map<std::string, std::string> map{{"Sarvo Lite", "SarvoLite"},
                                                        {"Sarvo Pro", "SarvoPro"}};
    return map;
}

// From the last '.' of the file name, dot included, ASCII letters lower-cased.
std::string lowerExtension(const std::filesystem::path& path)
{
    // "Bass.v2.KPZ" gives ".kpz". A name without a dot gives an empty string, which matches no
    // table entry, while a file called just ".kpz" does count as having that extension.
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

using Scanner =
    std::function<TypeScanResult(const std::filesystem::path&, const std::optional<std::string>&)>;

// The extension alone decides here: the returned scanner ignores both of its arguments, so the
// file is not opened and an expected product changes nothing.
Scanner fixed(std::int32_t type)
{
    return [type](const std::filesystem::path&, const std::optional<std::string>&) {
        return TypeScanResult{type, {}, {}};
    };
}

TypeScanResult scanNativePreset(const std::filesystem::path& path, const std::optional<std::string>&)
{
    TypeScanResult result;
    if (!readHeaderKeys(path, result.module, result.product))
    {
        AM_STD::logPrintf("Error(determinteTypeFromFile): Can't parse kpz file %s", path.string().c_str());
        // No product was found, but scanHeaderKeys sets the module in that case too, so it is
        // still passed on.
        return {kNone, {}, result.module};
    }
    // Without a "#cm=" line the module is empty: the product is known but not what the preset is
    // for, so it counts as unrecognised. Names other than the two tested below are taken as
    // modules.
    if (result.module.empty())
        result.type = kNone;
    else if (result.module == "main")
        result.type = kKPZPreset;
    else if (result.module == "Tuning")
        result.type = kTune;
    else
        result.type = kModulePreset;
    return result;
}

TypeScanResult scanPluginPreset(const std::filesystem::path& path, const std::optional<std::string>& expected)
{
    TypeScanResult result;
    if (!readHeaderKeys(path, result.module, result.product))
    {
        AM_STD::logPrintf("Error(determinteTypeFromFile): Can't parse file '%s'", path.string().c_str());
        return {};
    }
    // The header's product has already been through currentProductName, so the caller has to pass
    // the current spelling: "SarvoPro" matches a header saying "Sarvo Pro". A mismatch still
    // returns product and module, with the type left at 0.
    if (expected && *expected != result.product) return result;
    if (result.module != "main") return result;
    // The registry compares the extension as written, so "X.FXP" is no VST2 preset here.
    if (auto registered = fileTypeForPath(path); registered && isFileTypeKindOf(*registered, kNativePatch))
        result.type = *registered;
    return result;
}

// A favourites file is read whole; one made for another product is none of ours.
TypeScanResult scanFavourites(const std::filesystem::path& path, const std::optional<std::string>& expected)
{
    const auto info = AM_Presets::readFavouritesFileInfo(AM_STD::wideOfPath(path));
    if (info.error || (expected && *expected != info.subProduct)) return {};
    return {::kFavourites, info.subProduct, std::string()};
}

struct ScannerEntry
{
    std::vector<std::string> extensions;
    Scanner scan;
};

const std::vector<ScannerEntry>& scannerTable()
{
    // Extensions are listed in lower case with their dot, because lowerExtension delivers them
    // that way and the comparison is exact.
    static const std::vector<ScannerEntry> table{
        {{".kpz"}, scanNativePreset},
        {{".fxp", ".vstpreset", ".tfx"}, scanPluginPreset},
        {{".ostra-soundset"}, fixed(kSoundset)},
        {{".ostra-fav"}, scanFavourites},
        {{".zip"}, fixed(kFolderPacked)},
        {{".tun"},
         [](const std::filesystem::path&, const std::optional<std::string>&) {
             return TypeScanResult{kTune, {}, "Tuning"};
         }},
        {{".wav"}, fixed(kWav_Audio)},
        {{".svg"}, fixed(kSVG_Image)},
        {{".png"}, fixed(kPNG_Image)},
        {{".osm"}, fixed(kOSM_Script)},
        {{".mid", ".midi"}, fixed(kMidiFile)},
        {{".json"}, fixed(kJSON)},
        {{".xml"}, fixed(kXML)},
    };
    return table;
}

} // namespace

bool findHeaderValue(std::string_view text, std::string_view key, std::string& value)
{
    // For the text "#AM=Sarvo Pro\r\n" and the key "#AM=", at is 0, start is 4 and end is 13,
    // which gives "Sarvo Pro". A line end straight after the key gives an empty value and true. On
    // false, value keeps what it held before.
    const auto at = text.find(key);
    if (at == std::string_view::npos) return false;
    const auto start = at + key.size();
    if (start >= text.size()) return false;
    const auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return false;
    value.assign(text.substr(start, end - start));
    return true;
}

bool scanHeaderKeys(std::string_view text, std::string& module, std::string& product)
{
    std::string value;
    module.clear();
    if (findHeaderValue(text, "#cm=", value))
    {
        module = AM_PresetManager::mapEnvelopeName(value);
        if (module == "PCore") module = "main";
    }
    // "M=" counts only at the start of a line: the line feed before it is part of the key,
    // so the first line never offers it.
    if (!findHeaderValue(text, "#AM=", product) && !findHeaderValue(text, "\nM=", product))
    {
        // findHeaderValue leaves its output alone when it fails, so without this a product from an
        // earlier call would survive.
        product.clear();
        return false;
    }
    // For a name that is not in the map the returned view points into product itself; building a
    // separate string first keeps the assignment from reading text it is overwriting.
    product = std::string(currentProductName(product));
    return true;
}

std::string_view currentProductName(std::string_view name)
{
    const auto& map = productNameMap();
    const auto mapped = map.find(std::string(name));
    return mapped != map.end() ? std::string_view(mapped->second) : name;
}

bool readHeaderKeys(const std::filesystem::path& path, std::string& module, std::string& product)
{
    std::error_code ec;
    // A file of zero length is settled before mapping, so that an empty view below can be taken as
    // a failure. If the size cannot be read, the mapping is tried anyway.
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
        return scanHeaderKeys({}, module, product);
    const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
    if (view.empty()) throw std::runtime_error("cannot map " + path.string());
    return scanHeaderKeys(view.text(), module, product);
}

TypeScanResult determinteTypeFromFile(const std::filesystem::path& path,
                                      const std::optional<std::string>& expectedProduct)
{
    try
    {
        const std::string extension = lowerExtension(path);
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status))
        {
            AM_STD::logPrintf("Error(determinteTypeFromFile): can't find file path:%s",
                              path.string().c_str());
            return {};
        }
        // Tested before the extension, so a folder called "Pads.zip" is kFolder and not
        // kFolderPacked.
        if (std::filesystem::is_directory(status)) return {kFolder, {}, {}};
        for (const auto& entry : scannerTable())
            for (const auto& candidate : entry.extensions)
                if (candidate == extension)
                {
                    TypeScanResult result = entry.scan(path, expectedProduct);
                    if (result.type != kNone) return result;
                    return {kNone, std::move(result.product), std::move(result.module)};
                }
        return {};
    }
    catch (...)
    {
        AM_STD::logPrintf("Error(determinteTypeFromFile): exception while accessing path:%s",
                          path.string().c_str());
        return {};
    }
}

void MetaDelegate::value(std::string_view key, std::string_view, std::string_view text,
                         std::optional<std::string_view>, std::int32_t)
{
    if (key == kAuthor)
        meta.author = text;
    else if (key == kUsage)
        meta.usage = text;
    else if (key == kDescription)
        meta.description = text;
    else if (key == kBank)
        meta.bank = text;
}

AM_Presets::PresetMetaData readMetaData(std::string_view text)
{
    AM_Presets::PresetMetaData meta;
    // The delegate keeps a reference to meta and fills it while parseMeta runs, so meta has to be
    // declared first and outlive it.
    MetaDelegate delegate(meta);
    parseMeta(text, delegate);
    return meta;
}

} // namespace AM_Parser
