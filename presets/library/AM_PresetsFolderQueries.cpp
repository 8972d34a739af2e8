#include "presets/library/AM_PresetsFolderQueries.h"

#include <algorithm>

#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/sqlite/AM_Sqlite.h"

namespace AM_Presets
{

namespace
{
const std::string kListColumns = "SELECT p.presetID, p.name, p.path, p.format, m.tagID ";
const std::string kJunkExclusion = "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

std::string markJoin()
{
    return "LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < " + std::to_string(kFirstTagID);
}

std::string withTagsTail(const std::string& condition, bool includeJunk,
                         const std::optional<std::u16string>& folder)
{
    std::string sql;
    if (!includeJunk || !condition.empty() || folder)
    {
        std::string parts;
        auto add = [&](const std::string& part)
        {
            if (!parts.empty()) parts += " AND ";
            parts += part;
        };
        if (!condition.empty()) add(condition);
        if (folder) add(folderCondition(*folder, "p.path"));
        if (!includeJunk) add(kJunkExclusion);
        sql += " WHERE " + parts;
    }
    return sql + ";";
}
} // namespace

std::string subtreeCondition(const std::string& column, const std::u16string& folder)
{
    const std::string path = AM_STD::wideToUtf8(folder);
    return "(" + column + "=" + AM_Sqlite::quoted(path) + " OR " + column + " GLOB " +
           AM_Sqlite::quoted(AM_Sqlite::glob_escape(path) + "\\*") + ")";
}

std::string folderCondition(const std::u16string& folder, const std::string& column)
{
    if (!folder.empty() && folder.back() == u'\\') return column + " GLOB '\\*'";
    return subtreeCondition(column, folder);
}

std::string queryPresetsWithFavourites(std::int64_t tagID, bool includeJunk,
                                       const std::optional<std::u16string>& folder)
{
    std::string sql = kListColumns +
                      "FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND "
                      "m.tagID < 10000 WHERE ";
    if (folder) sql += folderCondition(*folder, "p.path") + " AND ";
    sql += "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=" + std::to_string(tagID);
    sql += includeJunk ? ")" : ") AND " + kJunkExclusion + ";";
    return sql + ";";
}

std::string countPresets(std::int64_t tagID, bool includeJunk, const std::optional<std::u16string>& folder)
{
    std::string sql = "SELECT COUNT(p.presetID) FROM main.presets p WHERE ";
    if (folder) sql += folderCondition(*folder, "p.path") + " AND ";
    sql += "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=" + std::to_string(tagID);
    sql += includeJunk ? ");" : ") AND " + kJunkExclusion + ";";
    return sql;
}

std::string queryPresetsWithTags(const std::string& condition, bool includeJunk,
                                 const std::optional<std::u16string>& folder)
{
    return kListColumns + "FROM main.presets p " + markJoin() + withTagsTail(condition, includeJunk, folder);
}

std::string countPresetsWithTags(const std::string& condition, bool includeJunk,
                                 const std::optional<std::u16string>& folder)
{
    return "SELECT COUNT(*) FROM main.presets p " + markJoin() + withTagsTail(condition, includeJunk, folder);
}

std::string countDuplicateNames(const std::optional<std::u16string>& folder)
{
    std::string sql =
        "SELECT COUNT(p.presetID) FROM presets p WHERE p.name IN (SELECT p.name FROM presets p ";
    if (folder) sql += "WHERE " + folderCondition(*folder, "p.path") + " ";
    return sql + "GROUP BY p.name HAVING COUNT(*) > 1);";
}

std::string queryDuplicateNames(const std::optional<std::u16string>& folder)
{
    std::string sql = kListColumns +
                      "FROM presets p LEFT JOIN tagMap m ON m.presetID = p.presetID AND m.tagID < " +
                      std::to_string(kFirstTagID) + " WHERE ";
    if (folder) sql += folderCondition(*folder, "p.path") + " AND ";
    return sql + "p.name IN (SELECT name FROM presets GROUP BY name HAVING COUNT(name) > 1) ORDER BY p.name "
                 "COLLATE NOCASE";
}

std::string countPresetInFolder(std::int64_t presetID, const std::optional<std::u16string>& folder)
{
    std::string sql = "SELECT COUNT(*) FROM main.presets p WHERE p.presetID = " + std::to_string(presetID);
    if (folder) sql += " AND " + folderCondition(*folder, "p.path");
    return sql + ";";
}

std::vector<PresetInfo> Database::Impl::queryPresets(const std::string& sql, const NameComparison& compare)
{
    return queryPresetsWithParams(sql, {}, compare);
}

std::vector<PresetInfo> Database::Impl::queryPresetsWithParams(const std::string& sql,
                                                               const std::vector<std::string>& params,
                                                               const NameComparison& compare)
{
    AM_Sqlite::statement rows(db, sql);
    int index = 1;
    for (const auto& p : params)
        rows.bind_text(index++, p);
    std::vector<PresetInfo> presets = readPresetRows(rows);
    if (compare)
    {
        for (auto& p : presets)
            if (p.wideName.empty()) p.wideName = AM_STD::utf8ToWideLenient(p.name);
        std::sort(presets.begin(), presets.end(),
                  [&](const PresetInfo& a, const PresetInfo& b)
                  { return compare(b.wideName, a.wideName) > 0; });
    }
    return presets;
}

} // namespace AM_Presets
