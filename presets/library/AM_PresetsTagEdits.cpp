/*
 * Reads and edits the rows of main.tagMap that tie a preset to its tags, using the tag description
 * in memory to find groups, limits and ID ranges. Single edits run one statement and then bump the
 * change counter, while the bulk insert leaves the counter to its caller. The favourite mark is an
 * ordinary tag row whose ID lies in the range of the "Favourites" group, so setting and reading it
 * both start from markRowOf. No transaction is opened here. The public edits and queries turn a
 * runtime error into a log line and a plain result, except presetTagIDs, which lets it through to
 * its caller.
 */
#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

namespace AM_Presets
{

namespace
{
const char* const kInsertTagSQL = "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);";
// A preset may carry at most this many tags of the sub-groups of "Categories".
constexpr std::int64_t kCategoryTagLimit = 10;

void logSqliteError(const std::runtime_error& e)
{
    AM_STD::logPrintf("sqlite error:%s\n", e.what());
}

// Prepares, binds the integers in order and steps once; true when the step is done.
template <class... I>
bool runOnce(const AM_Sqlite::database& db, const char* sql, I... values)
{
    AM_Sqlite::statement s(db, sql);
    // SQLite numbers parameters from 1, and the comma fold runs left to right, so the values must
    // be passed in the order of the question marks.
    int index = 1;
    (s.bind_int64(index++, static_cast<std::int64_t>(values)), ...);
    return !s.step();
}
} // namespace

// Steps a prepared statement kept in the library object, so it must be reset before binding and
// must not be started again while the loop is reading.
std::vector<std::int64_t> Database::Impl::presetTagIDs(std::int64_t presetID)
{
    std::vector<std::int64_t> ids;
    presetTags.reset().bind_int64(presetID);
    while (presetTags.step())
        ids.push_back(presetTags.next_int64());
    presetTags.drop();
    return ids;
}

// A failed query also gives false, so false does not prove that the row is absent.
bool Database::Impl::hasPresetTag(std::int64_t presetID, std::int64_t tagID)
{
    try
    {
        AM_Sqlite::statement s(db, "SELECT COUNT(presetID) FROM main.tagMap WHERE presetID=? AND tagID=?;");
        s.bind_int64(1, presetID);
        s.bind_int64(2, tagID);
        return s.step() && s.column_flag();
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
        return false;
    }
}

// True means the preset carries the tag afterwards; a tag it already had adds no second row and
// leaves the change counter alone.
bool Database::Impl::addPresetTag(std::int64_t presetID, std::int64_t tagID)
{
    if (tagID == -1) return false;
    try
    {
        const auto* group = tags->groupOfTag(tagID);
        const auto* categories = tags->findGroupByName("Categories");
        if (group && group->parentID && categories)
        {
            std::int64_t inCategories = 0;
            for (const std::int64_t id : presetTagIDs(presetID))
            {
                const auto* g = tags->groupOfTag(id);
                if (g && g->parentID && *g->parentID == categories->id) ++inCategories;
            }
            // With nine such tags the tenth still goes in; with ten, 10 >= 10 refuses.
            if (inCategories >= kCategoryTagLimit) return false;
        }
        if (hasPresetTag(presetID, tagID)) return true;
        const bool done = runOnce(db, kInsertTagSQL, presetID, tagID);
        bumpChangeCount();
        return done;
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
        return false;
    }
}

// Applies neither the category limit nor the duplicate check, so the caller answers for both. It
// stops at the first failure, and rows inserted before that stay unless the caller's transaction
// is rolled back.
bool Database::Impl::tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs)
{
    try
    {
        if (tagIDs.empty()) return true;
        AM_Sqlite::statement insert(db, kInsertTagSQL);
        for (const std::int64_t tag : tagIDs)
        {
            insert.bind_int64(1, presetID);
            insert.bind_int64(2, tag);
            if (insert.step()) return false;
            // A stepped statement must be rewound before SQLite accepts new bindings for the next
            // tag.
            insert.rewind();
        }
        return true;
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("Database::Impl::tagsNoCheck - sqlite error:%s\n", e.what());
        return false;
    }
}

bool Database::Impl::deletePresetTag(std::int64_t presetID, std::int64_t tagID)
{
    try
    {
        // A DELETE that matches no row still completes, so removing a tag the preset lacks also
        // gives true and bumps the counter.
        const bool done =
            runOnce(db, "DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;", presetID, tagID);
        bumpChangeCount();
        return done;
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
        return false;
    }
}

// Both ends belong to the range; if lowest is above highest, nothing matches and the result is
// still true.
bool Database::Impl::deletePresetTagsInRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest)
{
    try
    {
        const bool done = runOnce(db, "DELETE FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;",
                                  presetID, lowest, highest);
        bumpChangeCount();
        return done;
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
        return false;
    }
}

std::int64_t Database::Impl::countPresetTags(std::int64_t presetID)
{
    try
    {
        // Tags below 10000 are left out: a preset with tags 9999, 10000 and 10001 counts 2.
        AM_Sqlite::statement s(db,
                               "SELECT COUNT(tagID) FROM main.tagMap WHERE presetID=? AND tagID >= 10000;");
        s.bind_int64(1, presetID);
        return s.step() ? s.column_int64_or(0, 0) : 0;
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
        return 0;
    }
}

// The favourites group's ID range and the preset's mark in it, if it has one; false when the
// description has no "Favourites" group.
bool Database::Impl::markRowOf(const AM_Sqlite::database& on, std::int64_t presetID, std::int64_t& first,
                               std::int64_t& last, std::optional<std::int64_t>& old)
{
    const auto* favourites = tags->findGroupByName("Favourites");
    if (!favourites || favourites->tags.empty()) return false;
    // Taking the ends of the list as the range relies on the group's tags being in ascending ID
    // order.
    first = favourites->tags.front().id;
    last = favourites->tags.back().id;
    AM_Sqlite::statement s(on,
                           "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
    s.bind_int64(1, presetID);
    s.bind_int64(2, first);
    s.bind_int64(3, last);
    // Clears whatever the caller passed in, so an empty value reliably means that no mark was
    // found.
    old.reset();
    if (s.step()) old = s.column_int64_or(0, 0);
    return true;
}

// Moves the preset to the mark at a position in the "Favourites" list, with -1 clearing it.
// Everything, the counter included, goes through the given connection, so it belongs to whatever
// transaction is open there.
void Database::Impl::setPresetTagInRangeOn(const AM_Sqlite::database& on, std::int64_t presetID,
                                           std::int32_t markIndex)
{
    try
    {
        std::int64_t first = 0, last = 0;
        std::optional<std::int64_t> old;
        const auto* favourites = tags->findGroupByName("Favourites");
        if (!favourites) return;
        // With five marks, -1 to 4 pass. The size is cast to signed because an unsigned comparison
        // would turn -1 into a huge number and reject it.
        if (markIndex < -1 || markIndex >= static_cast<std::int32_t>(favourites->tags.size()))
        {
            AM_STD::logPrintf(
                "ERROR[AM_Presets::Database::Impl::setPresetTagInRange]: no favourite mark %d\n", markIndex);
            return;
        }
        if (!markRowOf(on, presetID, first, last, old)) return;
        // An existing mark is deleted or changed in place, so the preset doesn't gain a second
        // one; clearing a mark that isn't there writes nothing and leaves the counter as it is.
        if (old)
        {
            if (markIndex == -1)
                runOnce(on, "DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;", presetID, *old);
            else
                runOnce(on, "UPDATE main.tagMap SET tagID=? WHERE presetID=? AND tagID=?;",
                        favourites->tags[static_cast<std::size_t>(markIndex)].id, presetID, *old);
            bumpChangeCountOn(on);
        }
        else if (markIndex != -1)
        {
            runOnce(on, kInsertTagSQL, presetID, favourites->tags[static_cast<std::size_t>(markIndex)].id);
            bumpChangeCountOn(on);
        }
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
    }
}

// Gives the mark's tag ID, not the list position that setPresetTagInRangeOn takes. No mark, no
// group and a failed query all give an empty result.
std::optional<std::int32_t> Database::Impl::getPresetTagInRange(std::int64_t presetID)
{
    try
    {
        std::int64_t first = 0, last = 0;
        std::optional<std::int64_t> old;
        if (!markRowOf(db, presetID, first, last, old) || !old) return std::nullopt;
        return static_cast<std::int32_t>(*old);
    }
    catch (const std::runtime_error& e)
    {
        logSqliteError(e);
        return std::nullopt;
    }
}

} // namespace AM_Presets
