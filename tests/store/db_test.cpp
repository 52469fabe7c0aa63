/*
 * Tests the storage layer across several parts. paths::load lays out the project's data
 * directories. db::init_db creates the exact schema and upgrades older tables in place.
 * db::Connection handles transactions, foreign keys, lock waiting and timestamps. Most tests
 * change tables or rows directly in SQL on a connection, call init_db where migration is under
 * test, and then check the result through count or a fresh connection.
 */
#include "store/db.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "store/paths.hpp"
#include "core/error.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;

// A named fixture over TempProject; tests use its root to reload paths.
class DbConnection : public test_support::TempProject {};

// This is a plain TEST because it calls paths::load itself on a fresh directory. The name "nový
// projekt" contains a space and non-ASCII letters.
TEST(PathsLoad, LoadingCreatesTheDataDirectoriesBeforeAnyDatabase) {
    fs::path root = test_support::make_temp_dir("skribon-paths") / "nový projekt";
    paths::load(root);
    for (const char* d : {"data", "data/upload_staging", "data/manuscripts", "data/exports"})
        EXPECT_TRUE(fs::is_directory(root / d)) << d;
    // Loading only creates directories and computes db_path; the database file itself is not
    // created.
    EXPECT_FALSE(fs::exists(root / "data" / "app.db"));
    EXPECT_EQ(paths::db_path(), root / "data" / "app.db");
    EXPECT_EQ(paths::hunspell_dir(), root / "runtime" / "hunspell");
    // Resources come from the source tree when the project directory holds none.
    EXPECT_TRUE(fs::is_directory(paths::static_dir())) << paths::static_dir();
    // Removes the whole directory made by make_temp_dir, not just the project folder inside it.
    fs::remove_all(root.parent_path());
}

// The schema exactly: every table's columns with type, NOT NULL and key, nothing more.
TEST_F(DbConnection, SchemaHasExactlyTheSixTablesAsDeclared) {
    struct Column {
        std::string name, type;
        bool notnull, pk;
    };
    // Order is significant. Tables are compared against sqlite_master in rowid order, which is
    // creation order, and columns are compared by position.
    const std::vector<std::pair<std::string, std::vector<Column>>> want = {
        {"manuscript",
         {{"id", "INTEGER", false, true},
          {"name", "TEXT", true, false},
          {"created_at", "TEXT", true, false}}},
        {"manuscript_version",
         {{"id", "INTEGER", false, true},
          {"manuscript_id", "INTEGER", true, false},
          {"version_number", "INTEGER", true, false},
          {"created_at", "TEXT", true, false},
          {"original_filename", "TEXT", true, false},
          {"file_type", "TEXT", true, false},
          {"stored_path", "TEXT", true, false},
          {"plain_text", "TEXT", true, false},
          {"word_count", "INTEGER", true, false},
          {"char_count", "INTEGER", true, false},
          {"normostrana_count", "REAL", true, false},
          {"kind", "TEXT", true, false}}},
        {"whitelist_entry",
         {{"id", "INTEGER", false, true},
          {"manuscript_id", "INTEGER", false, false},
          {"word", "TEXT", true, false},
          {"created_at", "TEXT", true, false},
          {"model", "TEXT", true, false}}},
        {"dismissed_finding",
         {{"id", "INTEGER", false, true},
          {"manuscript_id", "INTEGER", true, false},
          {"finding_key", "TEXT", true, false},
          {"created_at", "TEXT", true, false}}},
        {"version_state",
         {{"id", "INTEGER", false, true},
          {"version_id", "INTEGER", true, false},
          {"created_at", "TEXT", true, false},
          {"replaced_at", "TEXT", true, false},
          {"stored_path", "TEXT", true, false},
          {"word_count", "INTEGER", true, false},
          {"is_original", "INTEGER", true, false}}},
        {"custom_style_word",
         {{"id", "INTEGER", false, true},
          {"category", "TEXT", true, false},
          {"phrase", "TEXT", true, false},
          {"created_at", "TEXT", true, false}}},
    };
    db::Connection conn;
    std::vector<std::string> tables;
    // Names starting with sqlite_ are skipped, such as sqlite_sequence and the automatic indexes
    // behind UNIQUE constraints. Any other index or view would show up with a type other than
    // "table" and fail the check below.
    db::Statement all(conn,
                      "SELECT name, type FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (all.step()) {
        EXPECT_EQ(all.get_text("type"), "table") << all.get_text("name");
        tables.push_back(all.get_text("name"));
    }
    std::vector<std::string> want_names;
    for (const auto& [t, cols] : want) want_names.push_back(t);
    EXPECT_EQ(tables, want_names);

    for (const auto& [table, cols] : want) {
        db::Statement info(conn, "PRAGMA table_info(" + table + ")");
        size_t i = 0;
        while (info.step()) {
            // ASSERT ends the test at an unexpected extra column, before cols is read past its
            // end.
            ASSERT_LT(i, cols.size()) << table;
            EXPECT_EQ(info.get_text("name"), cols[i].name) << table;
            EXPECT_EQ(info.get_text("type"), cols[i].type) << table << "." << cols[i].name;
            EXPECT_EQ(info.get_int("notnull") != 0, cols[i].notnull) << table << "." << cols[i].name;
            // An INTEGER PRIMARY KEY column reports notnull 0 unless NOT NULL is written
            // explicitly, which is why every id is listed with notnull false.
            EXPECT_EQ(info.get_int("pk") != 0, cols[i].pk) << table << "." << cols[i].name;
            ++i;
        }
        EXPECT_EQ(i, cols.size()) << table;
        // A freshly initialised project has empty tables.
        EXPECT_EQ(count(table), 0) << table;
    }
    // Every reference to a manuscript cascades on delete.
    for (const char* table : {"manuscript_version", "whitelist_entry", "dismissed_finding"}) {
        db::Statement fk(conn, std::string("PRAGMA foreign_key_list(") + table + ")");
        // Only the first foreign key row is read, so each of these tables is expected to list its
        // manuscript reference first.
        ASSERT_TRUE(fk.step()) << table;
        EXPECT_EQ(fk.get_text("table"), "manuscript");
        EXPECT_EQ(fk.get_text("from"), "manuscript_id");
        EXPECT_EQ(fk.get_text("on_delete"), "CASCADE");
    }
    {
        // Earlier states of a version go with it.
        db::Statement fk(conn, "PRAGMA foreign_key_list(version_state)");
        ASSERT_TRUE(fk.step());
        EXPECT_EQ(fk.get_text("table"), "manuscript_version");
        EXPECT_EQ(fk.get_text("on_delete"), "CASCADE");
    }
    // Counts the stored CREATE statements containing AUTOINCREMENT; 6 means every table has it.
    db::Statement ai(conn, "SELECT COUNT(*) AS n FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%'");
    ai.step();
    EXPECT_EQ(ai.get_int("n"), 6);
}

// The row inserted first must survive two more schema runs, one of them after paths::load for the
// same root, so init_db must not drop or recreate existing tables.
TEST_F(DbConnection, ApplyingTheSchemaAgainKeepsAllRows) {
    {
        db::Connection conn;
        conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('A', '2024-03-05T14:07:09')");
    }
    db::init_db();
    paths::load(root);
    db::init_db();
    EXPECT_EQ(count("manuscript"), 1);
}

// Rebuilds whitelist_entry without the model column. init_db must add the column and keep the row,
// and the second call must not fail by adding the column again. The old row comes out with an
// empty model.
TEST_F(DbConnection, AnOlderWhitelistTableGetsItsModelColumnAndKeepsItsRows) {
    {
        db::Connection conn;
        conn.exec("DROP TABLE whitelist_entry");
        conn.exec(
            "CREATE TABLE whitelist_entry (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "manuscript_id INTEGER REFERENCES manuscript(id) ON DELETE CASCADE, "
            "word TEXT NOT NULL, created_at TEXT NOT NULL)");
        conn.exec("INSERT INTO whitelist_entry (word, created_at) VALUES ('Carson', 'x')");
    }
    db::init_db();
    db::init_db();
    db::Connection conn;
    db::Statement st(conn, "SELECT word, model FROM whitelist_entry");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_text("word"), "Carson");
    EXPECT_EQ(st.get_text("model"), "");
}

// A library as the release before the version kind left it: its versions are told apart once by
// the typography pass's file name, and starting again changes nothing more.
TEST_F(DbConnection, VersionsOfAnOlderLibraryGetTheirKindOnceByFileName) {
    {
        db::Connection conn;
        // version_state is dropped first because it references manuscript_version; the old-style
        // table is then recreated without a kind column.
        conn.exec("DROP TABLE version_state");
        conn.exec("DROP TABLE manuscript_version");
        conn.exec(
            "CREATE TABLE manuscript_version (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "manuscript_id INTEGER NOT NULL REFERENCES manuscript(id) ON DELETE CASCADE, "
            "version_number INTEGER NOT NULL, created_at TEXT NOT NULL, "
            "original_filename TEXT NOT NULL, file_type TEXT NOT NULL, stored_path TEXT NOT NULL, "
            "plain_text TEXT NOT NULL, word_count INTEGER NOT NULL, char_count INTEGER NOT NULL, "
            "normostrana_count REAL NOT NULL)");
        conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('Román', 't')");
        // Traced by the expected kinds: only names of the exact
        // "manuscript_<id>_v<n>_typografie.<ext>" shape become "typography". This holds for a .txt
        // name too, although file_type says docx. A " (kopie)" suffix or a bare "typografie.txt"
        // stays "upload".
        const char* names[] = {"Román.docx", "manuscript_1_v1_typografie.docx",
                               // The writer's own files that only look alike.
                               "manuscript_1_v1_typografie (kopie).docx", "typografie.txt",
                               "manuscript_1_v3_typografie.txt"};
        int n = 0;
        for (const char* name : names) {
            db::Statement st(conn,
                             "INSERT INTO manuscript_version (manuscript_id, version_number, "
                             "created_at, original_filename, file_type, stored_path, plain_text, "
                             "word_count, char_count, normostrana_count) "
                             "VALUES (1, ?, 't', ?, 'docx', '/x', 'Text.', 1, 5, 0.0)");
            // bind returns the statement, so the calls chain. Version numbers 1 to 5 follow the
            // names order, which kinds() reads back by version_number.
            st.bind(1, int64_t{++n}).bind(2, std::string(name)).run();
        }
    }
    db::init_db();
    auto kinds = [] {
        db::Connection conn;
        db::Statement st(conn, "SELECT kind FROM manuscript_version ORDER BY version_number");
        std::vector<std::string> out;
        while (st.step()) out.push_back(st.get_text("kind"));
        return out;
    };
    const std::vector<std::string> want = {"upload", "typography", "upload", "upload",
                                           "typography"};
    EXPECT_EQ(kinds(), want);
    {
        // Classified once: a later row keeps the kind it was stored with, whatever its name.
        db::Connection conn;
        // Row 5 now has a typography-shaped name but the kind "upload".
        conn.exec("UPDATE manuscript_version SET kind = 'upload' WHERE version_number = 5");
    }
    // The second run must leave row 5 as "upload", so the file-name classification only happens
    // when the kind column is first added.
    db::init_db();
    auto again = want;
    again[4] = "upload";
    EXPECT_EQ(kinds(), again);
    // Migration neither duplicates nor loses versions.
    EXPECT_EQ(count("manuscript_version"), 5);
}

TEST_F(DbConnection, ForeignKeysCascadeAndGlobalWhitelistSurvives) {
    db::Connection conn;
    conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('A', 't')");
    conn.exec(
        "INSERT INTO manuscript_version (manuscript_id, version_number, created_at, original_filename,"
        " file_type, stored_path, plain_text, word_count, char_count, normostrana_count)"
        " VALUES (1, 1, 't', 'a.txt', 'txt', '/x', '', 0, 0, 0.0)");
    // A whitelist row with a NULL manuscript_id belongs to no manuscript, so the cascade below
    // leaves it in place.
    conn.exec("INSERT INTO whitelist_entry (manuscript_id, word, created_at) VALUES (1, 'a', 't'), (NULL, 'b', 't')");
    conn.exec("INSERT INTO dismissed_finding (manuscript_id, finding_key, created_at) VALUES (1, 'k', 't')");
    // Enforced on this connection: a row for a manuscript that does not exist is refused.
    EXPECT_THROW(conn.exec("INSERT INTO dismissed_finding (manuscript_id, finding_key, created_at) VALUES (7, 'k', 't')"),
                 SkribonError);
    // Deleting manuscript 1 cascades to its version, its dismissed finding and its own whitelist
    // word 'a'.
    conn.exec("DELETE FROM manuscript WHERE id = 1");
    EXPECT_EQ(count("manuscript_version"), 0);
    EXPECT_EQ(count("dismissed_finding"), 0);
    EXPECT_EQ(count("whitelist_entry"), 1);
    EXPECT_EQ(count("whitelist_entry", "manuscript_id IS NULL"), 1);
}

// A finding key is unique per manuscript. A second plain insert throws SkribonError, INSERT OR
// IGNORE skips silently, and manuscript 2 may reuse the key, giving 2 rows.
TEST_F(DbConnection, DismissedKeyIsUniquePerManuscript) {
    db::Connection conn;
    conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('A', 't'), ('B', 't')");
    const std::string ins = "INSERT INTO dismissed_finding (manuscript_id, finding_key, created_at) VALUES ";
    conn.exec(ins + "(1, 'opakovani|0|3|les', 't')");
    EXPECT_THROW(conn.exec(ins + "(1, 'opakovani|0|3|les', 't')"), SkribonError);
    conn.exec("INSERT OR IGNORE INTO dismissed_finding (manuscript_id, finding_key, created_at) "
              "VALUES (1, 'opakovani|0|3|les', 't')");
    conn.exec(ins + "(2, 'opakovani|0|3|les', 't')");
    EXPECT_EQ(count("dismissed_finding"), 2);
}

TEST_F(DbConnection, IdsAreNeverReusedAfterDeletion) {
    db::Connection conn;
    conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('A', 't'), ('B', 't')");
    conn.exec("DELETE FROM manuscript");
    conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('C', 't')");
    // Ids 1 and 2 were deleted. AUTOINCREMENT still hands out 3, where a plain rowid table would
    // restart at 1 once empty.
    EXPECT_EQ(conn.last_insert_rowid(), 3);
}

// The first block closes without commit and its insert vanishes; the second block commits and its
// row stays.
TEST_F(DbConnection, UncommittedChangesAreDiscardedWhenTheConnectionCloses) {
    {
        db::Connection conn;
        conn.begin_immediate();
        conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('A', 't')");
    }
    EXPECT_EQ(count("manuscript"), 0);
    {
        db::Connection conn;
        conn.begin_immediate();
        conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('B', 't')");
        conn.commit();
    }
    EXPECT_EQ(count("manuscript"), 1);
}

// A writer waits for another connection's lock instead of failing at once.
TEST_F(DbConnection, WritersWaitForALockHeldElsewhere) {
    // Kept on the heap so the thread can destroy the connection after committing, which releases
    // its lock.
    auto holder = std::make_unique<db::Connection>();
    holder->begin_immediate();
    holder->exec("INSERT INTO manuscript (name, created_at) VALUES ('A', 't')");
    std::thread release([&] {
        // The lock is held for 400 ms; the check below asks only for 300 ms to leave room for
        // timer slack.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        holder->commit();
        holder.reset();
    });
    auto start = std::chrono::steady_clock::now();
    {
        db::Connection conn;
        // begin_immediate must wait for the holder's commit instead of throwing on the busy lock.
        EXPECT_NO_THROW(conn.begin_immediate());
        conn.exec("INSERT INTO manuscript (name, created_at) VALUES ('B', 't')");
        conn.commit();
    }
    release.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // Both writes are kept: the holder's commit and this connection's insert made after the wait.
    EXPECT_EQ(count("manuscript"), 2);
}

TEST(DbTimestamp, IsLocalTimeInTheFixedFormat) {
    // Only the shape is checked: YYYY-MM-DDTHH:MM:SS, with no zone or fraction.
    EXPECT_TRUE(std::regex_match(db::now_timestamp(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
}
