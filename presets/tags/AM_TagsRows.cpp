/*
 * Writes group and tag rows with bound SQL parameters and resolves names back to their IDs. Each
 * call prepares its own statement on the caller's connection, binds by position and steps it once,
 * so nothing is kept between calls. A tag lookup takes a group ID, so the group has to be resolved
 * first.
 */
#include "presets/tags/AM_TagsRows.h"

#include <algorithm>

#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_Tags
{

namespace
{
const std::string kInsertGroupSQL =
    "INSERT INTO tagGroups(tagGroupID, name, mode, parentID, alt) VALUES(?,?,?,?,?);";
const std::string kInsertTagSQL = "INSERT INTO tags(tagID, name, tagGroupID, alt) VALUES(?,?,?,?);";

// An absent text is stored as SQL NULL, which stays distinct from a present but empty one.
void bindOptionalText(AM_Sqlite::statement& s, int index, const std::optional<std::string>& text)
{
    if (text)
        s.bind_text(index, *text);
    else
        s.bind_null(index);
}
} // namespace

void insertTagGroup(const AM_Sqlite::database& db, std::int64_t tagGroupID, const std::string& name,
                    std::int32_t mode, std::optional<std::int64_t> parentID,
                    const std::optional<std::string>& alt)
{
    AM_Sqlite::statement s(db, kInsertGroupSQL);
    s.bind_int64(1, tagGroupID);
    s.bind_text(2, name);
    s.bind_int64(3, mode);
    // A group without a parent must hold NULL here, because the top-level search in findTagGroupID
    // tests parentID IS NULL.
    if (parentID)
        s.bind_int64(4, *parentID);
    else
        s.bind_null(4);
    bindOptionalText(s, 5, alt);
    s.step();
}

void insertTag(const AM_Sqlite::database& db, std::int64_t tagID, const std::string& name,
               std::int64_t tagGroupID, const std::optional<std::string>& alt)
{
    // A row that fails is dropped and the caller carries on; with no return value, the log is the
    // only sign of it.
    try
    {
        AM_Sqlite::statement s(db, kInsertTagSQL);
        s.bind_int64(1, tagID);
        s.bind_text(2, name);
        s.bind_int64(3, tagGroupID);
        bindOptionalText(s, 4, alt);
        s.step();
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
}

std::optional<std::int64_t> findTagGroupID(const AM_Sqlite::database& db, const Description* description,
                                           const std::string& name, std::optional<std::int64_t> parentID)
{
    try
    {
        // Two texts are needed because parentID=NULL is never true in SQL, so binding a null would
        // miss every top-level group. Only the first text has a second placeholder, hence the
        // conditional bind.
        AM_Sqlite::statement s(
            db, parentID ? "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID=?;"
                         : "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID IS NULL;");
        s.bind_text(1, name);
        if (parentID) s.bind_int64(2, *parentID);
        if (s.step()) return s.column_int64_or(0, 0);
        // Reached only when no row matched. The first group in the description's order with an
        // exactly equal alternative name wins, whatever its parent; a null description skips this
        // step.
        if (description)
            for (const auto& g : description->groups)
                if (std::find(g->altNames.begin(), g->altNames.end(), name) != g->altNames.end())
                    return g->id;
        return std::nullopt;
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return std::nullopt;
    }
}

std::optional<std::int64_t> findTagID(const AM_Sqlite::database& db, const std::string& name,
                                      std::int64_t tagGroupID)
{
    AM_Sqlite::statement s(db, "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;");
    s.bind_text(1, name);
    s.bind_int64(2, tagGroupID);
    if (!s.step()) return std::nullopt;
    return s.column_int64_or(0, -1);
}

} // namespace AM_Tags
