/*
 * Writes favourite marks to a JSON file, applies such a file to the library, reads its header, and
 * clears marks. A mark is an index into the first tag group; export turns it into a member name
 * and import looks it up under that same name. Presets travel as stored folder, name and
 * extension, which import resolves to preset IDs of the receiving library. Export logs its
 * exceptions, while import and scan hand theirs back as text in the result.
 */
#include "presets/tags/AM_FavouritesFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetFormat.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"

namespace AM_Presets
{

namespace
{
using json = nlohmann::json;

// Export, import and scan all go through this one name; a changed value would no longer match
// files already written.
const char* const kMarksMember = "tag-category-fav";

// The marks the favourites group holds: "Junk" and the numbered ones.
std::int32_t markCount(AM_Tags::Description& tags)
{
    // Without groups the count is 0, so the loops over all marks run zero times.
    if (tags.groups.empty()) return 0;
    return static_cast<std::int32_t>(tags.groups.front()->tags.size());
}

// Throws when the file cannot be opened or its text is not JSON, an empty file included; the
// callers turn both into their error text.
json readDocument(const std::u16string& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the file");
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}
} // namespace

// Digits are read from index 10, so at least 11 bytes are needed. The cap keeps long digit runs
// from overflowing: "Favourite 1234" goes 1, 12, 123, 1000 and ends as -1. "Favourite 0" is -1
// too, since mark 0 is spelled "Junk".
std::int32_t favouriteMarkFromName(const std::string& name)
{
    if (name == "Junk") return 0;
    if (!name.starts_with("Favourite") || name.size() < 11) return -1;
    std::int32_t number = 0;
    std::size_t i = 10;
    // Digits past the range only need to keep the number out of it.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        number = std::min(number * 10 + (name[i] - '0'), 1000);
    if (i == 10) return -1;
    return number >= 1 && number <= 99 ? number : -1;
}

// No range check here: 100 gives "Favourite 100", which favouriteMarkFromName reads back as -1.
std::string favouriteMarkName(std::int32_t mark)
{
    return mark == 0 ? "Junk" : "Favourite " + std::to_string(mark);
}

// Without a mark the numbered ones are exported and Junk is left out; Junk is written only when
// mark is 0. A mark beyond the group throws from at() before the file is opened, so an existing
// file keeps its content.
void Database::Impl::exportFavourites(const std::string& path, const std::string& manufacturer,
                                      const std::string& mainProduct, const std::string& subProduct,
                                      std::optional<std::int32_t> mark)
{
    try
    {
        json document = {{"file_type", "favourites"},
                         {"manufacturer", manufacturer},
                         {"main_product", mainProduct},
                         {"sub_product", subProduct}};
        json& marks = document[kMarksMember] = json::object();
        std::vector<std::int32_t> wanted;
        if (mark)
            wanted.push_back(*mark);
        else
            for (std::int32_t m = 1; m < markCount(*tags); ++m)
                wanted.push_back(m);
        for (const std::int32_t m : wanted)
        {
            const auto& group = *tags->groups.at(0);
            const std::int64_t tagID = group.tags.at(static_cast<std::size_t>(m)).id;
            // Assigned before the query runs, so a mark without presets still appears, as an empty
            // array.
            json& entries = marks[favouriteMarkName(m)] = json::array();
            for (const PresetInfo& p : queryPresets(queryPresetsWithFavourites(tagID, true)))
                entries.push_back({{"db_path", AM_STD::wideToUtf8(p.storedFolder)},
                                   {"name", p.name},
                                   {"extension", p.extension}});
        }
        // Serialised before the file is touched, so a text that cannot be written (broken
        // UTF-8 in a name) leaves an existing file as it was.
        const std::string text = document.dump(4) + "\n";
        std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
        if (!out)
        {
            AM_STD::logFormatted("ERROR: Could not open/create file at '{}'", path);
            return;
        }
        // Turned on only after the open check, because enabling exceptions on a stream that has
        // already failed throws at once.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out << text;
        // Closed by hand so that a failing final flush throws into the catch below; the destructor
        // would swallow it.
        out.close();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("Error writing favourties file to {} - {}", path, e.what());
    }
}

// Without sourceMark every mark of the group is read, Junk included. With targetMark all sources
// land on that one mark: source 3 and target 5 put the presets under "Favourite 3" on mark 5.
// Entries are applied one by one, so marks set before a malformed entry throws stay set.
FavouritesImportResult Database::Impl::importFavourites(const std::u16string& path,
                                                        const std::string& manufacturer,
                                                        const std::string& mainProduct,
                                                        const std::string& subProduct,
                                                        std::optional<std::int32_t> sourceMark,
                                                        std::optional<std::int32_t> targetMark)
{
    FavouritesImportResult result;
    try
    {
        const json document = readDocument(path);
        const struct
        {
            const char* member;
            const char* label;
            const std::string& expected;
        } identity[] = {{"manufacturer", "manufacturer", manufacturer},
                        {"main_product", "main product", mainProduct},
                        {"sub_product", "sub product", subProduct}};
        for (const auto& field : identity)
        {
            const json& value = document.at(field.member);
            // Compared as JSON values, so a value that is no string also counts as different; get
            // then throws and the catch reports it instead of this message.
            if (value != json(field.expected))
            {
                result.error = std::string(field.label) + " is " + value.get<std::string>() +
                               ", but expected " + field.expected + ".";
                return result;
            }
        }
        std::vector<std::int32_t> sources;
        if (sourceMark)
            sources.push_back(*sourceMark);
        else
            for (std::int32_t m = 0; m < markCount(*tags); ++m)
                sources.push_back(m);
        for (const std::int32_t source : sources)
        {
            const std::int32_t target = targetMark.value_or(source);
            // operator[] on a const json requires an existing key, hence contains first. A file
            // without marks changes nothing and gives no error.
            if (!document.is_object() || !document.contains(kMarksMember) ||
                !document[kMarksMember].is_object())
                continue;
            const json& marks = document[kMarksMember];
            const auto member = marks.find(favouriteMarkName(source));
            if (member == marks.end()) continue;
            for (const json& entry : *member)
            {
                const std::string written = entry.at("db_path").get<std::string>();
                const std::string extension = entry.at("extension").get<std::string>();
                const std::string name = entry.at("name").get<std::string>();
                std::string folder = written;
                // The lookup uses backslashes whichever slash the file holds; the log line below
                // keeps the folder as written.
                std::replace(folder.begin(), folder.end(), '/', '\\');
                const auto presetID = getPresetID(name, extension, folder);
                // An unknown preset is only logged: the import goes on and result.error stays
                // empty.
                if (!presetID)
                {
                    AM_STD::logFormatted("Error: file '{}/{}{}' not found. Can not apply {}.", written, name,
                                         extension, favouriteMarkName(target));
                    continue;
                }
                // A preset that already carries the target mark is not written again.
                if (getPresetTagInRange(*presetID) != target) setPresetTagInRange(*presetID, target);
            }
        }
    }
    catch (const std::exception& e)
    {
        result.error = "Error reading favourites file " + AM_STD::wideToUtf8(path) + " - " + e.what();
    }
    return result;
}

// Fields are filled in order, so on an error those read before the failure keep their values
// beside the error text.
FavouritesFileInfo readFavouritesFileInfo(const std::u16string& path)
{
    FavouritesFileInfo info;
    try
    {
        const json document = readDocument(path);
        info.manufacturer = document.at("manufacturer").get<std::string>();
        info.mainProduct = document.at("main_product").get<std::string>();
        info.subProduct = document.at("sub_product").get<std::string>();
        for (const auto& [name, entries] : document.at(kMarksMember).items())
            info.marks.push_back(favouriteMarkFromName(name));
    }
    catch (const std::exception& e)
    {
        info.error = "Error scanning favourites file " + AM_STD::wideToUtf8(path) + " - " + e.what();
    }
    return info;
}

FavouritesFileInfo Database::Impl::scanFavouritesFile(const std::u16string& path)
{
    return readFavouritesFileInfo(path);
}

// Without a list the numbered marks are cleared and Junk stays; an empty list clears nothing.
void Database::Impl::clearFavouriteMarks(const std::optional<std::vector<std::int32_t>>& marks)
{
    std::vector<std::int32_t> cleared;
    if (marks)
        cleared = *marks;
    else
        for (std::int32_t m = 1; m < markCount(*tags); ++m)
            cleared.push_back(m);
    for (const std::int32_t mark : cleared)
    {
        // Caught per mark, so one failing DELETE does not keep the remaining marks from being
        // cleared.
        try
        {
            AM_Sqlite::statement s(db, "DELETE FROM main.tagMap WHERE tagID=?;");
            s.bind_int64(1, mark);
            s.step();
        }
        catch (const std::runtime_error& e)
        {
            AM_STD::logPrintf("sqlite error:%s\n", e.what());
        }
    }
    // Reached even when a DELETE failed or the list was empty.
    bumpChangeCount();
}

} // namespace AM_Presets
