/*
 * Carries favourite marks across a rebuild of the preset tables, in which presetIDs may change.
 * The marks are copied to main.favDump under path, name and format, and restoreFavourites() later
 * looks up the presetID these have in the target database and writes the marks there.
 * dumpFavourites() works on the library's own connection under libraryMutex; the other methods use
 * the connection they are given and take no lock. A separate importer reads marks from an older
 * list file.
 */
#include <filesystem>
#include <string>
#include <string_view>

#include "AM_Files/AM_FileView.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetFormat.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

namespace AM_Presets
{

namespace
{
// Yields one row per mark, so a preset with two marks appears twice. The INSERT into favDump names
// no columns, so the order here must stay that of the existing table, which was itself created
// from this SELECT.
constexpr const char* kDumpSelect =
    "SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, main.tagMap m "
    "WHERE m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;";

// Printable ASCII from the space to the tilde; control bytes and those from 0x7F up act as
// separators in the old list file.
bool isTokenByte(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Builds a stored path: "Local" with "\Bass" gives "\Local\Bass", and with "Bass" the same, as the
// missing separator is added.
std::string underDomain(const char* domain, const std::string& folder)
{
    std::string stored = std::string("\\") + domain;
    if (!folder.starts_with('\\')) stored += '\\';
    return stored + folder;
}
} // namespace

// Replaces the whole dump with the library's present marks. The caller must not hold libraryMutex,
// which is not recursive. The immediate transaction takes the write lock at once, so no other
// connection can write between the check for the table and the copy.
bool Database::Impl::dumpFavourites(bool log)
{
    std::lock_guard<std::mutex> hold(libraryMutex);
    const auto begin = std::chrono::steady_clock::now();
    try
    {
        // The old dump goes only with the new one written: a dump that fails keeps the marks
        // the last one saved.
        AM_Sqlite::transaction frame(db, AM_Sqlite::transaction::Kind::immediate);
        const bool existed = AM_Sqlite::table_exists(db, "main.favDump");
        if (existed) AM_Sqlite::exec(db, "DELETE FROM main.favDump");
        const char* label = existed ? "dump favourites" : "create & dump favourites";
        AM_Sqlite::statement dump(
            db, std::string(existed ? "INSERT INTO main.favDump " : "CREATE TABLE main.favDump AS ") +
                    kDumpSelect);
        // Neither INSERT nor CREATE TABLE AS returns rows, so a row here means failure, and the
        // frame is left without a commit.
        if (dump.step()) return false;
        frame.commit();
        if (log) logTiming(label, begin);
        return true;
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return false;
    }
}

// If the dump holds presets A and B but the library only A, the rows of A are dropped and written
// anew from tagMap, so a mark since removed from A disappears, while B keeps its saved marks.
bool Database::Impl::refreshFavouritesDump(const AM_Sqlite::database& on, bool log)
{
    const auto begin = std::chrono::steady_clock::now();
    try
    {
        // Only the presets the library still holds: a dump made before the tables were
        // rebuilt names presets that are no longer in them, and keeps their marks.
        if (AM_Sqlite::table_exists(on, "main.favDump"))
        {
            AM_Sqlite::exec(
                on, "DELETE FROM main.favDump WHERE EXISTS (SELECT 1 FROM main.presets p WHERE "
                    "p.path = favDump.path AND p.name = favDump.name AND p.format = favDump.format);");
            AM_Sqlite::exec(on, std::string("INSERT INTO main.favDump ") + kDumpSelect);
        }
        else
            AM_Sqlite::exec(on, std::string("CREATE TABLE main.favDump AS ") + kDumpSelect);
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return false;
    }
    if (log) logTiming("refresh favourites dump", begin);
    return true;
}

// Empties the table without dropping it, so a later dump takes the INSERT path. An error is logged
// and not reported to the caller.
void Database::Impl::cleanFavouritesDump(const AM_Sqlite::database& on, bool log)
{
    const auto begin = std::chrono::steady_clock::now();
    try
    {
        // A library's first scan has no dump to clean.
        if (AM_Sqlite::table_exists(on, "main.favDump")) AM_Sqlite::exec(on, "DELETE FROM main.favDump");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
    if (log) logTiming("clean favourites", begin);
}

void Database::Impl::restoreFavourites(const AM_Sqlite::database& target, bool log)
{
    if (!AM_Sqlite::table_exists(target, "main.favDump")) return;
    const auto begin = std::chrono::steady_clock::now();
    try
    {
        // The first tag group supplies the marks, whose IDs count from 0. With 10 tags in it,
        // marks 0 to 9 are restored and a dumped 10 is skipped; without any groups the count is 0
        // and no mark passes.
        const auto* favourites = tags && !tags->groups.empty() ? tags->groups.front().get() : nullptr;
        const std::int64_t markCount = favourites ? static_cast<std::int64_t>(favourites->tags.size()) : 0;
        AM_Sqlite::statement rows(target, "SELECT path, name, format, tagID FROM main.favDump;");
        AM_Sqlite::statement find(target,
                                  "SELECT presetID FROM main.presets WHERE path=? AND name=? and format=?;");
        AM_Sqlite::statement insert(target, "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
        while (rows.step())
        {
            const std::int64_t tagID = rows.column_int64_or(3, 0);
            if (tagID >= markCount) continue;
            std::string path = rows.column_text(0);
            // Stored paths are separated by backslashes, so a dumped path with slashes is
            // converted or it would match no preset.
            for (char& c : path)
                if (c == '/') c = '\\';
            find.bind_text(1, path);
            find.bind_text(2, rows.column_text(1));
            find.bind_int64(3, rows.column_int64_or(2, 0));
            if (find.step())
            {
                insert.bind_int64(1, find.column_int64_or(0, 0));
                insert.bind_int64(2, tagID);
                insert.step();
                insert.rewind();
            }
            // Rewound whether or not a preset was found, so the next row can be bound. A dump row
            // without its preset is passed over and stays in favDump.
            find.rewind();
        }
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
    if (log) logTiming("favourites restore", begin);
}

// Reads the list as runs of printable bytes. A run starting with a backslash sets the folder for
// the names after it; any other run is a preset file that receives the mark markIndex if found.
// SQLite errors are not caught here and reach the caller.
void Database::Impl::restoreOldFavourites(const AM_Sqlite::database& on, const std::u16string& listFile,
                                          std::int32_t markIndex, bool log)
{
    const std::filesystem::path path(listFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    const auto begin = std::chrono::steady_clock::now();
    // An empty list has nothing to map and nothing to apply.
    const AM_FileView::Buffer view = std::filesystem::file_size(path, ec) == 0 || ec
                                         ? AM_FileView::Buffer()
                                         : AM_FileView::createFileMapView(path);
    const std::string_view bytes = view.text();
    AM_Sqlite::statement find(on, "SELECT presetID FROM main.presets WHERE path=? AND name=? AND format=?;");
    std::string local, user;

    const auto lookUp = [&](const std::string& folder,
                            const std::filesystem::path& file) -> std::optional<std::int64_t>
    {
        // The previous lookup may have returned while still on its row, so the rewind comes before
        // the new bindings.
        find.rewind();
        find.bind_text(1, folder);
        find.bind_text(2, file.stem().string());
        find.bind_int64(3, formatFromExtension(file.extension().string()));
        if (find.step()) return find.column_int64_or(0, 0);
        return std::nullopt;
    };
    const auto apply = [&](const std::string& token)
    {
        if (token.starts_with('\\'))
        {
            // The last character, the closing separator, is cut: "\Bass\" becomes "\Bass", since
            // stored folders end without one.
            const std::string folder = token.substr(0, token.size() - 1);
            if (log) AM_STD::logPrintf("old favourite path: '%s'", folder.c_str());
            local = underDomain("Local", folder);
            user = underDomain("User", folder);
            return;
        }
        const std::filesystem::path file(token);
        auto presetID = lookUp(local, file);
        // The Local folder has precedence; User is tried only when Local lacks the file.
        if (!presetID) presetID = lookUp(user, file);
        if (presetID) setPresetTagInRangeOn(on, *presetID, markIndex);
        if (log)
            AM_STD::logPrintf("old favourite file: '%s' %s", token.c_str(), presetID ? "found" : "not found");
    };

    // The last byte of the file never belongs to a token: the older product wrote a closing
    // byte after the last name.
    const std::size_t end = bytes.empty() ? 0 : bytes.size() - 1;
    std::string token;
    // The extra pass at i == end flushes the last name. For "\Bass\", a zero byte, "Pad.kpz" and a
    // closing byte, 15 in all, end is 14: index 6 applies the folder and index 14 the file. With
    // an empty list, i < end fails at once and no byte is read.
    for (std::size_t i = 0; i <= end; ++i)
    {
        if (i < end && isTokenByte(static_cast<unsigned char>(bytes[i])))
        {
            token += bytes[i];
            continue;
        }
        if (!token.empty()) apply(token);
        token.clear();
    }
    if (log) logTiming("restore old favourites", begin);
}

} // namespace AM_Presets
