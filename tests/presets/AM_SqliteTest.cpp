/*
 * Exercises the AM_Sqlite wrapper against real SQLite databases, from error classes and schema
 * lookups to escaping, column reading and transactions. The error-code cases run on an in-memory
 * database, while the fixture tests run on a new file database in a temporary folder, since WAL
 * journaling and attaching need real files. GoogleTest builds a new fixture for each test, so
 * tables made in one test are not there in the next. The transaction cases open their own database
 * and judge the outcome by the rows left once the frame is gone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <typeinfo>

#include "PresetsTestSupport.h"
#include "support/LogCapture.h"

using namespace AM_Sqlite;

namespace
{
struct CodeCase
{
    int code;
    // A reference is enough here: the objects that typeid yields live until the program ends.
    const std::type_info& type;
};

// The primary codes select their class; anything else, extended codes and the step results
// included, the base class itself.
const CodeCase codeCases[] = {
    {1, typeid(exceptions::error)},     {5, typeid(exceptions::busy)},
    {6, typeid(exceptions::locked)},    {8, typeid(exceptions::readonly)},
    {10, typeid(exceptions::ioerr)},    {11, typeid(exceptions::corrupt)},
    {14, typeid(exceptions::cantopen)}, {19, typeid(exceptions::constraint)},
    {21, typeid(exceptions::misuse)},   {26, typeid(exceptions::notadb)},
    {261, typeid(sqlite_exception)},    {266, typeid(sqlite_exception)},
    {100, typeid(sqlite_exception)},    {101, typeid(sqlite_exception)},
    {27, typeid(sqlite_exception)},
};

class SqliteCodes : public testing::TestWithParam<CodeCase>
{
};

// typeid on a reference to a polymorphic object gives its dynamic type, so the comparison is
// exact. A class derived from the expected one fails too, which a plain catch by type would let
// through.
TEST_P(SqliteCodes, ThrowsTheClassOfTheCodeWithCodesInTheText)
{
    auto db = open_database(":memory:");
    try
    {
        throw_error(db, GetParam().code);
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(typeid(e), GetParam().type) << GetParam().code;
        // The fixed text on both sides pins the whole number: code 10 cannot pass by matching the
        // start of 100 or 101.
        EXPECT_NE(std::string(e.what()).find(" (rc=" + std::to_string(GetParam().code) + ", ext="),
                  std::string::npos)
            << e.what();
        // Leaving here keeps FAIL below for the case where throw_error returns normally.
        return;
    }
    FAIL() << "nothing thrown";
}
INSTANTIATE_TEST_SUITE_P(All, SqliteCodes, testing::ValuesIn(codeCases));

class SqliteLayer : public testing::Test
{
protected:
    TempFolder folder;
    // Must stay below folder: its initialiser uses folder, and members are destroyed in reverse
    // order, so the connection goes before the folder does.
    database db = open_database(folder.file("main.db"));
};

TEST_F(SqliteLayer, QueryInt64WithoutARowThrowsTheBaseClassNamingDone)
{
    exec(db, "CREATE TABLE t(v INT);");
    try
    {
        query_int64(db, "SELECT v FROM t;");
        FAIL() << "no row gave a value";
    }
    catch (const sqlite_exception& e)
    {
        EXPECT_EQ(typeid(e), typeid(sqlite_exception));
        // 101 is SQLITE_DONE, the step result when a query has no further row.
        EXPECT_NE(std::string(e.what()).find("(rc=101"), std::string::npos) << e.what();
    }
    // A row holding NULL is different from no row: it reads as 0 and nothing is thrown.
    exec(db, "INSERT INTO t VALUES(NULL);");
    EXPECT_EQ(query_int64(db, "SELECT v FROM t;"), 0);
}

TEST_F(SqliteLayer, ObjectExistsLooksInTheNamedSchemaOrByTheLastPiece)
{
    exec(db, "CREATE TABLE inMain(v INT); CREATE INDEX ix ON inMain(v);");
    writeTagsDatabase(folder.file("other.db"), 1);
    attach_database(db, folder.wide("other.db"), "other");
    EXPECT_TRUE(table_exists(db, "inMain"));
    EXPECT_TRUE(table_exists(db, "main.inMain"));
    EXPECT_TRUE(index_exists(db, "ix"));
    // The name exists, but as an index, so the object's kind has to match as well as its name.
    EXPECT_FALSE(table_exists(db, "ix"));
    EXPECT_TRUE(table_exists(db, "other.tagGlobals"));
    EXPECT_FALSE(table_exists(db, "tagGlobals")); // main's own schema table
    EXPECT_FALSE(table_exists(db, "main.tagGlobals"));
    // Three pieces: the last one, looked up in main.
    EXPECT_TRUE(table_exists(db, "x.y.inMain"));
    // The middle piece does not select a schema: tagGlobals is searched in main and not found,
    // although other.tagGlobals exists.
    EXPECT_FALSE(table_exists(db, "x.other.tagGlobals"));
    // An unknown schema is an error, not a plain "does not exist".
    EXPECT_THROW(table_exists(db, "notAttached.inMain"), std::runtime_error);
}

// The expected map must equal the table's columns in both directions, names and declared types
// alike. An untyped column has the type "", and NOT NULL on b is not part of its type.
TEST_F(SqliteLayer, TableHasColumnsIsStrict)
{
    exec(db, "CREATE TABLE t(a TEXT, b INT NOT NULL, c);");
    writeTagsDatabase(folder.file("other.db"), 1);
    attach_database(db, folder.wide("other.db"), "other");
    struct Case
    {
        std::string table;
        std::map<std::string, std::string> columns;
        bool expected;
    };
    const Case cases[] = {
        {"t", {{"a", "TEXT"}, {"b", "INT"}, {"c", ""}}, true},
        {"t", {{"a", "TEXT"}, {"b", "INT"}}, false},                       // the table has one more
        {"t", {{"a", "text"}, {"b", "INT"}, {"c", ""}}, false},            // letter case of a type
        {"t", {{"a", "TEXT"}, {"b", "INT"}, {"c", ""}, {"d", ""}}, false}, // one expected is missing
        {"other.tagGlobals", {{"creation", "INT"}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table_has_columns(db, c.table, c.columns), c.expected)
            << c.table << " " << c.columns.size();
}

// An apostrophe would end an SQL string literal early if the path were pasted in unescaped.
// Reading 42 back shows that the attached schema is the file just written.
TEST_F(SqliteLayer, AttachFindsAFileWhosePathHoldsAnApostrophe)
{
    writeTagsDatabase(folder.file("Bob's tags.db"), 42);
    attach_database(db, folder.wide("Bob's tags.db"), "tagsDB");
    EXPECT_EQ(query_int64(db, "SELECT creation FROM tagsDB.tagGlobals;"), 42);
}

TEST_F(SqliteLayer, JournalModesMapToTheirNumbers)
{
    // A new file database starts in SQLite's default DELETE mode, number 2.
    EXPECT_EQ(get_journal_mode(db), 2);
    const std::pair<const char*, int> modes[] = {{"WAL", 6},     {"DELETE", 2}, {"truncate", 3},
                                                 {"PERSIST", 4}, {"MEMORY", 5}, {"off", 1}};
    for (const auto& [mode, expected] : modes)
    {
        exec(db, std::string("PRAGMA journal_mode=") + mode + ";");
        EXPECT_EQ(get_journal_mode(db), expected) << mode;
    }
}

TEST_F(SqliteLayer, GlobEscapeMakesEveryWildcardLiteral)
{
    // Each bracket becomes a set of one character: "[" turns into "[[]" and "]" into "[]]", since
    // GLOB takes a "]" right after the opening bracket literally.
    EXPECT_EQ(glob_escape("Bob's [old]"), "Bob's [[]old[]]");
    EXPECT_EQ(glob_escape("a*b?"), "a[*]b[?]");
    exec(db, "CREATE TABLE p(path TEXT);");
    // The paths are decoys for one another. Unescaped, \a?\* would also match \ab\x, and \a[b]\*
    // would match \ab\x instead of \a[b]\x.
    for (const char* path : {"\\a*\\x", "\\ab\\x", "\\a?\\x", "\\a[b]\\x", "\\ab]\\x"})
    {
        statement insert(db, "INSERT INTO p VALUES(?);");
        insert.bind_text(1, path);
        insert.step();
    }
    struct Case
    {
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {{"\\a*", "\\a*\\x"}, {"\\a?", "\\a?\\x"}, {"\\a[b]", "\\a[b]\\x"}};
    for (const auto& c : cases)
    {
        statement s(db, "SELECT path FROM p WHERE path GLOB ?;");
        // The trailing star is added after escaping, so it stays a wildcard for whatever lies
        // below the folder.
        s.bind_text(1, glob_escape(c.folder) + "\\*");
        std::vector<std::string> found;
        while (s.step())
            found.push_back(s.column_text(0));
        EXPECT_EQ(found, std::vector<std::string>{c.expected}) << c.folder;
    }
}

TEST_F(SqliteLayer, ColumnReadersKeepBytesAndTellNull)
{
    exec(db, "CREATE TABLE t(a, b, c);");
    statement insert(db, "INSERT INTO t VALUES(?, ?, ?);");
    // The length is given because a view built from the bare literal would stop at the zero byte
    // and hold just "x".
    insert.bind_text(1, std::string_view("x\0y", 3));
    insert.bind_null(2);
    // 5000000000 does not fit in 32 bits, so a reader that narrows the value would show up below.
    insert.bind_int64(3, 5000000000LL);
    insert.step();
    statement s(db, "SELECT a, b, c FROM t;");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column_text(0), std::string("x\0y", 3));
    // NULL reads as empty text, so telling it from a stored "" takes the optional reader or a
    // fallback value such as -7.
    EXPECT_EQ(s.column_text(1), "");
    EXPECT_EQ(s.column_int64_or(1, -7), -7);
    EXPECT_FALSE(s.column_optional_int64(1));
    EXPECT_EQ(s.column_optional_int64(2), 5000000000LL);
    statement flag(db, "SELECT b FROM t;");
    ASSERT_TRUE(flag.step());
    EXPECT_FALSE(flag.column_flag());
}

TEST_F(SqliteLayer, QuerySlotRebindsAndReadsInOrder)
{
    exec(db, "CREATE TABLE t(k INT, v TEXT); INSERT INTO t VALUES(1, 'one'), (2, 'two');");
    static const std::string sql = "SELECT k, v FROM t WHERE k=?;";
    query slot(db, sql);
    // Key 2 comes before key 1 so that the second pass must replace the bound value and start
    // again at the first column. The next_ readers take no index, so they have to be called in the
    // order of the SELECT list.
    for (const auto& [key, text] : {std::pair{2, "two"}, std::pair{1, "one"}})
    {
        ASSERT_TRUE(slot.reset().bind_int64(key).step());
        EXPECT_EQ(slot.next_int64(), key);
        EXPECT_EQ(slot.next_text(), text);
    }
    // After drop() the slot is still usable: the following reset() has to make it ready again.
    slot.drop();
    EXPECT_TRUE(slot.reset().bind_int64(1).step());
}

struct TransactionCase
{
    const char* name;
    int leaveBy; // 0 commit, 1 runtime error, 2 logic error, 3 not a standard exception
    std::int64_t rowsAfter;
};

class SqliteTransaction : public testing::TestWithParam<TransactionCase>
{
};

// Only a commit keeps the rows; any exception, of whatever kind, rolls the frame back.
TEST_P(SqliteTransaction, KeepsRowsOnlyWhenCommitted)
{
    TempFolder folder;
    auto db = open_database(folder.file("t.db"));
    exec(db, "CREATE TABLE t(v INT);");
    try
    {
        // The frame is destroyed at the end of the try block or, after a throw, while the stack
        // unwinds, so its rollback is finished before the handler and the count below run.
        transaction frame(db);
        exec(db, "INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");
        switch (GetParam().leaveBy)
        {
        case 1:
            throw std::runtime_error("runtime");
        case 2:
            throw std::logic_error("logic");
        case 3:
            throw 3;
        default:
            frame.commit();
        }
    }
    catch (...)
    {
    }
    // SQLite refuses BEGIN while a transaction is open, which is why the pair below proves that
    // the frame has ended.
    EXPECT_EQ(query_int64(db, "SELECT count(*) FROM t;"), GetParam().rowsAfter);
    // No transaction is left open behind.
    EXPECT_NO_THROW(exec(db, "BEGIN TRANSACTION; END TRANSACTION;"));
}
INSTANTIATE_TEST_SUITE_P(All, SqliteTransaction,
                         testing::Values(TransactionCase{"commit", 0, 2}, TransactionCase{"runtime", 1, 0},
                                         TransactionCase{"logic", 2, 0}, TransactionCase{"other", 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteLayer, BeginInsideATransactionLogsAndThrows)
{
    TestLogCapture log;
    transaction outer(db);
    // SQLite does not nest BEGIN and answers with the generic code 1, hence exceptions::error. As
    // the inner constructor throws, its destructor does not run, and the outer frame remains the
    // one in charge.
    EXPECT_THROW(transaction inner(db), exceptions::error);
    EXPECT_EQ(log.countContaining("SQLlite error in BEGIN TRANSACTION: #1-"), 1);
}

} // namespace
