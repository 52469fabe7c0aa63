#pragma once
// The SQLite database: schema and one connection per operation (foreign keys on, 5-second busy
// wait, at most one commit, closed on every path by RAII).
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skribon::db {

using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

class Connection;

// A prepared statement; values are bound by position (1-based) and read by column name.
class Statement {
public:
    Statement(Connection& conn, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const Value& v);
    // Advances to the next row; false when done. Throws on error.
    bool step();
    void run();  // step until done

    bool is_null(const std::string& column) const;
    int64_t get_int(const std::string& column) const;
    double get_double(const std::string& column) const;
    std::string get_text(const std::string& column) const;
    std::optional<int64_t> get_optional_int(const std::string& column) const;

private:
    int column_index(const std::string& column) const;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
};

class Connection {
public:
    Connection();  // get_connection()
    ~Connection();  // rolls back anything not committed, closes
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql);
    // Opens the write transaction now (BEGIN IMMEDIATE), so that read-then-insert is atomic.
    void begin_immediate();
    void commit();
    int64_t last_insert_rowid() const;
    int changes() const;
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// What a version is, as stored in manuscript_version.kind: a file the writer brought, or the
// automatic typography pass over the version before it.
inline constexpr const char* KIND_UPLOAD = "upload";
inline constexpr const char* KIND_TYPOGRAPHY = "typography";

// Applies the schema (six tables, CREATE TABLE IF NOT EXISTS) and the columns added since, in
// one transaction; running it again changes nothing.
void init_db();

// Local wall-clock time "%Y-%m-%dT%H:%M:%S".
std::string now_timestamp();

}  // namespace skribon::db
