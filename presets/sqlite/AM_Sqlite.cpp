/*
 * Wraps SQLite's C interface so that handles free themselves and failures arrive as exceptions.
 * open_database gives a connection, statement owns one compiled statement on it, and query reuses
 * a statement through rounds of reset, bind, step and reading columns. throw_error picks the
 * exception type by result code and counts reports of damaged files. transaction rolls back in its
 * destructor if it is still armed. The helpers that look up tables, attach files and read the
 * journal mode are built on statement.
 */
#include "presets/sqlite/AM_Sqlite.h"

#include <regex>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace AM_Sqlite
{

namespace
{
template <class E>
[[noreturn]] void raise(const std::string& message)
{
    throw E(message);
}

using Raiser = void (*)(const std::string&);

// Indexed by the primary result code 1..26.
constexpr Raiser raisers[] = {
    nullptr,
    raise<exceptions::error>,
    raise<exceptions::internal>,
    raise<exceptions::perm>,
    raise<exceptions::abort>,
    raise<exceptions::busy>,
    raise<exceptions::locked>,
    raise<exceptions::nomem>,
    raise<exceptions::readonly>,
    raise<exceptions::interrupt>,
    raise<exceptions::ioerr>,
    raise<exceptions::corrupt>,
    raise<exceptions::notfound>,
    raise<exceptions::full>,
    raise<exceptions::cantopen>,
    raise<exceptions::protocol>,
    raise<exceptions::empty>,
    raise<exceptions::schema>,
    raise<exceptions::toobig>,
    raise<exceptions::constraint>,
    raise<exceptions::mismatch>,
    raise<exceptions::misuse>,
    raise<exceptions::nolfs>,
    raise<exceptions::auth>,
    raise<exceptions::format>,
    raise<exceptions::range>,
    raise<exceptions::notadb>,
};
static_assert(std::size(raisers) == 27);

std::string lowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

// A missing file is created, and the full mutex lets several threads call into the connection.
// sqlite3_close_v2 as the deleter puts off the real close until statements still open on the
// connection are finalized.
database open_database(const std::string& path)
{
    sqlite3* handle = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_PRIVATECACHE;
    static_assert((SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX |
                   SQLITE_OPEN_PRIVATECACHE) == 0x50006);
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        // The failed open still hands out a handle that carries the error text.
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> failed(handle, sqlite3_close_v2);
        // The message is read from the handle before unwinding closes it. The handle can be null
        // when memory ran out.
        throw_error(handle, rc);
    }
    return database(handle, sqlite3_close_v2);
}

std::atomic<std::uint64_t>& damage_reports()
{
    static std::atomic<std::uint64_t> reports{0};
    return reports;
}

void throw_error(sqlite3* db, int resultCode)
{
    // The low byte is the primary code, so extended codes count too: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    if ((resultCode & 0xff) == SQLITE_CORRUPT || (resultCode & 0xff) == SQLITE_NOTADB)
        damage_reports().fetch_add(1, std::memory_order_relaxed);
    std::string message = sqlite3_errstr(resultCode);
    message += " (rc=" + std::to_string(resultCode) + ", ext=";
    message += std::to_string(db ? sqlite3_extended_errcode(db) : resultCode);
    message += "): ";
    message += db ? sqlite3_errmsg(db) : "out of memory";
    // Codes outside 1 to 26, such as extended ones or SQLITE_DONE (101), have no entry in the
    // table and throw the general sqlite_exception.
    if (resultCode >= 1 && resultCode <= 26) raisers[resultCode](message);
    throw sqlite_exception(message);
}

std::string database_filename(const database& db, const std::string& schema)
{
    const char* name = sqlite3_db_filename(db.get(), schema.c_str());
    return name ? name : "";
}

// Runs several statements in a row and stops at the first failure; what the earlier ones did stays
// unless a transaction around them is rolled back.
void exec(const database& db, const std::string& sql)
{
    const int rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw_error(db, rc);
}

statement::statement(const database& d, const std::string& sql) : db(d)
{
    const int rc = sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &handle, nullptr);
    if (rc != SQLITE_OK)
    {
        handle = nullptr;
        throw_error(db, rc);
    }
}

// Delegating matters: once the other constructor has finished, the object counts as built, so a
// bind that throws still runs the destructor and frees the handle.
statement::statement(const database& d, const bound_sql& bound) : statement(d, bound.sql)
{
    int index = 1;
    for (const std::string& text : bound.params)
        bind_text(index++, text);
}

statement::statement(statement&& other) noexcept : db(std::move(other.db)), handle(other.handle)
{
    other.handle = nullptr;
}

statement& statement::operator=(statement&& other) noexcept
{
    if (this != &other)
    {
        finalize();
        db = std::move(other.db);
        handle = other.handle;
        other.handle = nullptr;
    }
    return *this;
}

statement::~statement()
{
    finalize();
}

void statement::finalize() noexcept
{
    if (handle) sqlite3_finalize(handle);
    handle = nullptr;
}

// Parameters count from 1, while columns count from 0. Binding fails on an index without a
// placeholder and on a statement that was stepped but not rewound.
void statement::bind_int64(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(handle, index, value);
    if (rc != SQLITE_OK) throw_error(db, rc);
}

void statement::bind_text(int index, std::string_view text)
{
    // The length is given, so a text needs no terminating NUL; SQLite copies it.
    const int rc =
        sqlite3_bind_text(handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw_error(db, rc);
}

void statement::bind_null(int index)
{
    const int rc = sqlite3_bind_null(handle, index);
    if (rc != SQLITE_OK) throw_error(db, rc);
}

bool statement::step()
{
    const int rc = sqlite3_step(handle);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw_error(db, rc);
}

void statement::rewind()
{
    // The result is ignored because it only repeats the failure of the last step, which step() has
    // already thrown. Bindings survive a reset, so they are cleared to null to keep old values out
    // of the next round.
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
}

std::int64_t statement::column_int64_or(int index, std::int64_t fallback) const
{
    if (sqlite3_column_type(handle, index) == SQLITE_NULL) return fallback;
    return sqlite3_column_int64(handle, index);
}

std::optional<std::int64_t> statement::column_optional_int64(int index) const
{
    if (sqlite3_column_type(handle, index) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(handle, index);
}

bool statement::column_flag() const
{
    return sqlite3_column_type(handle, 0) != SQLITE_NULL && sqlite3_column_int(handle, 0) != 0;
}

std::string statement::column_text(int index) const
{
    if (sqlite3_column_type(handle, index) == SQLITE_NULL) return {};
    // The text is fetched before the byte count, because fetching may convert the value to UTF-8
    // and the count must fit the converted form. Using the count keeps embedded NULs.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    const int bytes = sqlite3_column_bytes(handle, index);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

std::optional<std::string> statement::column_optional_text(int index) const
{
    if (sqlite3_column_type(handle, index) == SQLITE_NULL) return std::nullopt;
    return column_text(index);
}

std::u16string statement::column_wide_text() const
{
    return AM_STD::utf8ToWideLenient(column_text(0));
}

// Compiles the statement on the first call and reuses it afterwards. index serves parameters and
// columns in turn: after reset() and two binds it is 3, step() puts it back to 0, and the next_
// calls then read columns 0, 1 and so on. Bind only between reset() and the first step().
query& query::reset()
{
    if (stmt)
        stmt.rewind();
    else
        stmt = statement(db, sql);
    index = 1;
    return *this;
}

query& query::bind_text(std::string_view text)
{
    stmt.bind_text(static_cast<int>(index++), text);
    return *this;
}

query& query::bind_int64(std::int64_t value)
{
    stmt.bind_int64(static_cast<int>(index++), value);
    return *this;
}

bool query::step()
{
    index = 0;
    return stmt.step();
}

std::int64_t query::next_int64()
{
    return stmt.column_int64_or(static_cast<int>(index++), 0);
}

std::string query::next_text()
{
    return stmt.column_text(static_cast<int>(index++));
}

// A NULL in the row gives 0, but a result without a row is an error and throws.
std::int64_t query_int64(const database& db, const std::string& sql)
{
    statement s(db, sql);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) throw_error(db, rc);
    return s.column_int64_or(0, 0);
}

// "main.presets" is looked up as "presets" in main.sqlite_master, a bare name in plain
// sqlite_master. The schema becomes part of the SQL text; type and name are bound.
bool object_exists(const database& db, const std::string& name, const std::string& type)
{
    static const std::regex dot("[.]");
    std::vector<std::string> pieces(std::sregex_token_iterator(name.begin(), name.end(), dot, -1),
                                    std::sregex_token_iterator());
    if (pieces.empty()) pieces.emplace_back();
    const std::string schemaTable = pieces.size() == 2 ? pieces[0] + ".sqlite_master" : "sqlite_master";
    statement s(db, bound_sql{"SELECT count(*) FROM " + schemaTable + " WHERE type=?1 AND name=?2;",
                              {type, pieces.back()}});
    return s.step() && s.column_int64_or(0, 0) != 0;
}

bool table_exists(const database& db, const std::string& name)
{
    return object_exists(db, name, "table");
}

bool index_exists(const database& db, const std::string& name)
{
    return object_exists(db, name, "index");
}

// A missing table yields no rows and so fails the size test unless nothing is expected. Equal
// sizes with each expected column found rule out extra columns. Column order does not matter, but
// the spelling and case of names and types do.
bool table_has_columns(const database& db, const std::string& table,
                       const std::map<std::string, std::string>& expected)
{
    const auto dot = table.find('.');
    const std::string sql = dot == std::string::npos ? "PRAGMA table_info(" + table + ");"
                                                     : "PRAGMA " + table.substr(0, dot) + ".table_info(" +
                                                           table.substr(dot + 1) + ");";
    statement s(db, sql);
    std::unordered_map<std::string, std::string> found;
    while (s.step())
        found[s.column_text(1)] = s.column_text(2);
    if (found.size() != expected.size()) return false;
    for (const auto& [column, type] : expected)
    {
        const auto it = found.find(column);
        if (it == found.end() || it->second != type) return false;
    }
    return true;
}

void attach_database(const database& db, const std::u16string& path, const std::string& alias)
{
    // The alias is a fixed name of the program; the file is bound.
    statement attach(db, bound_sql{"ATTACH DATABASE ?1 AS " + alias + ";", {AM_STD::wideToUtf8(path)}});
    attach.step();
}

// Gives 0 when no row comes. A mode name that is not in the table gives 1, the same as "off".
int get_journal_mode(const database& db)
{
    statement s(db, "PRAGMA journal_mode;");
    if (!s.step()) return 0;
    const std::string mode = lowerAscii(s.column_text(0));
    static const std::pair<const char*, int> modes[] = {{"off", 1},     {"delete", 2}, {"truncate", 3},
                                                        {"persist", 4}, {"memory", 5}, {"wal", 6}};
    for (const auto& [name, value] : modes)
        if (mode == name) return value;
    return 1;
}

// GLOB has no escape character, so "a[1]*" becomes "a[[]1[]][*]".
std::string glob_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        // Linux names may hold "*" and "?" as well as brackets; each is read literally
        // only inside a one-character class.
        if (c == '[' || c == ']' || c == '*' || c == '?')
        {
            out += '[';
            out += c;
            out += ']';
        }
        else
            out += c;
    }
    return out;
}

// Asks the connection itself, since SQLite can end a transaction on its own after some errors,
// such as a full disk.
bool in_transaction(const database& db)
{
    return sqlite3_get_autocommit(db.get()) == 0;
}

// A deferred transaction takes no lock until its first access; the other kinds ask for the write
// lock at once. For immediateIfFree a lock held elsewhere is no error: the timeout of 0 makes
// BEGIN answer at once, and the object is left unarmed with no transaction open, so the caller
// must not write or commit as if it had one. Transactions do not nest, so a BEGIN inside an open
// one throws.
transaction::transaction(const database& d, Kind kind) : db(d)
{
    char* text = nullptr;
    const bool ifFree = kind == Kind::immediateIfFree;
    // The connection's busy timeout is put back whatever BEGIN answers.
    const std::int64_t patience = ifFree ? query_int64(db, "PRAGMA busy_timeout;") : 0;
    if (ifFree) sqlite3_busy_timeout(db.get(), 0);
    const int rc =
        sqlite3_exec(db.get(), kind == Kind::deferred ? "BEGIN TRANSACTION" : "BEGIN IMMEDIATE TRANSACTION",
                     nullptr, nullptr, &text);
    if (ifFree) sqlite3_busy_timeout(db.get(), static_cast<int>(patience));
    if (ifFree && (rc & 0xff) == SQLITE_BUSY)
    {
        sqlite3_free(text);
        armed = false;
        return;
    }
    if (rc != SQLITE_OK)
    {
        AM_STD::logFormatted("SQLlite error in BEGIN TRANSACTION: #{}-{}", rc, text ? text : "");
        sqlite3_free(text);
        armed = false;
        throw_error(db, rc);
    }
}

void transaction::commit()
{
    // Still armed when END fails, so the scope rolls back instead of leaving it open.
    exec(db, "END TRANSACTION");
    armed = false;
}

void transaction::rollback()
{
    // Disarmed first, so that a rollback that throws is not tried again by the destructor.
    armed = false;
    exec(db, "ROLLBACK TRANSACTION");
}

transaction::~transaction()
{
    if (!armed) return;
    // Whatever left the body, nothing it wrote stays: a commit here would keep half an edit.
    const int rc = sqlite3_exec(db.get(), "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
    // Logged and not thrown: the destructor may run while another exception unwinds, and a second
    // one would end the program.
    if (rc != SQLITE_OK)
        AM_STD::logFormatted("ERROR[AM_Sqlite::transaction]: rollback failed: {}", sqlite3_errmsg(db.get()));
}

} // namespace AM_Sqlite
