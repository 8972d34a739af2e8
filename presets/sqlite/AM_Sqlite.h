#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The one way into SQLite for the preset library, the tags database and the search lists.
//
// It owns handles only: a shared connection, prepared statements and reusable statement
// slots. Every failing SQLite call becomes an exception whose class follows the SQLite
// result code; all of them are standard runtime errors, so an operation's entry catches
// std::runtime_error, logs and returns its neutral value. Nothing in here catches.
//
// Connections are serialized (FULLMUTEX) with a private cache: a connection may serve more
// than one thread in turn (a directory rescan runs the preset scan on the main thread, on
// the scan's connection), each statement is used by one thread at a time.
// SQLite itself is linked statically with its symbols kept inside the plug-in, so a host's
// own SQLite and ours never meet.
namespace AM_Sqlite
{

// Shared ownership of one open connection; the last holder closes it.
using database = std::shared_ptr<sqlite3>;

class sqlite_exception : public std::runtime_error
{
public:
    explicit sqlite_exception(const std::string& message) : std::runtime_error(message) {}
};

namespace exceptions
{
#define AM_SQLITE_EXCEPTION(name)                                                                            \
    class name : public sqlite_exception                                                                     \
    {                                                                                                        \
    public:                                                                                                  \
        explicit name(const std::string& message) : sqlite_exception(message) {}                             \
        name(const name&) = default;                                                                         \
    };
AM_SQLITE_EXCEPTION(error)
AM_SQLITE_EXCEPTION(internal)
AM_SQLITE_EXCEPTION(perm)
AM_SQLITE_EXCEPTION(abort)
AM_SQLITE_EXCEPTION(busy)
AM_SQLITE_EXCEPTION(locked)
AM_SQLITE_EXCEPTION(nomem)
AM_SQLITE_EXCEPTION(readonly)
AM_SQLITE_EXCEPTION(interrupt)
AM_SQLITE_EXCEPTION(ioerr)
AM_SQLITE_EXCEPTION(corrupt)
AM_SQLITE_EXCEPTION(notfound)
AM_SQLITE_EXCEPTION(full)
AM_SQLITE_EXCEPTION(cantopen)
AM_SQLITE_EXCEPTION(protocol)
AM_SQLITE_EXCEPTION(empty)
AM_SQLITE_EXCEPTION(schema)
AM_SQLITE_EXCEPTION(toobig)
AM_SQLITE_EXCEPTION(constraint)
AM_SQLITE_EXCEPTION(mismatch)
AM_SQLITE_EXCEPTION(misuse)
AM_SQLITE_EXCEPTION(nolfs)
AM_SQLITE_EXCEPTION(auth)
AM_SQLITE_EXCEPTION(format)
AM_SQLITE_EXCEPTION(range)
AM_SQLITE_EXCEPTION(notadb)
#undef AM_SQLITE_EXCEPTION
} // namespace exceptions

// How often this process met a file that read as damaged (a corrupt page, a file that is no
// database): throw_error counts each such error, in any connection, and the preset manager's
// log callback what SQLite met on its own. Compared across a session, since it cannot tell
// which file it was.
std::atomic<std::uint64_t>& damage_reports();
// READWRITE | CREATE | FULLMUTEX | PRIVATECACHE; path in UTF-8.
database open_database(const std::string& path);
// Throws the class of the result code (compared whole: extended codes and the step results
// 100 and 101 throw sqlite_exception itself) with "<errstr> (rc=<rc>, ext=<ext>): <errmsg>".
[[noreturn]] void throw_error(sqlite3* db, int resultCode);
[[noreturn]] inline void throw_error(const database& db, int resultCode)
{
    throw_error(db.get(), resultCode);
}
// The file of an attached schema ("main" for the connection's own file), as SQLite names it.
std::string database_filename(const database& db, const std::string& schema);
// One or more statements without parameters (DDL, PRAGMAs, transaction verbs).
void exec(const database& db, const std::string& sql);

// SQL with "?" placeholders and the texts they take, in order. Whatever comes from outside
// the program (paths, names, search texts) travels in params, never in the SQL text.
struct bound_sql
{
    std::string sql;
    std::vector<std::string> params;
};

class statement
{
public:
    statement() = default;
    statement(const database& db, const std::string& sql);
    // Prepared with the texts bound to ?1, ?2 ... in order.
    statement(const database& db, const bound_sql& bound);
    statement(statement&& other) noexcept;
    statement& operator=(statement&& other) noexcept;
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    ~statement();

    sqlite3_stmt* get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }

    // Binding goes through these so that a failed bind throws like every other call.
    void bind_int64(int index, std::int64_t value);
    void bind_text(int index, std::string_view text);
    void bind_null(int index);
    // One step: true on a row, false when done; any other result throws.
    bool step();
    // reset and clear_bindings, for the next round of the same statement.
    void rewind();

    std::int64_t column_int64_or(int index, std::int64_t fallback) const;
    std::optional<std::int64_t> column_optional_int64(int index) const;
    bool column_flag() const;
    std::string column_text(int index) const;
    // None for NULL.
    std::optional<std::string> column_optional_text(int index) const;
    std::u16string column_wide_text() const;

private:
    void finalize() noexcept;

    database db;
    sqlite3_stmt* handle = nullptr;
};

// A statement slot with fixed SQL text, for statements an owner runs again and again.
class query
{
public:
    query(const database& db, const std::string& sql) : db(db), sql(sql) {}

    // Rewinds the statement, or prepares it on first use; the running index becomes 1.
    query& reset();
    query& bind_text(std::string_view text);
    query& bind_int64(std::int64_t value);
    // Step once; the running index then reads columns from 0.
    bool step();
    std::int64_t next_int64();
    std::string next_text();
    // Finalizes the statement; the next reset prepares it again.
    void drop() { stmt = statement(); }

    statement& current() { return stmt; }
    std::uint32_t index = 1;

private:
    statement stmt;
    database db;
    const std::string& sql;
};

// Column 0 of the first row; no row (101) throws like any failure.
std::int64_t query_int64(const database& db, const std::string& sql);
// name is "table" or "schema.table"; any other number of pieces looks up the last piece in
// the main schema. The schema is a fixed text of the program; name and type are bound.
bool object_exists(const database& db, const std::string& name, const std::string& type);
bool table_exists(const database& db, const std::string& name);
bool index_exists(const database& db, const std::string& name);
// True only when the table has exactly these columns with exactly these declared types.
bool table_has_columns(const database& db, const std::string& table,
                       const std::map<std::string, std::string>& expected);
void attach_database(const database& db, const std::u16string& path, const std::string& alias);
// 0 no row, 1 OFF (and anything unknown), 2 DELETE, 3 TRUNCATE, 4 PERSIST, 5 MEMORY, 6 WAL.
int get_journal_mode(const database& db);
// True while the connection has a transaction open (no autocommit).
bool in_transaction(const database& db);
// A copy that stands literally inside a GLOB pattern: the wildcards "*", "?" and the
// brackets each become a one-character class.
std::string glob_escape(std::string_view text);

// BEGIN TRANSACTION on construction. commit() ends it; leaving the scope any other way
// (an exception of any kind, or an early return) rolls back, so a failed multi-row edit
// never leaves half of its rows behind.
class transaction
{
public:
    // Deferred takes the write lock at the first write; immediate at once (waiting out
    // another connection's writer), for a write that reads first and must not find its
    // snapshot overtaken by another connection's commit when it comes to write.
    // immediateIfFree takes the write lock at once or not at all: while another connection
    // writes, no transaction begins (held() is false) and nothing waits.
    enum class Kind
    {
        deferred,
        immediate,
        immediateIfFree,
    };
    explicit transaction(const database& db, Kind kind = Kind::deferred);
    ~transaction();
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;

    // Open: begun, neither committed nor rolled back.
    bool held() const { return armed; }
    void commit();
    void rollback();

private:
    database db;
    bool armed = true;
};

} // namespace AM_Sqlite
