/*
 * Composes SQL text and its bound values side by side, then runs listings and turns their rows
 * into PresetInfo. Folder conditions append their values as their text is added, so the order of
 * params has to match the order of the placeholders. Listings share the aliases p and m, and the
 * junk filter is added as a last condition. queryPresets() is where a listing is run and, on
 * request, sorted.
 */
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
// Shuts out presets that carry tag 0. The m inside the subquery is its own and hides the joined m
// outside.
const std::string kJunkExclusion = "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

// The limit on tagID stands in the ON part, so a preset without a mark stays in the list with a
// NULL mark; in the WHERE it would drop out. A preset with several marks gives several rows.
std::string markJoin()
{
    return "LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < " + std::to_string(kFirstTagID);
}

// Writes the WHERE only if there is something to put in it. The condition's values are copied
// first and the folder's appended, matching their order in the text. The condition is inserted
// without parentheses, so one with OR at its top level must bring its own.
bound_sql withTagsTail(std::string head, const bound_sql& condition, bool includeJunk,
                       const std::optional<std::u16string>& folder)
{
    bound_sql s{std::move(head), condition.params};
    if (!includeJunk || !condition.sql.empty() || folder)
    {
        std::string parts;
        auto add = [&](const std::string& part)
        {
            if (!parts.empty()) parts += " AND ";
            parts += part;
        };
        if (!condition.sql.empty()) add(condition.sql);
        if (folder) add(folderCondition(*folder, "p.path", s.params));
        if (!includeJunk) add(kJunkExclusion);
        s.sql += " WHERE " + parts;
    }
    s.sql += ";";
    return s;
}
} // namespace

// For "\Local\Bass" the values are the path itself and "\Local\Bass\*". The separator before the
// star lets "\Local\Bass\Deep" in and keeps "\Local\Bass Backup" out.
std::string subtreeCondition(const std::string& column, const std::u16string& folder,
                             std::vector<std::string>& params)
{
    const std::string path = AM_STD::wideToUtf8(folder);
    params.push_back(path);
    params.push_back(AM_Sqlite::glob_escape(path) + "\\*");
    return "(" + column + " = ? OR " + column + " GLOB ?)";
}

bound_sql subtreeCondition(const std::string& column, const std::u16string& folder)
{
    bound_sql s;
    s.sql = subtreeCondition(column, folder, s.params);
    return s;
}

std::string folderCondition(const std::u16string& folder, const std::string& column,
                            std::vector<std::string>& params)
{
    // The general pattern would put a second backslash after the root's own, and "\Local" has just
    // one, so the root gets a pattern of its own.
    if (!folder.empty() && folder.back() == u'\\') return column + " GLOB '\\*'";
    return subtreeCondition(column, folder, params);
}

// The join delivers the mark to show, the subquery chooses the presets. Testing m.tagID directly
// would fail for a tag such as 10500, as the join lets through nothing from 10000 up.
bound_sql queryPresetsWithFavourites(std::int64_t tagID, bool includeJunk,
                                     const std::optional<std::u16string>& folder)
{
    bound_sql s{kListColumns + "FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND "
                               "m.tagID < 10000 WHERE ",
                {}};
    if (folder) s.sql += folderCondition(*folder, "p.path", s.params) + " AND ";
    s.sql += "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=" + std::to_string(tagID);
    s.sql += includeJunk ? ");" : ") AND " + kJunkExclusion + ";";
    return s;
}

// Does without the mark join, so a preset with several marks is counted once.
bound_sql countPresets(std::int64_t tagID, bool includeJunk, const std::optional<std::u16string>& folder)
{
    bound_sql s{"SELECT COUNT(p.presetID) FROM main.presets p WHERE ", {}};
    if (folder) s.sql += folderCondition(*folder, "p.path", s.params) + " AND ";
    s.sql += "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=" + std::to_string(tagID);
    s.sql += includeJunk ? ");" : ") AND " + kJunkExclusion + ";";
    return s;
}

bound_sql queryPresetsWithTags(const bound_sql& condition, bool includeJunk,
                               const std::optional<std::u16string>& folder)
{
    return withTagsTail(kListColumns + "FROM main.presets p " + markJoin(), condition, includeJunk, folder);
}

// Shares join and conditions with queryPresetsWithTags(), so the number equals the rows that
// listing returns.
bound_sql countPresetsWithTags(const bound_sql& condition, bool includeJunk,
                               const std::optional<std::u16string>& folder)
{
    return withTagsTail("SELECT COUNT(*) FROM main.presets p " + markJoin(), condition, includeJunk, folder);
}

// With "Pad" twice in the given folder and once elsewhere, this counts 3, because the folder
// limits just the inner search for names; queryDuplicateNames() would list the 2 inside the
// folder.
bound_sql countDuplicateNames(const std::optional<std::u16string>& folder)
{
    bound_sql s{"SELECT COUNT(p.presetID) FROM presets p WHERE p.name IN (SELECT p.name FROM presets p ", {}};
    if (folder) s.sql += "WHERE " + folderCondition(*folder, "p.path", s.params) + " ";
    s.sql += "GROUP BY p.name HAVING COUNT(*) > 1);";
    return s;
}

bound_sql queryDuplicateNames(const std::optional<std::u16string>& folder)
{
    bound_sql s{kListColumns + "FROM presets p LEFT JOIN tagMap m ON m.presetID = p.presetID AND m.tagID < " +
                    std::to_string(kFirstTagID) + " WHERE ",
                {}};
    if (folder) s.sql += folderCondition(*folder, "p.path", s.params) + " AND ";
    s.sql += "p.name IN (SELECT name FROM presets GROUP BY name HAVING COUNT(name) > 1) ORDER BY p.name "
             "COLLATE NOCASE";
    return s;
}

bound_sql countPresetInFolder(std::int64_t presetID, const std::optional<std::u16string>& folder)
{
    bound_sql s{"SELECT COUNT(*) FROM main.presets p WHERE p.presetID = " + std::to_string(presetID), {}};
    if (folder) s.sql += " AND " + folderCondition(*folder, "p.path", s.params);
    s.sql += ";";
    return s;
}

std::vector<PresetInfo> Database::Impl::queryPresets(const std::string& sql, const NameComparison& compare)
{
    return queryPresets(bound_sql{sql, {}}, compare);
}

// Without a comparison the rows keep the order SQLite gave them. Errors are not caught here and go
// to the caller.
std::vector<PresetInfo> Database::Impl::queryPresets(const bound_sql& statement,
                                                     const NameComparison& compare)
{
    AM_Sqlite::statement rows(db, statement);
    std::vector<PresetInfo> presets = readPresetRows(rows);
    if (compare)
    {
        // Wide names are filled in before the sort, so the conversion is done once per preset and
        // not at each comparison.
        for (auto& p : presets)
            if (p.wideName.empty()) p.wideName = AM_STD::utf8ToWideLenient(p.name);
        // compare(b, a) > 0 means b belongs after a, which gives ascending order. Equal names
        // yield false both ways, as std::sort demands, but their order among themselves is not
        // fixed.
        std::sort(presets.begin(), presets.end(),
                  [&](const PresetInfo& a, const PresetInfo& b)
                  { return compare(b.wideName, a.wideName) > 0; });
    }
    return presets;
}

} // namespace AM_Presets
