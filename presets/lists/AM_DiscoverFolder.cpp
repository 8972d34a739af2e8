/*
 * Keeps a random pick of preset IDs from the list's display root, or from the whole library when
 * no root is set. rebuild draws the IDs, updates the shown count and notifies the library;
 * getPresets turns the stored IDs into items on each call, so row changes show without a new pick.
 * The pick then stays the same until the menu's Rebuild action, while path updates and folder
 * rebuilds draw only if there is none yet.
 */
#include <algorithm>
#include <random>
#include <unordered_set>

#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/sqlite/AM_Sqlite.h"

namespace
{

// One generator for every pick of the process, seeded once from the system: picks are
// meant to differ from one rebuild and one session to the next.
std::mt19937& generator()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// The statement over main.presets p with the scope's condition; head ends before WHERE.
AM_Sqlite::bound_sql inScope(const std::string& head, const std::optional<std::u16string>& scope)
{
    // The values that the condition binds are collected in params, in step with its placeholders.
    // Without a scope there is no condition and the whole table is meant.
    AM_Sqlite::bound_sql s{head, {}};
    if (scope) s.sql += " WHERE " + AM_Presets::folderCondition(*scope, "p.path", s.params);
    s.sql += ";";
    return s;
}

} // namespace

DiscoverFolder::DiscoverFolder(std::string n, std::int32_t count)
    : PresetFolderWithCountInName(std::move(n)), pickCount(count)
{
    draggable = false;
}

void DiscoverFolder::rebuild()
{
    ModulePresetList* list = getPresetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    if (!db) return;
    const std::optional<std::u16string> scope = PresetQueryFolder::displayRootOf(*list);
    // Cleared only after the database check, so the earlier pick survives while no database is at
    // hand.
    presetIDs.clear();
    // A negative count is raised to 0, because the cast to size_t would turn it into a huge
    // reservation.
    presetIDs.reserve(static_cast<std::size_t>(std::max(pickCount, 0)));
    try
    {
        const std::int32_t total = db->queryInt(inScope("SELECT COUNT(*) FROM main.presets p", scope));
        // Probing makes sense only if more presets are in scope than wanted; otherwise it could
        // never collect enough, and the other branch simply takes them all.
        if (pickCount < total)
        {
            const std::int64_t maxID =
                db->queryInt(inScope("SELECT MAX(p.presetID) FROM main.presets p", scope));
            // Draws from 0 to the highest ID, both included, so gaps in the IDs and presets out of
            // scope are misses that cost a probe. Every preset in scope is equally likely. With
            // 500 of them and a highest ID of 1000, about half of the first draws hit. An empty
            // scope gives the range 0 to 0.
            std::uniform_int_distribution<std::int64_t> draw(0, std::max<std::int64_t>(maxID, 0));
            std::vector<std::string> scopeParams;
            std::string sql = "SELECT COUNT(*) FROM main.presets p WHERE p.presetID = ?";
            if (scope) sql += " AND " + AM_Presets::folderCondition(*scope, "p.path", scopeParams);
            // Prepared once and reused for every probe; only the bound ID differs.
            AM_Sqlite::statement member(db->impl->database(), sql + ";");
            auto isMember = [&](std::int64_t id)
            {
                // A probe function that is set answers in place of the query.
                if (probe) return probe(*db, id, scope);
                try
                {
                    // SQLite accepts new bindings only after a reset, so this precedes them. The
                    // ID is parameter 1, and the scope's values follow from 2 in the order of the
                    // placeholders.
                    member.rewind();
                    member.bind_int64(1, id);
                    int index = 2;
                    for (const std::string& value : scopeParams)
                        member.bind_text(index++, value);
                    return member.step() && member.column_int64_or(0, 0) != 0;
                }
                catch (const std::exception&)
                {
                    return false; // a failed step is a miss
                }
            };
            std::unordered_set<std::int64_t> chosen;
            // Repeated IDs use up probes too. The limit ends the loop when hits are rare, and is
            // computed in 64 bits so that a large count does not overflow.
            const std::int64_t bound = static_cast<std::int64_t>(pickCount) * kProbesPerPick;
            for (std::int64_t probes = 0; static_cast<std::int32_t>(chosen.size()) < pickCount && probes < bound;
                 ++probes)
            {
                const std::int64_t candidate = draw(generator());
                if (!chosen.contains(candidate) && isMember(candidate))
                {
                    chosen.insert(candidate);
                    presetIDs.push_back(candidate);
                }
            }
            if (static_cast<std::int32_t>(presetIDs.size()) < pickCount)
            {
                // The probes ran out (a library emptied by a scan, or statements that keep
                // failing): the rest comes from the IDs in scope, read at once.
                std::vector<std::int64_t> rest;
                AM_Sqlite::statement all(db->impl->database(),
                                         inScope("SELECT p.presetID FROM main.presets p", scope));
                while (all.step())
                {
                    const std::int64_t id = all.column_int64_or(0, -1);
                    if (!chosen.contains(id)) rest.push_back(id);
                }
                // Shuffled so that the rest is a random choice as well, not the first rows the
                // query returns.
                std::shuffle(rest.begin(), rest.end(), generator());
                for (std::size_t i = 0; i < rest.size() && static_cast<std::int32_t>(presetIDs.size()) < pickCount; ++i)
                    presetIDs.push_back(rest[i]);
            }
        }
        else
        {
            for (const AM_Presets::PresetInfo& row : db->impl->queryPresets(
                     inScope("SELECT p.presetID, p.name, p.path, p.format FROM main.presets p", scope)))
                presetIDs.push_back(row.presetID);
            // All presets are taken here, so only their order is random.
            std::shuffle(presetIDs.begin(), presetIDs.end(), generator());
        }
    }
    catch (const std::exception& e)
    {
        // The folder keeps what was picked so far; the browser goes on.
        AM_STD::logFormatted("ERROR: Discover pick failed: {}", e.what());
    }
    // Reached after a failure too, so the count matches a partial pick and the browser is told of
    // it.
    shownCount = static_cast<std::int32_t>(presetIDs.size());
    updatePresetCount();
    db->impl->notifyFolderContentsChanged();
}

std::vector<PresetListItem> DiscoverFolder::getPresets()
{
    ModulePresetList* list = getPresetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    if (!db) return {};
    std::vector<PresetRecord> entries;
    entries.reserve(presetIDs.size());
    for (std::int64_t id : presetIDs)
    {
        try
        {
            // An ID whose preset has left the library gives no row and is passed over; it stays in
            // presetIDs.
            if (auto row = db->impl->getPresetInfo(id)) entries.push_back(PresetRecord::fromRow(std::move(*row)));
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR: Discover preset {} not readable: {}", id, e.what());
        }
    }
    // The count in the folder's name follows what could really be read: if 2 of 20 picked presets
    // are gone, it changes to 18.
    if (static_cast<std::int32_t>(entries.size()) != shownCount)
    {
        shownCount = static_cast<std::int32_t>(entries.size());
        updatePresetCount();
    }
    return PresetListItem::makeItems(std::move(entries), this);
}

void DiscoverFolder::updatePath()
{
    PresetFolderWithCountInName::updatePath();
    // An existing pick is kept, or the folder would change its contents with every path update. An
    // empty one, as from an empty library, is tried again each time.
    if (presetIDs.empty()) rebuild();
}

void DiscoverFolder::onFoldersRebuilt()
{
    if (presetIDs.empty()) rebuild();
}

bool DiscoverFolder::addMenuItems(PresetFolderMenu* menu, std::int32_t, std::uint32_t)
{
    if (menu) menu->addAction("Rebuild", 0, [this] { rebuild(); });
    return true;
}

AM_Graphic* DiscoverFolder::getIcon(iAM_ViewMan* viewMan, bool wanted)
{
    return findIconGraphic(viewMan, wanted, "BrowserIcon-DiscoverFolder");
}
