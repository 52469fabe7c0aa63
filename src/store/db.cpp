/*
 * Wraps SQLite in RAII objects. A Connection opens the database file for a single operation with
 * foreign keys on and a five-second busy wait, and its destructor rolls back anything that was not
 * committed. A Statement prepares SQL on a connection's raw handle, binds values by 1-based
 * position and reads the current row's columns by name once step() has returned true. Every
 * failure becomes a SkribonError, and a full disk is reported in Czech through describe_io_error.
 * init_db applies the schema and the added columns inside one immediate transaction.
 */
#include "store/db.hpp"

#include <ctime>

#include "core/error.hpp"
#include "core/io_error.hpp"
#include "core/platform.hpp"
#include "store/exports.hpp"
#include "store/paths.hpp"

namespace skribon::db {

namespace {

// The whole schema runs as one multi-statement exec, so IF NOT EXISTS makes repeating it harmless.
// The ON DELETE CASCADE clauses only take effect because each Connection turns foreign_keys on.
const char* SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS manuscript (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS manuscript_version (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    manuscript_id INTEGER NOT NULL REFERENCES manuscript(id) ON DELETE CASCADE,
    version_number INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    original_filename TEXT NOT NULL,
    file_type TEXT NOT NULL,
    stored_path TEXT NOT NULL,
    plain_text TEXT NOT NULL,
    word_count INTEGER NOT NULL,
    char_count INTEGER NOT NULL,
    normostrana_count REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS whitelist_entry (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    manuscript_id INTEGER REFERENCES manuscript(id) ON DELETE CASCADE,
    word TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS dismissed_finding (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    manuscript_id INTEGER NOT NULL REFERENCES manuscript(id) ON DELETE CASCADE,
    finding_key TEXT NOT NULL,
    created_at TEXT NOT NULL,
    UNIQUE(manuscript_id, finding_key)
);
CREATE TABLE IF NOT EXISTS version_state (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    version_id INTEGER NOT NULL REFERENCES manuscript_version(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    replaced_at TEXT NOT NULL,
    stored_path TEXT NOT NULL,
    word_count INTEGER NOT NULL,
    is_original INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS custom_style_word (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category TEXT NOT NULL,
    phrase TEXT NOT NULL,
    created_at TEXT NOT NULL,
    UNIQUE(category, phrase)
);
)SQL";

// SQLite's own text for most failures; a full disk in Czech, as the writer can act on it.
std::string reason(sqlite3* db, const char* message) {
    if (db) {
        // Masking with 0xff reduces an extended result code, such as an I/O write error, to its
        // primary code so the comparisons match. For SQLITE_IOERR the OS errno then tells a full
        // disk apart from other I/O failures.
        int code = sqlite3_errcode(db) & 0xff;
        if (code == SQLITE_FULL ||
            (code == SQLITE_IOERR &&
             is_disk_full(std::error_code(sqlite3_system_errno(db), std::system_category()))))
            return describe_io_error(ENOSPC);
    }
    return message ? message : "?";
}

// fail reads the message from the handle, so it has to be called right after the failing SQLite
// call, before another call replaces that message. With a null handle the message becomes "?".
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw SkribonError("Chyba databáze (" + what +
                       "): " + reason(db, db ? sqlite3_errmsg(db) : nullptr));
}

}  // namespace

Connection::Connection() {
    auto u8 = paths::db_path().u8string();  // SQLite takes file names as UTF-8 everywhere
    std::string path(u8.begin(), u8.end());
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, and that handle holds the error
        // text, so the text is read before the handle is closed and nulled.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "?";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SkribonError("Databázi „" + path + "“ nelze otevřít: " + msg);
    }
    // A connection blocked by another's lock keeps retrying for up to 5000 ms before SQLITE_BUSY
    // reaches the caller.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // A throwing constructor never runs the destructor, so the handle is closed here before
        // the exception passes on.
        exec("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Connection::~Connection() {
    if (!db_) return;
    // Autocommit is off only while a transaction is open. Rolling back here means that leaving a
    // scope by exception discards every write since BEGIN.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void Connection::exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = reason(db_, err);
        sqlite3_free(err);
        throw SkribonError("Chyba databáze: " + msg);
    }
}

void Connection::begin_immediate() { exec("BEGIN IMMEDIATE"); }

void Connection::commit() {
    // When no transaction is open this does nothing, so callers that never began one can still
    // call it, because each of their statements has already committed on its own.
    if (!sqlite3_get_autocommit(db_)) exec("COMMIT");
}

int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }

// The Statement keeps only the raw handle, so its Connection must outlive it. Callers declare the
// Statement after the Connection, so it is destroyed first.
Statement::Statement(Connection& conn, const std::string& sql) : db_(conn.handle()) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK)
        fail(db_, "příprava dotazu");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// SQLITE_TRANSIENT makes SQLite copy the text, so the bound string may be destroyed once bind
// returns. Returning *this allows chains such as bind(1, a).bind(2, b).
Statement& Statement::bind(int index, const Value& v) {
    int rc;
    if (std::holds_alternative<std::nullptr_t>(v))
        rc = sqlite3_bind_null(stmt_, index);
    else if (auto* i = std::get_if<int64_t>(&v))
        rc = sqlite3_bind_int64(stmt_, index, *i);
    else if (auto* d = std::get_if<double>(&v))
        rc = sqlite3_bind_double(stmt_, index, *d);
    else {
        const auto& s = std::get<std::string>(v);
        rc =
            sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db_, "vazba hodnoty");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // fail is [[noreturn]], so every other result code ends here in an exception.
    fail(db_, "provedení dotazu");
}

// Steps through and discards any rows, which suits INSERT, UPDATE and DELETE.
void Statement::run() {
    while (step()) {
    }
}

// The name is matched against sqlite3_column_name, which is the AS alias when one is given.
// Example: "top" matches "MAX(version_number) AS top". A linear scan is done for each read, and an
// unknown name throws instead of reading index -1.
int Statement::column_index(const std::string& column) const {
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i)
        if (column == sqlite3_column_name(stmt_, i)) return i;
    throw SkribonError("Chyba databáze: neznámý sloupec " + column);
}

bool Statement::is_null(const std::string& column) const {
    return sqlite3_column_type(stmt_, column_index(column)) == SQLITE_NULL;
}
int64_t Statement::get_int(const std::string& column) const {
    return sqlite3_column_int64(stmt_, column_index(column));
}
double Statement::get_double(const std::string& column) const {
    return sqlite3_column_double(stmt_, column_index(column));
}
std::string Statement::get_text(const std::string& column) const {
    int i = column_index(column);
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // A NULL column gives a null pointer and becomes an empty string. The length comes from
    // sqlite3_column_bytes, called after column_text, so bytes after an embedded NUL are kept.
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
}
std::optional<int64_t> Statement::get_optional_int(const std::string& column) const {
    if (is_null(column)) return std::nullopt;
    return get_int(column);
}

namespace {

// Reports whether the table already has the column, which decides below whether ALTER TABLE is
// needed.
bool has_column(Connection& conn, const std::string& table, const std::string& column) {
    Statement st(conn, "SELECT name FROM pragma_table_info('" + table + "')");
    while (st.step())
        if (st.get_text("name") == column) return true;
    return false;
}

}  // namespace

void init_db() {
    Connection conn;
    // The write lock is taken before the column checks, so two processes starting together cannot
    // both see a column missing and both try to add it; the second waits on the busy timeout.
    conn.exec("BEGIN IMMEDIATE");
    conn.exec(SCHEMA);
    // Added later: the word whose endings a whitelisted word takes ('' = chosen by its ending).
    // Databases made before it get the column with that default.
    if (!has_column(conn, "whitelist_entry", "model"))
        conn.exec("ALTER TABLE whitelist_entry ADD COLUMN model TEXT NOT NULL DEFAULT ''");
    // Added later: whether a version is the writer's upload or the typography pass's. Versions
    // stored before it are told apart once by the name the typography pass gives its file, in
    // the same transaction as the column, so a crash leaves either both or neither.
    if (!has_column(conn, "manuscript_version", "kind")) {
        conn.exec("ALTER TABLE manuscript_version ADD COLUMN kind TEXT NOT NULL DEFAULT '" +
                  std::string(KIND_UPLOAD) + "'");
        // The ids are collected and the SELECT is finalized before any UPDATE runs, so the table
        // is not modified while a statement is still stepping through it.
        std::vector<int64_t> typography;
        {
            Statement st(conn, "SELECT id, original_filename FROM manuscript_version");
            while (st.step())
                if (exports::is_typography_name(st.get_text("original_filename")))
                    typography.push_back(st.get_int("id"));
        }
        for (int64_t id : typography) {
            Statement set(conn, "UPDATE manuscript_version SET kind = ? WHERE id = ?");
            set.bind(1, std::string(KIND_TYPOGRAPHY)).bind(2, id).run();
        }
    }
    // Ends the transaction that holds the schema, the added columns and the kind backfill.
    conn.commit();
}

// Fixed-width, zero-padded fields make string order match time order for timestamps taken in the
// same time zone. No zone is stored.
std::string now_timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm = platform::local_time(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

}  // namespace skribon::db
