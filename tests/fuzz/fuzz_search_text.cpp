// Random bytes as a search text: whatever the user types, the search folder's statements
// stay inside their folder and keep junk out. A text SQLite refuses is fine (the folder then
// shows nothing); a text that finds a preset outside the folder, or a junk preset, is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
struct Library
{
    Library() : db(AM_Sqlite::open_database(":memory:"))
    {
        AM_Sqlite::exec(db, "CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT "
                            "NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
                            "CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);"
                            "INSERT INTO presets VALUES(1,'Bass a',1,'\\Local',0,'b','c','d','e'),"
                            "(2,'Lead b',1,'\\Local\\Sub',0,'a','b','c','d'),"
                            "(3,'Pad a',1,'\\User',0,'a','b','c','d'),"
                            "(4,'Junk a',1,'\\Local',0,'a','b','c','d');"
                            "INSERT INTO tagMap VALUES(4,0),(1,10000),(3,10000);");
        auto favourites = std::make_unique<AM_Tags::TagGroup>();
        favourites->name = "Favourites";
        favourites->addTag({0, "Junk", {}});
        favourites->addTag({1, "Favourite 1", {}});
        tags.groups.push_back(std::move(favourites));
    }
    AM_Sqlite::database db;
    AM_Tags::Description tags;
};

void run(const Library& library, const AM_Presets::SearchStatement& statement, bool listing)
{
    try
    {
        AM_Sqlite::statement rows(library.db, statement.sql);
        for (std::size_t i = 0; i < statement.params.size(); ++i)
            rows.bind_text(static_cast<int>(i + 1), statement.params[i]);
        while (rows.step())
        {
            const std::int64_t value = rows.column_int64_or(0, -1);
            // Only presets 1 and 2 lie in \Local without being junk.
            if (listing ? (value != 1 && value != 2) : (value < 0 || value > 2)) std::abort();
        }
    }
    catch (const AM_Sqlite::sqlite_exception&)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Library library;
    AM_Presets::SearchItem item;
    item.searchString.assign(reinterpret_cast<const char*>(data), size);
    run(library, item.countSql(library.tags, std::nullopt, u"\\Local", false), false);
    run(library, item.listSql(library.tags, std::nullopt, u"\\Local", false), true);
    item.tagsIncluded = {10000};
    run(library, item.listSql(library.tags, std::nullopt, u"\\Local", false), true);
    return 0;
}
