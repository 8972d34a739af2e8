#include "presets/sqlite/AM_Sqlite.h"

// A shared object that carries the preset library's SQLite, as the plug-in will: the test
// beside it checks that none of SQLite's symbols leave it.
extern "C" __attribute__((visibility("default"))) int sarvoPresetsProbe()
{
    auto db = AM_Sqlite::open_database(":memory:");
    return static_cast<int>(AM_Sqlite::query_int64(db, "SELECT 1;"));
}
