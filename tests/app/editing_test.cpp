// Edit saves: file and row change together, the state before each save is kept and can be
// restored, a stale panel cannot overwrite a newer state, dismissals follow their text.
#include "app/editing.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <random>
#include <thread>

#include "analysis/finding_keys.hpp"
#include "app/ingest.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "store/dismiss_service.hpp"
#include "store/save_history.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;
namespace ms = manuscript_service;
using test_support::read_file;
using test_support::write_file;

namespace {

// The helpers create manuscripts from freshly written files. save and restore read the newest
// version and its revision token right before each call, as a panel that has just loaded would.
class Editing : public test_support::TempProject {
  protected:
    int64_t create_txt(const std::string& text, const std::string& name = "Kniha.txt") {
        fs::path staged = root / name;
        write_file(staged, text);
        return ingest::create_manuscript("Kniha", staged, name, "txt");
    }
    int64_t create_docx(const std::string& body) {
        fs::path staged = root / "Kniha.docx";
        test_support::write_docx(staged, body);
        return ingest::create_manuscript("Kniha", staged, "Kniha.docx", "docx");
    }
    // The tests take the front entry of versions as the newest version.
    ms::VersionRecord latest(int64_t id) { return ms::get_manuscript(id)->versions.front(); }
    // A save or restore from a panel loaded just now.
    std::u32string save(int64_t id, const std::string& html) {
        auto v = latest(id);
        return editing::save(v, html, editing::revision_token(v));
    }
    std::u32string restore(int64_t id, int64_t state_id) {
        auto v = latest(id);
        return editing::restore(v, state_id, editing::revision_token(v));
    }
    // Passing error_code makes a missing directory count as zero entries instead of throwing, as
    // with "historie" before any save.
    size_t files_in(const fs::path& dir) {
        size_t n = 0;
        std::error_code ec;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(dir, ec)) ++n;
        return n;
    }
    // The row's text is what reading the stored file gives.
    void expect_file_matches_row(int64_t id) {
        auto v = latest(id);
        EXPECT_EQ(to_utf8(document_parser::parse(fs::u8path(v.stored_path), v.file_type)),
                  to_utf8(v.plain_text));
    }
};

// States are listed newest first. After two saves, the first state is the text before the second
// save (2 words) and the second is the original upload (5 words), which keeps the upload's
// creation time and exact bytes. Restoring the original brings back its text and bytes, and adds a
// third state holding "Druhá úprava textu.", so the restore can itself be undone.
TEST_F(Editing, EverySaveKeepsTheStateBeforeAndRestoringIsASave) {
    int64_t id = create_txt("Původní text z nahraného souboru.");
    std::string upload = read_file(fs::u8path(latest(id).stored_path));
    save(id, "<p>První úprava.</p>");
    save(id, "<p>Druhá úprava textu.</p>");

    auto states = save_history::list_states(latest(id).id);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states[0].is_original);
    EXPECT_EQ(states[0].word_count, 2);
    EXPECT_TRUE(states[1].is_original);
    EXPECT_EQ(states[1].word_count, 5);
    EXPECT_EQ(states[1].created_at, latest(id).created_at);
    EXPECT_EQ(read_file(fs::u8path(states[1].stored_path)), upload);

    restore(id, states[1].id);
    EXPECT_EQ(latest(id).plain_text, U"Původní text z nahraného souboru.");
    EXPECT_EQ(read_file(fs::u8path(latest(id).stored_path)), upload);
    expect_file_matches_row(id);
    // The restore can itself be undone.
    states = save_history::list_states(latest(id).id);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(to_utf8(document_parser::parse(fs::u8path(states[0].stored_path), "txt")),
              "Druhá úprava textu.");

    // A state of another version cannot be restored here.
    int64_t other = create_txt("Jiný rukopis.", "Jiny.txt");
    EXPECT_THROW(restore(other, states[0].id), SkribonError);

    // Deleting the manuscript deletes its history.
    fs::path dir = fs::u8path(latest(id).stored_path).parent_path();
    ms::delete_manuscript(id);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(count("version_state"), 0);
}

// After KEPT_STATES + 5 saves, KEPT_STATES + 1 states remain, with the original upload always
// last. The history folder holds one file per listed state, so the files of thinned states are
// gone too.
TEST_F(Editing, HistoryIsThinnedButTheOriginalUploadStays) {
    int64_t id = create_txt("Nahraný originál.");
    for (int i = 0; i < save_history::KEPT_STATES + 5; ++i)
        save(id, "<p>Úprava " + std::to_string(i) + ".</p>");
    auto states = save_history::list_states(latest(id).id);
    ASSERT_EQ(states.size(), size_t(save_history::KEPT_STATES) + 1);
    EXPECT_TRUE(states.back().is_original);
    EXPECT_EQ(to_utf8(document_parser::parse(fs::u8path(states.back().stored_path), "txt")),
              "Nahraný originál.");
    fs::path dir = fs::u8path(latest(id).stored_path).parent_path();
    EXPECT_EQ(files_in(dir / "historie"), states.size());
}

// The token stays the same while nothing is saved. Once another save has used it, the same token
// is stale: the refusal leaves both the row text and the file's bytes as the other tab left them.
TEST_F(Editing, AStalePanelIsRefusedAndChangesNothing) {
    int64_t id = create_txt("Text verze jedna.");
    std::string token = editing::revision_token(latest(id));
    EXPECT_EQ(editing::revision_token(latest(id)), token);
    // Another tab saves first.
    editing::save(latest(id), "<p>Jiná karta uložila.</p>", token);
    std::string bytes = read_file(fs::u8path(latest(id).stored_path));
    EXPECT_THROW(editing::save(latest(id), "<p>Zastaralý panel.</p>", token), editing::StaleEdit);
    EXPECT_EQ(latest(id).plain_text, U"Jiná karta uložila.");
    EXPECT_EQ(read_file(fs::u8path(latest(id).stored_path)), bytes);
    // A page that sent no token, or an empty one, may be just as outdated: refused alike, with
    // the advice to reload.
    for (const auto& missing : {std::optional<std::string>(), std::optional<std::string>("")}) {
        try {
            editing::save(latest(id), "<p>Bez označení.</p>", missing);
            ADD_FAILURE() << "saved without a revision token";
        } catch (const editing::StaleEdit& e) {
            EXPECT_NE(std::string(e.what()).find("načtěte stránku znovu"), std::string::npos);
        }
        EXPECT_THROW(
            editing::restore(latest(id), save_history::list_states(latest(id).id)[0].id, missing),
            editing::StaleEdit);
    }
    EXPECT_EQ(latest(id).plain_text, U"Jiná karta uložila.");
    EXPECT_EQ(read_file(fs::u8path(latest(id).stored_path)), bytes);

    // A new version uploaded meanwhile: the old panel's token names another version.
    std::string fresh = editing::revision_token(latest(id));
    write_file(root / "v2.txt", "Nová verze.");
    ingest::add_version(id, root / "v2.txt", "Kniha.txt", "txt");
    EXPECT_THROW(editing::save(latest(id), "<p>Přes novou verzi.</p>", fresh), editing::StaleEdit);
    EXPECT_EQ(latest(id).plain_text, U"Nová verze.");
}

// A save or a new version that reaches the store after the manuscript was deleted says so and
// leaves nothing behind.
TEST_F(Editing, ChangesToADeletedManuscriptAreRefusedAsGone) {
    // Recreating the folder after deletion mimics a save that arrives late. replace_version_file
    // must refuse with ManuscriptGone and remove the prepared file, and add_version is refused the
    // same way, leaving the folder empty.
    int64_t id = create_txt("Text, který bude smazán.");
    auto v = latest(id);
    fs::path dir = fs::u8path(v.stored_path).parent_path();
    ms::delete_manuscript(id);
    fs::create_directories(dir);
    write_file(dir / ".novy_test", "Nové znění.");
    EXPECT_THROW(save_history::replace_version_file(v, dir / ".novy_test", U"Nové znění."),
                 ms::ManuscriptGone);
    EXPECT_FALSE(fs::exists(dir / ".novy_test"));
    write_file(root / "v2.txt", "Nová verze.");
    EXPECT_THROW(ingest::add_version(id, root / "v2.txt", "v2.txt", "txt"), ms::ManuscriptGone);
    EXPECT_FALSE(ms::manuscript_exists(id));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Editing, AFailedSaveChangesNeitherFileNorRow) {
    int64_t id = create_txt("Původní znění.");
    auto v = latest(id);
    fs::path stored = fs::u8path(v.stored_path);
    std::string bytes = read_file(stored);
    fs::path dir = stored.parent_path();
    // Counted before .novy_test is written, so matching this count at the end shows the failed
    // save also removed the file it was handed.
    size_t files = files_in(dir);

    // The last step inside the transaction fails: the rename never happens.
    fs::path novy = dir / ".novy_test";
    write_file(novy, "Nové znění.");
    // The extra callback receives the transaction's connection; throwing from it aborts the save
    // inside the transaction.
    EXPECT_THROW(save_history::replace_version_file(
                     v, novy, U"Nové znění.",
                     [](db::Connection&) { throw SkribonError("Selhání v transakci."); }),
                 SkribonError);
    // The new file cannot be moved into place (it is missing): the transaction rolls back.
    try {
        save_history::replace_version_file(v, dir / ".chybi", U"Nové znění.");
        FAIL();
    } catch (const SkribonError& e) {
        // The error text must tell the user that the stored file was left unchanged.
        EXPECT_NE(std::string(e.what()).find("zůstal beze změny"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(stored), bytes);
    EXPECT_EQ(latest(id).plain_text, U"Původní znění.");
    EXPECT_EQ(count("version_state"), 0);
    EXPECT_EQ(files_in(dir), files);
    EXPECT_EQ(files_in(dir / "historie"), 0u);
}

// An interrupted save is built by hand. A history copy is written, the stored file is overwritten,
// the .ukladani journal names the state id, the stored path and the copy path on three lines, and
// a half-written .Kniha.txt.novy is left. Recovery must remove the journal, the partial file and
// the copy. The stored file returns to the copy's content only when the journal's state id has no
// row (999); with a committed id, the new content stays.
TEST_F(Editing, StartUpUndoesASaveCutOffBeforeItsCommit) {
    int64_t id = create_txt("Znění v databázi.");
    save(id, "<p>Uložené znění.</p>");
    auto v = latest(id);
    fs::path stored = fs::u8path(v.stored_path);
    fs::path dir = stored.parent_path();
    std::string committed = read_file(stored);
    auto states = save_history::list_states(v.id);
    ASSERT_EQ(states.size(), 1u);

    struct Case {
        const char* what;
        bool committed;  // the journal names a state that has its row
    };
    for (const auto& c :
         std::vector<Case>{{"renamed, not committed", false}, {"committed, journal left", true}}) {
        // The copy of the state before, the new file renamed over the stored one, the journal.
        fs::path copy = dir / "historie" / "s999.txt";
        write_file(copy, committed);
        write_file(stored, "Nové znění, jehož řádek se nezapsal.");
        int64_t state = c.committed ? states[0].id : 999;
        write_file(dir / ".ukladani",
                   std::to_string(state) + "\n" + v.stored_path + "\n" + copy.string() + "\n");
        write_file(dir / ".Kniha.txt.novy", "nedokončený soubor");
        save_history::recover_interrupted_saves();
        EXPECT_FALSE(fs::exists(dir / ".ukladani")) << c.what;
        EXPECT_FALSE(fs::exists(dir / ".Kniha.txt.novy")) << c.what;
        EXPECT_FALSE(fs::exists(copy)) << c.what << ": a copy without its row goes";
        if (c.committed)
            EXPECT_EQ(read_file(stored), "Nové znění, jehož řádek se nezapsal.") << c.what;
        else
            EXPECT_EQ(read_file(stored), committed) << c.what;
        // Puts the committed content back so the next case starts from the same state.
        write_file(stored, committed);
    }
    // The committed state's own history file, which the journal did not name, must survive
    // recovery.
    EXPECT_TRUE(fs::exists(fs::u8path(states[0].stored_path)));
}

// kill -9 at random moments of a series of saves (a bounded number of trials): after the
// start-up recovery the database is sound and the stored file always reads as the row's text.
TEST_F(Editing, KillDuringSavesNeverSplitsFileAndRow) {
#ifdef _WIN32
    GTEST_SKIP() << "Needs fork(): the killed saver must be a copy of this process mid-save.";
#else
    int64_t id =
        create_docx(test_support::paragraphs({"Začátek.", "Prostřední odstavec.", "Konec."}));
    // A fixed seed makes the sequence of kill delays the same on every run.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 12; ++trial) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child saves in an endless loop and ignores every error, so it never reaches the rest
        // of the test; it ends only when killed.
        if (pid == 0) {
            for (int i = 0;; ++i) {
                try {
                    save(id, "<p>Začátek.</p><p>Uložení číslo " + std::to_string(trial * 1000 + i) +
                                 ".</p><p>Konec.</p>");
                } catch (...) {
                }
            }
        }
        // Waits 20 to 199 ms, so the kill lands at a varying point of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 180));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Recovery runs before each check, just as on start-up, and then the database is asked for
        // its own integrity report.
        save_history::recover_interrupted_saves();
        {
            db::Connection conn;
            db::Statement st(conn, "PRAGMA integrity_check");
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.get_text("integrity_check"), "ok");
        }
        expect_file_matches_row(id);
    }
#endif
}

// Keys are built as make_key(category, paragraph, offset, text). After the save, "prostě" moves
// from paragraph 1, offset 4 ("Pak prostě") to paragraph 2, offset 6 ("A pak prostě"). The density
// key moves from paragraph 2 to 3. The cliché key on "úvod" is dropped because its paragraph was
// rewritten. The new version with one more paragraph shifts the surviving keys down by one again.
TEST_F(Editing, DismissalsFollowTheirTextThroughSavesAndNewVersions) {
    int64_t id = create_txt("Úvod.\n\nPak prostě odešel.\n\nDlouhá věta tady.");
    std::string crutch = dismiss_service::make_key("crutch_words", 1, 4, "prostě");
    std::string whole = dismiss_service::make_key("density", 2, std::nullopt, "");
    std::string gone = dismiss_service::make_key("cliches", 0, 0, "úvod");
    for (const auto& k : {crutch, whole, gone}) dismiss_service::add_dismissal(id, k);

    // A paragraph inserted above, a word before the finding, the first paragraph rewritten.
    save(id,
         "<p>Začátek jinak.</p><p>Vložený odstavec.</p><p>A pak prostě "
         "odešel.</p><p>Dlouhá věta tady.</p>");
    EXPECT_EQ(dismiss_service::get_dismissed_keys(id),
              (std::set<std::string>{dismiss_service::make_key("crutch_words", 2, 6, "prostě"),
                                     dismiss_service::make_key("density", 3, std::nullopt, "")}));

    // A new version with one more paragraph at the top carries them again.
    write_file(root / "v2.txt",
               "Nový první.\n\nZačátek jinak.\n\nVložený odstavec.\n\nA pak "
               "prostě odešel.\n\nDlouhá věta tady.");
    ingest::add_version(id, root / "v2.txt", "Kniha.txt", "txt");
    EXPECT_EQ(dismiss_service::get_dismissed_keys(id),
              (std::set<std::string>{dismiss_service::make_key("crutch_words", 3, 6, "prostě"),
                                     dismiss_service::make_key("density", 4, std::nullopt, "")}));
}

}  // namespace

// carry_keys returns a pair of old key and new key (or none when the key is dropped) only for keys
// that change; an unchanged text or a key without a paragraph yields no pair at all. Examples: "On
// prostě" becoming "A on tehdy prostě" moves the offset from 3 to 11. A key written "Prostě" is
// carried with the word as the text has it. The long key, stored as 100 x's and "…", still matches
// its 130-x paragraph and moves from paragraph 2 to 3.
TEST(CarryKeys, KeysMoveWithTheirFindingOrGo) {
    using dismiss_service::carry_keys;
    using dismiss_service::make_key;
    std::u32string old_text =
        U"První odstavec.\n\nOn prostě mlčel.\n\n" + std::u32string(130, U'x') + U" konec.";
    std::string long_key =
        make_key("long_sentences", 2, 0, to_utf8(std::u32string(100, U'x') + U"…"));
    struct Case {
        const char* what;
        std::u32string new_text;
        std::string key;
        std::optional<std::string> want;  // the key it becomes; none: dropped
        // False when carry_keys is expected to return nothing for this key.
        bool changes = true;
    };
    std::vector<Case> cases = {
        {"unchanged text", old_text, make_key("c", 1, 3, "prostě"), {}, false},
        {"paragraph inserted above", U"Nový.\n\n" + old_text, make_key("c", 1, 3, "Prostě"),
         make_key("c", 2, 3, "prostě")},
        {"text added before the finding",
         U"První odstavec.\n\nA on tehdy prostě mlčel.\n\n" + std::u32string(130, U'x') +
             U" konec.",
         make_key("c", 1, 3, "prostě"), make_key("c", 1, 11, "prostě")},
        {"the finding's word removed",
         U"První odstavec.\n\nOn mlčel.\n\n" + std::u32string(130, U'x') + U" konec.",
         make_key("c", 1, 3, "prostě"), std::nullopt},
        {"its paragraph removed", U"První odstavec.\n\n" + std::u32string(130, U'x') + U" konec.",
         make_key("c", 1, 3, "prostě"), std::nullopt},
        {"a shortened text compared by its stored part", U"Nový.\n\n" + old_text, long_key,
         make_key("long_sentences", 3, 0, to_utf8(std::u32string(100, U'x') + U"…"))},
        {"no offset: moves with its paragraph", U"Nový.\n\n" + old_text,
         make_key("d", 1, std::nullopt, ""), make_key("d", 2, std::nullopt, "")},
        {"no paragraph: left alone",
         U"Nový.\n\n" + old_text,
         make_key("d", std::nullopt, std::nullopt, "x"),
         {},
         false},
    };
    for (const auto& c : cases) {
        auto got = carry_keys(old_text, c.new_text, {c.key});
        if (!c.changes) {
            EXPECT_TRUE(got.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].first, c.key) << c.what;
        EXPECT_EQ(got[0].second, c.want) << c.what;
    }
}
