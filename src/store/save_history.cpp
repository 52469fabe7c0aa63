/*
 * Saves an edited version file so that the stored file and the version's database row change
 * together, keeping the replaced file as a numbered history copy. replace_version_file follows a
 * fixed order. It inserts a history row whose id names the copy, copies the stored file, and
 * updates the version row. It then thins old states, writes a journal, renames the new file into
 * place and commits, all under one mutex that recover_interrupted_saves also takes. The journal
 * exists only from just before the rename until after the commit. At start-up, recovery tells from
 * whether the journal's history row exists that a rename outlived its transaction, and puts the
 * copy back. It also deletes history copies without rows and dot-prefixed leftovers.
 */
#include "store/save_history.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/io_error.hpp"
#include "core/platform.hpp"
#include "core/text_stats.hpp"
#include "core/unicode.hpp"
#include "store/paths.hpp"

namespace skribon::save_history {

namespace ms = manuscript_service;

namespace {

constexpr const char* JOURNAL = ".ukladani";
// History copies go into this subdirectory of the manuscript's directory, beside the stored file.
constexpr const char* HISTORY_DIR = "historie";

// Every failure before the rename ends here; being noreturn lets callers use it where a throw
// would go, with the reason embedded in a fixed message for the writer.
[[noreturn]] void not_saved(const std::string& why) {
    throw SkribonError("Úpravy se nepodařilo uložit (" + why +
                       "). Uložený rukopis zůstal beze změny, upravený text máte stále v editoru.");
}

// A complete copy flushed to the disk, or an exception.
void durable_copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    files::copy_over(from, to, ec);
    // err is the copy's error code if copy_over failed, otherwise errno if flushing failed,
    // otherwise 0; a half-written copy is removed so no partial file stays in the history.
    int err = ec ? ec.default_error_condition().value() : platform::sync_file(to) ? 0 : errno;
    if (err) {
        files::remove_quietly(to);
        not_saved("kopii dosavadního stavu nelze zapsat: " + describe_io_error(err));
    }
}

// Writes three lines, state id, stored path and copy path, which recover_interrupted_saves reads
// back in that order; a missing third line marks a journal cut short.
void write_journal(const fs::path& journal, int64_t state_id, const fs::path& stored,
                   const fs::path& copy) {
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        out << state_id << '\n'
            << platform::path_to_utf8(stored) << '\n'
            << platform::path_to_utf8(copy) << '\n';
        // Closing before the check makes buffered write failures show in the stream state.
        out.close();
        if (!out) {
            int err = errno;
            files::remove_quietly(journal);
            not_saved("záznam o ukládání nelze zapsat: " + describe_io_error(err));
        }
    }
    // The file and its directory entry are flushed so the journal is on disk before the rename it
    // guards; a journal lost in a crash would leave a renamed file with no way back.
    if (!platform::sync_file(journal) || !platform::sync_directory(journal.parent_path())) {
        int err = errno;
        files::remove_quietly(journal);
        not_saved("záznam o ukládání nelze zapsat: " + describe_io_error(err));
    }
}

State read_state(const db::Statement& st) {
    State s;
    s.id = st.get_int("id");
    s.version_id = st.get_int("version_id");
    s.created_at = st.get_text("created_at");
    s.stored_path = st.get_text("stored_path");
    s.word_count = st.get_int("word_count");
    s.is_original = st.get_int("is_original") != 0;
    return s;
}

// Parses only a leading run of digits: "12abc" gives 12, while an empty or non-numeric string
// gives nullopt.
std::optional<int64_t> parse_id(std::string_view s) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data()) return std::nullopt;
    return v;
}

// One process-wide mutex serialising saves with each other and with start-up recovery, so two of
// them never use a journal at the same time.
std::mutex& saving() {
    static std::mutex m;
    return m;
}

// Puts the copy back over the stored file (through a file beside it, renamed when complete).
bool put_back(const fs::path& copy, const fs::path& stored) {
    // Stored "v3.docx" gives ".v3.docx.zpet" beside it; the leading dot and the ending let
    // recover_interrupted_saves delete it if a crash leaves it behind.
    fs::path temp =
        stored.parent_path() /
        platform::path_from_utf8("." + platform::path_to_utf8(stored.filename()) + ".zpet");
    std::error_code ec;
    files::copy_over(copy, temp, ec);
    if (ec || !platform::sync_file(temp)) {
        files::remove_quietly(temp);
        return false;
    }
    // Renaming a complete, flushed file over the stored one means the stored path holds either the
    // old or the restored content, never a partial copy; a failed directory sync afterwards is not
    // reported.
    platform::rename_over(temp, stored, ec);
    if (ec) {
        files::remove_quietly(temp);
        return false;
    }
    platform::sync_directory(stored.parent_path());
    return true;
}

}  // namespace

void replace_version_file(const ms::VersionRecord& version, const fs::path& new_file,
                          std::u32string_view new_text,
                          const std::function<void(db::Connection&)>& in_transaction) {
    std::lock_guard<std::mutex> lock(saving());
    fs::path stored = platform::path_from_utf8(version.stored_path);
    fs::path dir = stored.parent_path();
    fs::path journal = dir / JOURNAL;
    fs::path copy;
    bool renamed = false;
    std::vector<fs::path> thinned;
    try {
        db::Connection conn;
        conn.begin_immediate();
        int64_t old_words = 0;
        {
            db::Statement cur(
                conn, "SELECT stored_path, word_count FROM manuscript_version WHERE id = ?");
            cur.bind(1, version.id);
            // A missing row means the version was deleted since the editor loaded it; a changed
            // stored_path means the caller's record is stale. In both cases no file has been
            // touched yet.
            if (!cur.step())
                throw ms::ManuscriptGone(
                    "Rukopis už neexistuje (mezitím byl smazán), proto úpravy nebyly uloženy. "
                    "Upravený text máte stále v editoru.");
            if (cur.get_text("stored_path") != version.stored_path)
                not_saved("soubor verze se mezitím změnil");
            old_words = cur.get_int("word_count");
        }
        // The state being replaced came about with the save that replaced the newest state, or
        // with the upload.
        std::string state_time = version.created_at;
        // Stays true only when the version has no history row yet, so the state being replaced is
        // the upload and is marked is_original, which thinning never selects.
        bool first_save = true;
        {
            db::Statement last(conn,
                               "SELECT replaced_at FROM version_state WHERE version_id = ? "
                               "ORDER BY id DESC LIMIT 1");
            last.bind(1, version.id);
            if (last.step()) {
                first_save = false;
                state_time = last.get_text("replaced_at");
            }
        }
        {
            // The row goes in before any file exists because its id names the copy; stored_path
            // starts empty and is filled in once that name is known.
            db::Statement ins(conn,
                              "INSERT INTO version_state (version_id, created_at, replaced_at, "
                              "stored_path, word_count, is_original) VALUES (?, ?, ?, '', ?, ?)");
            ins.bind(1, version.id)
                .bind(2, state_time)
                .bind(3, db::now_timestamp())
                .bind(4, old_words)
                .bind(5, int64_t(first_save));
            ins.run();
        }
        int64_t state_id = conn.last_insert_rowid();
        crash_point("ukládání: řádek historie vložen");
        std::error_code ec;
        fs::create_directories(dir / HISTORY_DIR, ec);
        if (ec) not_saved("složku historie nelze vytvořit: " + describe_io_error(ec));
        // For example, state id 57 and stored "v3.docx" give historie/s57.docx; recovery parses
        // the digits after "s" to match copies to rows.
        copy = dir / HISTORY_DIR / ("s" + std::to_string(state_id) + stored.extension().string());
        {
            db::Statement up(conn, "UPDATE version_state SET stored_path = ? WHERE id = ?");
            up.bind(1, platform::path_to_utf8(copy)).bind(2, state_id).run();
        }
        // The copy is written and flushed before the stored file can be replaced, so the earlier
        // state is on disk whenever the rename happens.
        durable_copy(stored, copy);
        crash_point("ukládání: kopie dosavadního stavu zapsána");

        // Statistics come from the new text, not the file, and are written in the same transaction
        // as the history row.
        TextStats stats = compute_stats(new_text);
        {
            db::Statement up(conn,
                             "UPDATE manuscript_version SET plain_text = ?, word_count = ?, "
                             "char_count = ?, normostrana_count = ? WHERE id = ?");
            up.bind(1, to_utf8(new_text))
                .bind(2, stats.word_count)
                .bind(3, stats.char_count)
                .bind(4, stats.normostrana_count)
                .bind(5, version.id)
                .run();
        }
        // Runs before the commit, so if the callback throws, the catch below clears the files and
        // the transaction is never committed.
        if (in_transaction) in_transaction(conn);
        crash_point("ukládání: řádek verze a skrytá zjištění změněny");
        {
            // Thinning: the original and the newest KEPT_STATES others stay.
            db::Statement old(conn,
                              "SELECT id, stored_path FROM version_state WHERE version_id = ? AND "
                              "is_original = 0 ORDER BY id DESC LIMIT -1 OFFSET ?");
            // In SQLite, LIMIT -1 means no limit, so this skips the newest KEPT_STATES
            // non-original rows and returns the rest. With 32 such rows, counting the one just
            // inserted, the two oldest come back. Their files are only collected here and removed
            // after the commit, so a failed save keeps them.
            old.bind(1, version.id).bind(2, int64_t(KEPT_STATES));
            std::vector<int64_t> ids;
            while (old.step()) {
                ids.push_back(old.get_int("id"));
                thinned.push_back(platform::path_from_utf8(old.get_text("stored_path")));
            }
            // Rows are deleted after the SELECT has been stepped to its end, not while it is still
            // open.
            for (int64_t id : ids) {
                db::Statement del(conn, "DELETE FROM version_state WHERE id = ?");
                del.bind(1, id).run();
            }
        }

        crash_point("ukládání: staré stavy prořezány");
        // Written last before the rename: from here until it is removed, a crash leaves a record
        // naming the copy to restore.
        write_journal(journal, state_id, stored, copy);
        crash_point("ukládání: záznam o ukládání zapsán");
        platform::rename_over(new_file, stored, ec);
        if (ec)
            not_saved("nový soubor nelze přesunout na místo uloženého: " + describe_io_error(ec));
        renamed = true;
        crash_point("ukládání: nový soubor přejmenován");
        // Flushing the directory makes the rename durable before the commit; otherwise a committed
        // row could outlive a rename lost in a crash.
        platform::sync_directory(dir);
        crash_point("ukládání: adresář zapsán na disk");
        // Once committed, the history row exists, which tells recovery not to put the copy back
        // even if the journal is still present.
        conn.commit();
        crash_point("ukládání: transakce potvrzena");
    } catch (...) {
        // If the rename happened and restoring fails, journal and copy are both left in place for
        // the next start-up to restore; new_file no longer exists, having been renamed.
        if (renamed && !put_back(copy, stored)) {
            // The journal stays: the next start puts the earlier state back.
            throw SkribonError(
                "Úpravy se nepodařilo uložit a dosavadní soubor se nepodařilo vrátit na místo; "
                "program jej vrátí při příštím spuštění. Upravený text máte stále v editoru.");
        }
        // Otherwise the stored file holds its earlier content, so the journal, the copy and the
        // new file are discarded before the original exception is rethrown.
        files::remove_quietly(journal);
        if (!copy.empty()) files::remove_quietly(copy);
        files::remove_quietly(dir / HISTORY_DIR);  // only when empty
        files::remove_quietly(new_file);
        throw;
    }
    // Removed only after the commit; a crash between the two leaves a journal whose row exists,
    // which recovery just deletes.
    files::remove_quietly(journal);
    crash_point("ukládání: záznam o ukládání odstraněn");
    // Thinned copies are deleted only now, once their rows' deletion is committed.
    for (const auto& p : thinned) files::remove_quietly(p);
}

std::vector<State> list_states(int64_t version_id) {
    db::Connection conn;
    db::Statement st(conn, "SELECT * FROM version_state WHERE version_id = ? ORDER BY id DESC");
    st.bind(1, version_id);
    std::vector<State> out;
    while (st.step()) out.push_back(read_state(st));
    return out;
}

std::optional<State> get_state(int64_t state_id) {
    db::Connection conn;
    db::Statement st(conn, "SELECT * FROM version_state WHERE id = ?");
    st.bind(1, state_id);
    if (!st.step()) return std::nullopt;
    return read_state(st);
}

void recover_interrupted_saves() {
    std::lock_guard<std::mutex> lock(saving());
    std::error_code ec;
    // Without a manuscripts directory there is nothing to recover.
    if (!fs::is_directory(paths::manuscripts_dir(), ec)) return;
    db::Connection conn;
    // A history row exists only if its save committed and it has not been thinned since.
    auto state_exists = [&](int64_t id) {
        db::Statement st(conn, "SELECT 1 FROM version_state WHERE id = ?");
        st.bind(1, id);
        return st.step();
    };
    for (const auto& entry : fs::directory_iterator(paths::manuscripts_dir(), ec)) {
        if (!entry.is_directory(ec)) continue;
        fs::path dir = entry.path();
        fs::path journal = dir / JOURNAL;
        if (fs::exists(journal, ec)) {
            std::string id_line, stored_line, copy_line;
            {
                // Closed before it is removed: Windows does not delete a file still open.
                std::ifstream in(journal, std::ios::binary);
                std::getline(in, id_line);
                std::getline(in, stored_line);
                std::getline(in, copy_line);
            }
            auto id = parse_id(id_line);
            // A journal with a parsable id and a copy line was written in full by write_journal.
            bool complete = id && !copy_line.empty();
            if (complete) {
                fs::path copy = platform::path_from_utf8(copy_line);
                // Without its row the save was never committed: the row holds the earlier text,
                // so the earlier file goes back.
                if (!state_exists(*id) && fs::exists(copy, ec)) {
                    if (put_back(copy, platform::path_from_utf8(stored_line)))
                        files::remove_quietly(copy);
                    else
                        complete = false;  // tried again at the next start
                }
            }
            // A journal cut short was being written: nothing was renamed yet.
            if (complete || !id || copy_line.empty()) files::remove_quietly(journal);
        }
        // History copies without a row (a save cut off before its commit, or thinned) and new
        // files never renamed into place.
        fs::path history = dir / HISTORY_DIR;
        if (fs::is_directory(history, ec)) {
            for (const auto& h : fs::directory_iterator(history, ec)) {
                std::string name = platform::path_to_utf8(h.path().filename());
                // Only names "s" plus digits count. For "s57.docx", find_first_not_of gives 3 and
                // "57" is parsed; "sx" yields an empty string and is skipped.
                if (name.size() < 2 || name[0] != 's') continue;
                size_t digits = name.find_first_not_of("0123456789", 1);
                auto id = parse_id(std::string_view(name).substr(1, digits - 1));
                if (id && !state_exists(*id)) files::remove_quietly(h.path());
            }
        }
        for (const auto& f : fs::directory_iterator(dir, ec)) {
            std::string name = platform::path_to_utf8(f.path().filename());
            auto ends = [&](std::string_view s) {
                return name.size() > s.size() &&
                       name.compare(name.size() - s.size(), s.size(), s) == 0;
            };
            // A new file never renamed, or the zip library's own temporary copy of one.
            bool unfinished =
                ends(".novy") || ends(".zpet") || name.find(".novy.") != std::string::npos;
            // Only dot-prefixed names are matched, so stored version files and the history
            // directory are never removed here.
            if (name.front() == '.' && unfinished) files::remove_quietly(f.path());
        }
    }
}

}  // namespace skribon::save_history
