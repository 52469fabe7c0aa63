/*
 * Keeps manuscripts and their versions as rows in manuscript and manuscript_version, with each
 * version's file copied into a directory named by the manuscript id. create_manuscript and
 * add_version compute the statistics first, then insert the rows and copy the file inside one
 * immediate transaction. If anything throws before commit, they remove the copied file and any
 * directory they created. Readers load either full versions with their text or outlines without
 * it; load_text fills the text in later. Deletions commit the row changes first and remove files
 * afterwards.
 */
#include "store/manuscript_service.hpp"

#include <system_error>

#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/io_error.hpp"
#include "core/numbers.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "store/db.hpp"
#include "store/manuscript_service_detail.hpp"
#include "store/paths.hpp"

namespace skribon::manuscript_service {

namespace {

// The directory name is the decimal manuscript id under manuscripts_dir.
fs::path manuscript_dir(int64_t manuscript_id) {
    return paths::manuscripts_dir() / std::to_string(manuscript_id);
}

// Errors are ignored, and a path that does not exist is not an error.
void remove_tree_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// Copies the content of the effective file into the manuscript directory, replacing a file of
// that name.
void store_copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    files::copy_over(from, to, ec);
    if (ec) {
        files::remove_quietly(to);  // a half-copied file on a full disk is no version
        throw SkribonError("Soubor „" + platform::path_to_utf8(from.filename()) +
                           "“ nelze uložit jako „" + platform::path_to_utf8(to) +
                           "“: " + describe_io_error(ec) + ".");
    }
}

// The columns of a version row without its text.
constexpr const char* OUTLINE_COLUMNS =
    "id, manuscript_id, version_number, created_at, original_filename, file_type, stored_path, "
    "word_count, char_count, normostrana_count, kind";

// Every kind other than Typography is stored as "upload".
const char* kind_name(VersionKind kind) {
    return kind == VersionKind::Typography ? db::KIND_TYPOGRAPHY : db::KIND_UPLOAD;
}

VersionRecord read_version_outline(const db::Statement& st) {
    VersionRecord v;
    v.id = st.get_int("id");
    v.manuscript_id = st.get_int("manuscript_id");
    v.version_number = st.get_int("version_number");
    v.created_at = st.get_text("created_at");
    v.original_filename = st.get_text("original_filename");
    v.file_type = st.get_text("file_type");
    v.stored_path = st.get_text("stored_path");
    v.word_count = st.get_int("word_count");
    v.char_count = st.get_int("char_count");
    v.normostrana_count = st.get_double("normostrana_count");
    // Any stored text other than "typography" reads back as Upload.
    v.kind =
        st.get_text("kind") == db::KIND_TYPOGRAPHY ? VersionKind::Typography : VersionKind::Upload;
    return v;
}

std::optional<ManuscriptRecord> read_manuscript_row(db::Connection& conn, int64_t manuscript_id) {
    db::Statement st(conn, "SELECT id, name, created_at FROM manuscript WHERE id = ?");
    st.bind(1, manuscript_id);
    if (!st.step()) return std::nullopt;
    ManuscriptRecord m;
    m.id = st.get_int("id");
    m.name = st.get_text("name");
    m.created_at = st.get_text("created_at");
    return m;
}

VersionRecord read_version(const db::Statement& st) {
    VersionRecord v = read_version_outline(st);
    v.plain_text = from_utf8_lossy(st.get_text("plain_text"));
    return v;
}

// Runs on the caller's connection, so the caller's last_insert_rowid right after this call is the
// new version's id. created_at is taken at the moment of insertion.
void insert_version(db::Connection& conn, int64_t manuscript_id, int64_t number,
                    const std::string& original_filename, const NewVersion& ex,
                    const fs::path& stored, const Stats& stats) {
    db::Statement st(
        conn,
        "INSERT INTO manuscript_version (manuscript_id, version_number, created_at, "
        "original_filename, file_type, stored_path, plain_text, word_count, "
        "char_count, normostrana_count, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, manuscript_id)
        .bind(2, number)
        .bind(3, now())
        .bind(4, original_filename)
        .bind(5, ex.file_type)
        .bind(6, platform::path_to_utf8(stored))
        .bind(7, to_utf8(ex.plain_text))
        .bind(8, stats.word_count)
        .bind(9, stats.char_count)
        .bind(10, stats.normostrana_count)
        .bind(11, std::string(kind_name(ex.kind)));
    st.run();
}

}  // namespace

// The counts are computed before the text is moved, so all three describe the new text. Nothing is
// written to the database.
void set_plain_text(VersionRecord& version, std::u32string text) {
    Stats s = compute_stats(text);
    version.plain_text = std::move(text);
    version.word_count = s.word_count;
    version.char_count = s.char_count;
    version.normostrana_count = s.normostrana_count;
}

Json to_json(const Stats& s) {
    Json j;
    j["word_count"] = s.word_count;
    j["char_count"] = s.char_count;
    j["normostrana_count"] = s.normostrana_count;
    return j;
}

Json to_json(const VersionRecord& v) {
    Json j;
    j["id"] = v.id;
    j["manuscript_id"] = v.manuscript_id;
    j["version_number"] = v.version_number;
    j["created_at"] = v.created_at;
    j["original_filename"] = v.original_filename;
    j["file_type"] = v.file_type;
    j["stored_path"] = v.stored_path;
    j["plain_text"] = to_utf8(v.plain_text);
    j["word_count"] = v.word_count;
    j["char_count"] = v.char_count;
    j["normostrana_count"] = v.normostrana_count;
    j["kind"] = kind_name(v.kind);
    return j;
}

Json to_json(const ManuscriptRecord& m) {
    Json j;
    j["id"] = m.id;
    j["name"] = m.name;
    j["created_at"] = m.created_at;
    j["versions"] = Json::array();
    for (const auto& v : m.versions) j["versions"].push_back(to_json(v));
    return j;
}

Json to_json(const ManuscriptSummary& s) {
    Json j;
    j["id"] = s.id;
    j["name"] = s.name;
    j["created_at"] = s.created_at;
    j["version_count"] = s.version_count;
    j["latest_word_count"] = s.latest_word_count ? Json(*s.latest_word_count) : Json(nullptr);
    return j;
}

std::string now() { return db::now_timestamp(); }

namespace {

// The longest prefix of `s` that is at most `max_bytes` long and ends on a character boundary.
std::string_view utf8_prefix(std::string_view s, size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

}  // namespace

std::string fit_filename(std::string_view name, size_t max_bytes) {
    // Control characters (a NUL would cut the name short) and invalid UTF-8 go first.
    std::string clean;
    // Dropping both slash kinds keeps the name from reaching into a subdirectory.
    for (char32_t c : from_utf8_lossy(name))
        if (c >= 0x20 && c != 0x7F && c != U'/' && c != U'\\') clean += to_utf8(c);
    size_t dot = clean.rfind('.');
    std::string ext;
    // An extension of reasonable length is kept whole; the shortening takes from the stem.
    if (dot != std::string::npos && dot != 0 && clean.size() - dot <= 16) ext = clean.substr(dot);
    std::string stem = clean.substr(0, clean.size() - ext.size());
    // When the extension alone fills max_bytes, the stem is cut to nothing and the fallback below
    // applies.
    stem = std::string(utf8_prefix(stem, max_bytes > ext.size() ? max_bytes - ext.size() : 0));
    std::string out = stem + ext;
    // Example: "///" cleans to "" and becomes "rukopis". The final prefix still cuts the fallback
    // to max_bytes.
    if (stem.empty() || out == "." || out == "..") out = "rukopis" + ext;
    return std::string(utf8_prefix(out, max_bytes));
}

std::string detail::_stored_filename(std::string_view original_filename,
                                     std::string_view effective_type) {
    // Only the last path component is kept, splitting on either slash, so directory parts from
    // either platform are dropped.
    size_t slash = original_filename.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? original_filename
                                                     : original_filename.substr(slash + 1));
    if (effective_type == "docx") {
        std::string lower = to_lower_utf8(name);
        // The check ignores case, so "Kniha.DOCX" keeps its name.
        if (!(lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".docx") == 0)) {
            // The last extension is the part from the last "." that is neither first nor last.
            size_t dot = name.rfind('.');
            // Example: "kniha.doc" becomes "kniha.docx" and "kniha" becomes "kniha.docx". In
            // "kniha." the dot is last, so the result is "kniha..docx".
            if (dot != std::string::npos && dot != 0 && dot + 1 != name.size()) name.erase(dot);
            name += ".docx";
        }
    }
    return fit_filename(name, MAX_STORED_NAME_BYTES);
}

// The name is fitted before any write, so a failure there leaves nothing behind.
StoredVersion create_manuscript(const std::string& name, const NewVersion& ex,
                                const std::string& original_filename) {
    Stats stats = compute_stats(ex.plain_text);
    std::string stored_name = detail::_stored_filename(original_filename, ex.file_type);

    int64_t id = 0;
    fs::path dir, stored;
    bool created_dir = false;
    try {
        db::Connection conn;
        // The write lock is taken before inserting, so the new id, the directory and the version
        // row all belong to one transaction.
        conn.begin_immediate();
        db::Statement ins(conn, "INSERT INTO manuscript (name, created_at) VALUES (?, ?)");
        ins.bind(1, name).bind(2, now()).run();
        id = conn.last_insert_rowid();

        crash_point("nový rukopis: řádek rukopisu vložen");
        dir = manuscript_dir(id);
        // create_directories returns false when the directory already existed, and only a
        // directory made here is removed on failure.
        created_dir = fs::create_directories(dir);
        // The "v1_" prefix keeps files of different versions apart even when the uploads share a
        // name.
        stored = dir / platform::path_from_utf8("v1_" + stored_name);
        store_copy(ex.file, stored);
        crash_point("nový rukopis: soubor uložen");

        // The row is inserted only after the copy succeeded, so a committed version always has its
        // file.
        insert_version(conn, id, 1, original_filename, ex, stored, stats);
        int64_t version_id = conn.last_insert_rowid();
        crash_point("nový rukopis: řádek verze vložen");
        conn.commit();
        crash_point("nový rukopis: transakce potvrzena");
        return {id, version_id, 1, stored, ex.file_type};
    } catch (...) {
        // Nothing was committed: the id is free again, and what was written for it goes too.
        if (!stored.empty()) files::remove_quietly(stored);
        // The directory of an id that was never committed is removed whole.
        if (created_dir) remove_tree_quietly(dir);
        throw;
    }
}

// in_transaction runs on the same connection after the version row is in and before commit. Its
// writes commit or roll back together with the version, and an exception from it undoes the whole
// addition, including the copied file.
StoredVersion add_version(int64_t manuscript_id, const NewVersion& ex,
                          const std::string& original_filename,
                          const std::function<void(db::Connection&)>& in_transaction) {
    Stats stats = compute_stats(ex.plain_text);
    std::string stored_name = detail::_stored_filename(original_filename, ex.file_type);

    fs::path dir = manuscript_dir(manuscript_id);
    fs::path stored;
    bool created_dir = false;
    try {
        db::Connection conn;
        // Reading the highest number and inserting happen in one write transaction, so two
        // additions to one manuscript can never take the same number.
        conn.begin_immediate();
        {
            db::Statement exists(conn, "SELECT 1 FROM manuscript WHERE id = ?");
            exists.bind(1, manuscript_id);
            // Throwing here happens before stored is set, so the catch removes no file.
            if (!exists.step())
                throw ManuscriptGone(
                    "Rukopis už neexistuje (mezitím byl smazán), proto nová verze nebyla "
                    "uložena.");
        }
        int64_t number = 1;
        {
            db::Statement st(conn,
                             "SELECT MAX(version_number) AS top FROM manuscript_version "
                             "WHERE manuscript_id = ?");
            st.bind(1, manuscript_id);
            // MAX over no rows gives one row with NULL, so the number stays 1. Example: versions
            // 1, 2 and 5 give 6, and gaps are not filled.
            if (st.step() && !st.is_null("top")) number = st.get_int("top") + 1;
        }
        created_dir = fs::create_directories(dir);
        stored = dir / platform::path_from_utf8("v" + std::to_string(number) + "_" + stored_name);
        store_copy(ex.file, stored);
        crash_point("nová verze: soubor uložen");

        insert_version(conn, manuscript_id, number, original_filename, ex, stored, stats);
        int64_t version_id = conn.last_insert_rowid();
        if (in_transaction) in_transaction(conn);
        crash_point("nová verze: řádek verze vložen");
        conn.commit();
        crash_point("nová verze: transakce potvrzena");
        return {manuscript_id, version_id, number, stored, ex.file_type};
    } catch (...) {
        if (!stored.empty()) files::remove_quietly(stored);
        // created_dir is true only when this call made the manuscript directory, and then the
        // whole tree goes.
        if (created_dir) remove_tree_quietly(dir);
        throw;
    }
}

// A single UPDATE runs in autocommit, so commit does nothing here. An unknown id changes no row
// and does not throw, and the stored file is left untouched.
void update_version_content(int64_t version_id, std::u32string_view plain_text) {
    Stats stats = compute_stats(plain_text);
    db::Connection conn;
    db::Statement st(conn,
                     "UPDATE manuscript_version SET plain_text = ?, word_count = ?, "
                     "char_count = ?, normostrana_count = ? WHERE id = ?");
    st.bind(1, to_utf8(plain_text))
        .bind(2, stats.word_count)
        .bind(3, stats.char_count)
        .bind(4, stats.normostrana_count)
        .bind(5, version_id)
        .run();
    conn.commit();
}

// Newest manuscripts come first, and the id breaks ties between equal timestamps. A manuscript
// without versions gets version_count 0 through COALESCE and a NULL word count, which is read as
// nullopt.
std::vector<ManuscriptSummary> list_manuscripts() {
    db::Connection conn;
    // One pass over the versions: with a single max() SQLite takes the bare word_count from the
    // row holding the highest version number.
    db::Statement st(conn,
                     "SELECT m.id AS id, m.name AS name, m.created_at AS created_at, "
                     "COALESCE(v.version_count, 0) AS version_count, "
                     "v.word_count AS latest_word_count "
                     "FROM manuscript m LEFT JOIN ("
                     "  SELECT manuscript_id, COUNT(*) AS version_count, word_count, "
                     "         MAX(version_number) AS top "
                     "  FROM manuscript_version GROUP BY manuscript_id"
                     ") v ON v.manuscript_id = m.id "
                     "ORDER BY m.created_at DESC, m.id DESC");
    std::vector<ManuscriptSummary> out;
    while (st.step()) {
        ManuscriptSummary s;
        s.id = st.get_int("id");
        s.name = st.get_text("name");
        s.created_at = st.get_text("created_at");
        s.version_count = st.get_int("version_count");
        s.latest_word_count = st.get_optional_int("latest_word_count");
        out.push_back(std::move(s));
    }
    return out;
}

// Versions are ordered by descending number, so front() is the newest. The manuscript and its
// versions are read on the same connection.
std::optional<ManuscriptRecord> get_manuscript(int64_t manuscript_id) {
    db::Connection conn;
    ManuscriptRecord m;
    {
        db::Statement st(conn, "SELECT id, name, created_at FROM manuscript WHERE id = ?");
        st.bind(1, manuscript_id);
        if (!st.step()) return std::nullopt;
        m.id = st.get_int("id");
        m.name = st.get_text("name");
        m.created_at = st.get_text("created_at");
    }
    db::Statement st(conn,
                     "SELECT * FROM manuscript_version WHERE manuscript_id = ? "
                     "ORDER BY version_number DESC, id DESC");
    st.bind(1, manuscript_id);
    while (st.step()) m.versions.push_back(read_version(st));
    return m;
}

bool manuscript_exists(int64_t manuscript_id) {
    db::Connection conn;
    return read_manuscript_row(conn, manuscript_id).has_value();
}

// plain_text of each version stays empty until load_text fills it.
std::optional<ManuscriptRecord> get_manuscript_outline(int64_t manuscript_id) {
    db::Connection conn;
    auto m = read_manuscript_row(conn, manuscript_id);
    if (!m) return std::nullopt;
    db::Statement st(conn, std::string("SELECT ") + OUTLINE_COLUMNS +
                               " FROM manuscript_version WHERE manuscript_id = ? "
                               "ORDER BY version_number DESC, id DESC");
    st.bind(1, manuscript_id);
    while (st.step()) m->versions.push_back(read_version_outline(st));
    return m;
}

// If the row no longer exists, the version's text is left as it was.
void load_text(VersionRecord& version) {
    db::Connection conn;
    db::Statement st(conn, "SELECT plain_text FROM manuscript_version WHERE id = ?");
    st.bind(1, version.id);
    if (st.step()) version.plain_text = from_utf8_lossy(st.get_text("plain_text"));
}

std::optional<ManuscriptRecord> get_manuscript_with_newest_text(int64_t manuscript_id) {
    auto m = get_manuscript_outline(manuscript_id);
    // Because of the ordering, front() has the highest version number, so only the newest text is
    // read.
    if (m && !m->versions.empty()) load_text(m->versions.front());
    return m;
}

// The cascades remove the manuscript's versions, whitelist entries, dismissals and version states.
// The directory is removed only after the commit, and a failed removal is ignored.
void delete_manuscript(int64_t manuscript_id) {
    {
        db::Connection conn;
        db::Statement st(conn, "DELETE FROM manuscript WHERE id = ?");
        st.bind(1, manuscript_id).run();
        conn.commit();
    }
    remove_tree_quietly(manuscript_dir(manuscript_id));
}

// Returns false when the version is missing, when it is version 1, when it is not the highest
// number, or when version_state rows refer to it. Example: with versions 1–3, removing 2 sees top
// = 3 and refuses.
bool remove_newest_version(int64_t manuscript_id, int64_t version_number) {
    std::string stored_path;
    {
        db::Connection conn;
        conn.begin_immediate();
        // Both subqueries run under the write lock, so top and saves cannot change before the
        // DELETE.
        db::Statement st(conn,
                         "SELECT v.id AS id, v.stored_path AS path, "
                         "(SELECT MAX(version_number) FROM manuscript_version "
                         " WHERE manuscript_id = v.manuscript_id) AS top, "
                         "(SELECT COUNT(*) FROM version_state WHERE version_id = v.id) AS saves "
                         "FROM manuscript_version v WHERE v.manuscript_id = ? AND "
                         "v.version_number = ?");
        st.bind(1, manuscript_id).bind(2, version_number);
        // st.step() is tested first, so the columns are only read from an existing row.
        if (!st.step() || version_number <= 1 || st.get_int("top") != version_number ||
            st.get_int("saves") != 0)
            return false;
        int64_t id = st.get_int("id");
        stored_path = st.get_text("path");
        db::Statement del(conn, "DELETE FROM manuscript_version WHERE id = ?");
        del.bind(1, id).run();
        conn.commit();
    }
    // The row is gone first: a file left behind by a failure is only litter, never a version
    // pointing at nothing.
    files::remove_quietly(platform::path_from_utf8(stored_path));
    return true;
}

// All rows go through the cascades, and the manuscripts directory is wiped and recreated empty.
// Only a failed recreation throws.
void delete_all_manuscripts() {
    {
        db::Connection conn;
        conn.exec("DELETE FROM manuscript");
        conn.commit();
    }
    remove_tree_quietly(paths::manuscripts_dir());
    std::error_code ec;
    fs::create_directories(paths::manuscripts_dir(), ec);
    if (ec)
        throw SkribonError("Adresář „" + platform::path_to_utf8(paths::manuscripts_dir()) +
                           "“ nelze znovu vytvořit: " + ec.message() + ".");
}

}  // namespace skribon::manuscript_service
