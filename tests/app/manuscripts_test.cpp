/*
 * Tests the manuscript store: the statistics taken from plain text, the name an uploaded file is
 * stored under, and the create, add-version, update, list and delete operations run against a
 * temporary project. The ManuscriptStore fixture writes files into the upload staging directory
 * and passes them to ingest's create_manuscript or add_version. Those calls copy each file into
 * the manuscript's own directory as v<number>_<name> and record a version row with its plain text
 * and counts. The tests then read back rows, files and JSON to check what is kept, numbered or
 * removed, including after failed or concurrent calls.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "app/ingest.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"
#include "store/manuscript_service.hpp"
#include "store/manuscript_service_detail.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::manuscript_service;
using ingest::add_version;
using ingest::create_manuscript;
namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Words are split by whitespace, where a no-break space counts as whitespace and a zero-width
// space does not. Characters are code points, whitespace included, so "  a \n\n b\t" gives 9.
// Pages are characters per 1800 to one decimal: 90 gives 0.1 and 89 gives 0.0, while the cases
// near a half expect 270 to give 0.1, 1710 to give 0.9 and 1890 to give 1.1.
TEST(ComputeStats, CountsWordsAndCodePointsAndRoundsPages) {
    struct Case {
        const char* what;
        std::u32string text;
        int64_t words, chars;
        double pages;
    };
    // Builds a single word of k code points, so only the character and page figures vary between
    // these cases.
    auto n = [](size_t k) { return std::u32string(k, U'x'); };
    for (const auto& c : std::vector<Case>{
             {"empty", U"", 0, 0, 0.0},
             {"code points, not bytes", U"Příliš žluťoučký kůň", 3, 20, 0.0},
             {"no-break space separates", U"a\u00A0b", 2, 3, 0.0},
             {"zero-width space does not", U"a\u200Bb", 1, 3, 0.0},
             {"runs of whitespace and line feeds", U"  a \n\n b\t", 2, 9, 0.0},
             {"1800 characters", n(1800), 1, 1800, 1.0},
             {"90 characters", n(90), 1, 90, 0.1},
             {"89 characters", n(89), 1, 89, 0.0},
             {"quotient 0.15", n(270), 1, 270, 0.1},
             {"quotient 0.95", n(1710), 1, 1710, 0.9},
             {"quotient 1.05", n(1890), 1, 1890, 1.1},
         }) {
        Stats s = compute_stats(c.text);
        EXPECT_EQ(s.word_count, c.words) << c.what;
        EXPECT_EQ(s.char_count, c.chars) << c.what;
        EXPECT_EQ(s.normostrana_count, c.pages) << c.what;
    }
}

TEST(StoredFilename, KeepsTheFinalComponentAndGivesDocxItsExtension) {
    struct Case {
        const char* original;
        const char* type;
        const char* want;
    };
    for (const auto& c : std::vector<Case>{
             {"Kapitola.DOC", "docx", "Kapitola.docx"},
             {"Povidka.TXT", "txt", "Povidka.TXT"},
             {"Roman.DOCX", "docx", "Roman.DOCX"},
             {"C:\\dir\\Kniha.docx", "docx", "Kniha.docx"},
             {"a/b/Kniha.doc", "docx", "Kniha.docx"},
             {"a/b/Kniha.v2.txt", "txt", "Kniha.v2.txt"},
             {"kniha", "docx", "kniha.docx"},
             {"kniha.", "docx", "kniha..docx"},
             {".skryty", "docx", ".skryty.docx"},
             {"Román.doc", "docx", "Román.docx"},
         })
        EXPECT_EQ(manuscript_service::detail::_stored_filename(c.original, c.type), c.want)
            << c.original;
}

class ManuscriptStore : public test_support::TempProject {
  protected:
    // Stages a file the way an upload is staged.
    fs::path stage(const std::string& name, const std::string& bytes) {
        fs::path p = paths::upload_staging_dir() / name;
        write_file(p, bytes);
        return p;
    }
    // The manuscript's name doubles as the file's stem, so a manuscript named "Kniha" is staged
    // and recorded as Kniha.txt.
    int64_t create_txt(const std::string& name, const std::string& text) {
        return create_manuscript(name, stage(name + ".txt", text), name + ".txt", "txt");
    }
    // A manuscript's stored files sit in a directory named by its id, and the tests look at it to
    // see what was created or removed.
    static fs::path dir_of(int64_t id) { return paths::manuscripts_dir() / std::to_string(id); }
};

// The original filename is recorded verbatim, Windows path included, but the stored file takes
// only its last component behind a v1_ prefix. The stored bytes keep CRLF while the plain text has
// LF, so "Ahoj\n\nsvěte" is 11 code points.
TEST_F(ManuscriptStore, CreatesManuscriptWithVersionOneAndItsFile) {
    fs::path staged = stage("Povidka.TXT", "Ahoj\r\n\r\nsvěte");
    int64_t id = create_manuscript("Povídka", staged, "C:\\texty\\Povidka.TXT", "txt");
    auto m = get_manuscript(id);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Povídka");
    EXPECT_TRUE(std::regex_match(m->created_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    ASSERT_EQ(m->versions.size(), 1u);
    const VersionRecord& v = m->versions[0];
    EXPECT_EQ(v.manuscript_id, id);
    EXPECT_EQ(v.version_number, 1);
    EXPECT_EQ(v.original_filename, "C:\\texty\\Povidka.TXT");
    EXPECT_EQ(v.file_type, "txt");
    EXPECT_EQ(fs::path(v.stored_path), dir_of(id) / "v1_Povidka.TXT");
    EXPECT_TRUE(fs::path(v.stored_path).is_absolute());
    EXPECT_EQ(read_file(v.stored_path), "Ahoj\r\n\r\nsvěte");
    EXPECT_EQ(v.plain_text, U"Ahoj\n\nsvěte");
    EXPECT_EQ(v.word_count, 2);
    EXPECT_EQ(v.char_count, 11);
    EXPECT_TRUE(fs::exists(staged)) << "the staged upload is the caller's to delete";
}

// An empty paragraph still adds its separator: "První", "" and "Druhý" join with blank lines,
// which leaves four line feeds between the two words.
TEST_F(ManuscriptStore, DocxIsStoredUnderItsOwnNameWithItsBodyText) {
    fs::path staged = paths::upload_staging_dir() / "Roman.DOCX";
    test_support::write_docx(staged, test_support::paragraphs({"První", "", "Druhý"}));
    int64_t id = create_manuscript("Román", staged, "Roman.DOCX", "docx");
    const auto v = get_manuscript(id)->versions.at(0);
    EXPECT_EQ(fs::path(v.stored_path).filename(), "v1_Roman.DOCX");
    EXPECT_EQ(v.file_type, "docx");
    EXPECT_EQ(v.plain_text, U"První\n\n\n\nDruhý");
}

// Each added version takes the next number after the highest and its own original name for the
// stored file. The manuscript's name and creation time stay those of the first upload.
TEST_F(ManuscriptStore, VersionsAreNumberedOnFromTheHighestAndListedNewestFirst) {
    int64_t id = create_txt("Kniha", "jedna");
    std::string created = get_manuscript(id)->created_at;
    add_version(id, stage("b.txt", "dva slova"), "Kniha.txt", "txt");
    add_version(id, stage("c.txt", "tři slova tady"), "Kniha.txt", "txt");
    int64_t vid = add_version(id, stage("d.txt", "konec"), "Kniha-nova.txt", "txt");

    auto m = get_manuscript(id);
    ASSERT_EQ(m->versions.size(), 4u);
    EXPECT_EQ(m->versions[0].id, vid);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m->versions[i].version_number, int64_t(4 - i));
    EXPECT_EQ(fs::path(m->versions[0].stored_path).filename(), "v4_Kniha-nova.txt");
    EXPECT_EQ(fs::path(m->versions[3].stored_path).filename(), "v1_Kniha.txt");
    for (const auto& v : m->versions) EXPECT_TRUE(fs::exists(v.stored_path));
    EXPECT_EQ(m->name, "Kniha");
    EXPECT_EQ(m->created_at, created);

    auto list = list_manuscripts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].version_count, 4);
    EXPECT_EQ(list[0].latest_word_count, 1) << "the newest version's count, not the largest";
}

// Four threads add five versions each. With the first version that makes 21 numbers, and a count
// of 21 distinct numbers with a largest of 21 shows that none was handed out twice and none was
// skipped.
TEST_F(ManuscriptStore, ConcurrentAdditionsNeverShareANumber) {
    int64_t id = create_txt("Kniha", "jedna");
    constexpr int THREADS = 4, EACH = 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < EACH; ++k) {
                // Names unique to each thread and round keep the staged files from overwriting one
                // another.
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(k) + ".txt";
                fs::path p = paths::upload_staging_dir() / name;
                write_file(p, "text " + name);
                add_version(id, p, name, "txt");
            }
        });
    for (auto& th : threads) th.join();
    std::set<int64_t> numbers;
    auto m = get_manuscript(id);
    for (const auto& v : m->versions) numbers.insert(v.version_number);
    EXPECT_EQ(numbers.size(), size_t(1 + THREADS * EACH));
    EXPECT_EQ(*numbers.rbegin(), 1 + THREADS * EACH);
}

// A docx that is not a zip archive makes ingest throw, and it leaves neither a row nor a
// directory. The next manuscript still gets id 1, so the failed attempt used no id. A failed
// add_version likewise leaves only the one existing version row.
TEST_F(ManuscriptStore, FailedIngestStoresNothingAndUsesNoId) {
    fs::path bad = stage("Zlomeny.docx", "není to zip");
    EXPECT_THROW(create_manuscript("Zlomený", bad, "Zlomeny.docx", "docx"), SkribonError);
    EXPECT_EQ(count("manuscript"), 0);
    EXPECT_TRUE(fs::is_empty(paths::manuscripts_dir()));

    int64_t id = create_txt("Dobrý", "text");
    EXPECT_EQ(id, 1);
    EXPECT_THROW(add_version(id, bad, "Zlomeny.docx", "docx"), SkribonError);
    EXPECT_EQ(count("manuscript_version"), 1);

    // A version for a manuscript that does not exist leaves neither a row nor a directory.
    EXPECT_THROW(add_version(99, stage("x.txt", "x"), "x.txt", "txt"), SkribonError);
    EXPECT_EQ(count("manuscript_version"), 1);
    EXPECT_FALSE(fs::exists(dir_of(99)));
}

// Only the text and its counts change. "nové znění\n\ns více slovy" is 5 words and 24 code points,
// with the blank line counting as two. An id that does not exist throws nothing.
TEST_F(ManuscriptStore, UpdateRewritesOnlyTextAndStatistics) {
    int64_t id = create_txt("Kniha", "staré znění");
    VersionRecord before = get_manuscript(id)->versions[0];
    update_version_content(before.id, U"nové znění\n\ns více slovy");
    VersionRecord after = get_manuscript(id)->versions[0];
    EXPECT_EQ(after.plain_text, U"nové znění\n\ns více slovy");
    EXPECT_EQ(after.word_count, 5);
    EXPECT_EQ(after.char_count, 24);
    EXPECT_EQ(after.created_at, before.created_at);
    EXPECT_EQ(after.stored_path, before.stored_path);
    EXPECT_EQ(after.version_number, before.version_number);
    EXPECT_NO_THROW(update_version_content(12345, U"nic"));
}

// The raw row is inserted last but has the oldest timestamp, and it is listed last, so the order
// follows creation time and not id. A manuscript without versions has 0 versions and no word
// count, which serialises as null rather than zero.
TEST_F(ManuscriptStore, ListsNewestFirstAndAManuscriptWithoutVersions) {
    int64_t a = create_txt("A", "jedna dvě");
    int64_t b = create_txt("B", "tři");
    {
        // A row written the old way, with an earlier timestamp and no version.
        db::Connection conn;
        conn.exec(
            "INSERT INTO manuscript (name, created_at) VALUES ('Starý', '2001-01-01T00:00:00')");
    }
    auto list = list_manuscripts();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, b);
    EXPECT_EQ(list[1].id, a);
    EXPECT_EQ(list[1].latest_word_count, 2);
    EXPECT_EQ(list[2].name, "Starý");
    EXPECT_EQ(list[2].version_count, 0);
    EXPECT_FALSE(list[2].latest_word_count);
    EXPECT_TRUE(to_json(list[2])["latest_word_count"].is_null());
}

// An unknown id gives an empty result, and deleting it is a no-op rather than an error.
TEST_F(ManuscriptStore, MissingManuscriptIsNoValueAndDeletingItIsNoError) {
    EXPECT_FALSE(get_manuscript(42));
    EXPECT_NO_THROW(delete_manuscript(42));
}

// Each manuscript gets one whitelist entry and one dismissal, while a global whitelist entry and a
// custom style word belong to no manuscript. Deleting one manuscript removes its versions,
// directory and entries, leaving the kept manuscript's entries and the global ones. Deleting all
// manuscripts leaves an empty manuscripts directory and only the global rows.
TEST_F(ManuscriptStore, DeleteRemovesRowsCascadesAndFilesButNotGlobalEntries) {
    int64_t keep = create_txt("Zůstane", "a");
    int64_t gone = create_txt("Zmizí", "b");
    add_version(gone, stage("c.txt", "c"), "c.txt", "txt");
    {
        db::Connection conn;
        // The six inserts go into one transaction, which is committed before the connection leaves
        // scope.
        conn.begin_immediate();
        for (int64_t id : {keep, gone}) {
            db::Statement(conn,
                          "INSERT INTO whitelist_entry (manuscript_id, word, created_at) VALUES "
                          "(?, 'x', 't')")
                .bind(1, id)
                .run();
            db::Statement(conn,
                          "INSERT INTO dismissed_finding (manuscript_id, finding_key, created_at) "
                          "VALUES (?, 'k', 't')")
                .bind(1, id)
                .run();
        }
        conn.exec(
            "INSERT INTO whitelist_entry (manuscript_id, word, created_at) VALUES (NULL, 'všude', "
            "'t')");
        conn.exec(
            "INSERT INTO custom_style_word (category, phrase, created_at) VALUES ('kliše', 'jako "
            "by', 't')");
        conn.commit();
    }
    delete_manuscript(gone);
    EXPECT_FALSE(get_manuscript(gone));
    EXPECT_FALSE(fs::exists(dir_of(gone)));
    EXPECT_TRUE(fs::exists(dir_of(keep)));
    EXPECT_EQ(count("manuscript_version", "manuscript_id = " + std::to_string(gone)), 0);
    EXPECT_EQ(count("whitelist_entry"), 2);
    EXPECT_EQ(count("dismissed_finding"), 1);

    delete_all_manuscripts();
    EXPECT_TRUE(list_manuscripts().empty());
    EXPECT_TRUE(fs::is_directory(paths::manuscripts_dir()));
    EXPECT_TRUE(fs::is_empty(paths::manuscripts_dir()));
    EXPECT_EQ(count("whitelist_entry", "manuscript_id IS NULL"), 1);
    EXPECT_EQ(count("whitelist_entry"), 1);
    EXPECT_EQ(count("dismissed_finding"), 0);
    EXPECT_EQ(count("custom_style_word"), 1);

    // Ids are never reused.
    EXPECT_GT(create_txt("Nový", "d"), gone);
}

// Keys are compared in the order the serialised object yields them, and that order must match each
// record's column order.
TEST_F(ManuscriptStore, RecordsSerialiseWithKeysInColumnOrder) {
    int64_t id = create_txt("Kniha", "text");
    Json m = to_json(*get_manuscript(id));
    auto keys = [](const Json& j) {
        std::vector<std::string> out;
        for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
        return out;
    };
    EXPECT_EQ(keys(m), (std::vector<std::string>{"id", "name", "created_at", "versions"}));
    EXPECT_EQ(
        keys(m["versions"][0]),
        (std::vector<std::string>{"id", "manuscript_id", "version_number", "created_at",
                                  "original_filename", "file_type", "stored_path", "plain_text",
                                  "word_count", "char_count", "normostrana_count", "kind"}));
    EXPECT_EQ(keys(to_json(list_manuscripts()[0])),
              (std::vector<std::string>{"id", "name", "created_at", "version_count",
                                        "latest_word_count"}));
    EXPECT_EQ(keys(to_json(compute_stats(U"a"))),
              (std::vector<std::string>{"word_count", "char_count", "normostrana_count"}));
}

// A 300-byte stem of two-byte letters must be shortened to MAX_STORED_NAME_BYTES without splitting
// a letter, and the extension must survive the cut, with .doc still becoming .docx. Control
// characters and NULs are dropped: "Kni\0ha\x01\n.txt" is stored as "Kniha.txt", and a name of
// only control characters leaves ".txt".
TEST(StoredFilename, LongAndControlCharacterNamesFitWithEveryPrefix) {
    // 300 bytes of two-byte letters: a cut in the middle of one would leave invalid UTF-8.
    std::string long_stem;
    while (long_stem.size() < 300) long_stem += "ř";
    struct Case {
        std::string original, type, ending;
    };
    // The explicit lengths, 12 and 6, keep the embedded NUL bytes inside the strings instead of
    // ending them there.
    for (const auto& c : std::vector<Case>{
             {long_stem + ".docx", "docx", ".docx"},
             {long_stem + ".txt", "txt", ".txt"},
             {long_stem + ".doc", "docx", ".docx"},
             {std::string("Kni\0ha\x01\n.txt", 12), "txt", "Kniha.txt"},
             {std::string("\0\x02.txt", 6), "txt", ".txt"},
         }) {
        std::string stored = manuscript_service::detail::_stored_filename(c.original, c.type);
        EXPECT_LE(stored.size(), MAX_STORED_NAME_BYTES);
        // With the longest prefixes and suffixes the program puts around it, it still fits.
        EXPECT_LE((".history_9999999999_v9999999999_" + stored + ".novy.XXXXXX").size(), 255u);
        EXPECT_TRUE(is_valid_utf8(stored));
        EXPECT_EQ(stored.find('\0'), std::string::npos);
        ASSERT_GE(stored.size(), c.ending.size());
        EXPECT_EQ(stored.substr(stored.size() - c.ending.size()), c.ending) << stored;
    }
}
