/*
 * Tests the bridge that saves either a manuscript's newest stored file or a download from the
 * local server to a place the writer picks in a save dialog. The fixture makes a directory for
 * each process and test, holding a small stored .docx with set permissions and an old modification
 * time. It also supplies test doubles: a version lookup that knows only id 7, and a dialog that
 * records its request, counts how often it was shown and returns a fixed answer. Results come back
 * as JSON records holding ok and either path or error, and the tests compare them whole or field
 * by field.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/export_bridge.hpp"

namespace fs = std::filesystem;
using namespace skribon::export_bridge;

namespace {

class ExportBridge : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name make the directory unique across parallel runs and tests.
        // It is removed first so leftovers from an interrupted run cannot affect the test.
        dir = fs::temp_directory_path() / ("skribon_export_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "store");
        stored = dir / "store" / "v2_Kniha.docx";
        // Binary content with high bytes, so any altered byte in a copy makes the slurp
        // comparisons fail.
        std::ofstream(stored, std::ios::binary) << std::string("PK\x03\x04 obsah \xC5\xBE", 14);
        // Unusual permissions and a time 50 hours back show whether the export carries the stored
        // file's metadata over rather than getting fresh values.
        fs::permissions(stored, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::last_write_time(stored, fs::file_time_type::clock::now() - std::chrono::hours(50));
    }
    void TearDown() override { fs::remove_all(dir); }

    VersionLookup lookup(std::string type = "docx") {
        // Only manuscript 7 exists; every other id is answered with nullopt, which the bridge
        // reports as not_found.
        return [this, type](long id) -> std::optional<NewestVersion> {
            if (id != 7) return std::nullopt;
            return NewestVersion{stored, type};
        };
    }
    // A dialog double that records what it was asked and answers with `answer`.
    SaveDialog dialog(std::optional<std::vector<std::string>> answer) {
        // Stores the request in asked and bumps shown before answering, so tests can check both
        // what was offered and whether the dialog appeared at all.
        return [this, answer](const SaveDialogRequest& r) {
            asked = r;
            ++shown;
            return answer;
        };
    }

    fs::path dir, stored;
    SaveDialogRequest asked;
    int shown = 0;
};

// Reads a whole file in binary mode; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A chosen name keeps its ending when that ending already matches the type's extension in any
// letter case. Otherwise the extension is appended, so Kniha.doc becomes Kniha.doc.docx.
TEST_F(ExportBridge, ExtensionIsAddedUnlessPresentInAnyCase) {
    struct Case {
        std::string chosen, type, want;
    };
    for (const auto& c : std::vector<Case>{{"Kniha", "docx", "Kniha.docx"},
                                           {"Kniha.DOCX", "docx", "Kniha.DOCX"},
                                           {"Kniha.doc", "docx", "Kniha.doc.docx"},
                                           {"Povídka.txt", "txt", "Povídka.txt"},
                                           {"Povídka", "txt", "Povídka.txt"}})
        EXPECT_EQ(with_extension(c.chosen, c.type), c.want);
}

TEST_F(ExportBridge, CopiesTheNewestVersionByteForByteWithItsMetadata) {
    auto target = (dir / "Kniha").string();
    // The dialog answers a path without an extension, and the record's path shows that .docx was
    // added.
    auto r = export_manuscript(7, "Kniha.docx", lookup(), dialog(std::vector<std::string>{target}));
    EXPECT_EQ(r.dump(), Json({{"ok", true}, {"path", target + ".docx"}}).dump());
    EXPECT_EQ(slurp(target + ".docx"), slurp(stored));
    EXPECT_EQ(fs::last_write_time(target + ".docx"), fs::last_write_time(stored));
    EXPECT_EQ(fs::status(target + ".docx").permissions(), fs::status(stored).permissions());
    EXPECT_EQ(asked.proposed_name, "Kniha.docx");
    // The dialog is asked to open in a folder named Desktop.
    EXPECT_EQ(asked.initial_dir.filename(), "Desktop");
    EXPECT_EQ(asked.filters, std::vector<std::string>{"Dokument Word (*.docx)"});
}

TEST_F(ExportBridge, OffersTheTextFilterForTxtAndNoneForOtherTypes) {
    export_manuscript(7, "a.txt", lookup("txt"), dialog(std::nullopt));
    EXPECT_EQ(asked.filters, std::vector<std::string>{"Textovy soubor (*.txt)"});
    export_manuscript(7, "a.pdf", lookup("pdf"), dialog(std::nullopt));
    EXPECT_TRUE(asked.filters.empty());
}

TEST_F(ExportBridge, ReplacesAnExistingFileAndTakesTheFirstOfSeveralPaths) {
    auto target = dir / "existing.docx";
    std::ofstream(target) << "old content that is longer than the new one";
    // With two paths from the dialog only the first is written. The old, longer content must be
    // replaced entirely, not just overwritten at the start.
    auto r = export_manuscript(7, "x", lookup(),
                               dialog(std::vector<std::string>{target.string(), "/ignored"}));
    EXPECT_TRUE(r["ok"].get<bool>());
    EXPECT_EQ(slurp(target), slurp(stored));
}

TEST_F(ExportBridge, FailuresComeBackAsRecords) {
    auto empty = dir / "nothing_here";
    // Id 8 is unknown to the lookup, so the export fails before any dialog is shown.
    EXPECT_EQ(export_manuscript(8, "x", lookup(), dialog(std::vector<std::string>{empty.string()})),
              Json({{"ok", false}, {"error", "not_found"}}));
    EXPECT_EQ(shown, 0) << "no dialog for a missing manuscript";

    EXPECT_EQ(export_manuscript(7, "x", lookup(), dialog(std::nullopt)),
              Json({{"ok", false}, {"error", "cancelled"}}));
    // An empty list of paths also counts as cancelled, and no file appears at the chosen path.
    EXPECT_EQ(export_manuscript(7, "x", lookup(), dialog(std::vector<std::string>{})),
              Json({{"ok", false}, {"error", "cancelled"}}));
    EXPECT_FALSE(fs::exists(empty.string() + ".docx"));

    // With the stored file gone the copy fails; only a non-empty error is required, not a
    // particular text.
    fs::remove(stored);
    auto r = export_manuscript(7, "x", lookup(), dialog(std::vector<std::string>{empty.string()}));
    EXPECT_FALSE(r["ok"].get<bool>());
    EXPECT_NE(r["error"].get<std::string>(), "");

    // An exception from the lookup is caught, and its message becomes the record's error.
    auto throwing = [](long) -> std::optional<NewestVersion> { throw std::runtime_error("db down"); };
    EXPECT_EQ(export_manuscript(7, "x", throwing, dialog(std::nullopt)),
              Json({{"ok", false}, {"error", "db down"}}));
}

// Any download of the pages, saved where the writer chose: asked first, written whole or not at
// all, and only for paths of the local server.
TEST_F(ExportBridge, DownloadsAreSavedWholeWhereTheWriterChose) {
    std::vector<std::string> fetched;
    // Makes a fetcher that records each requested path and returns the fixed answer. fetched is
    // captured by reference so the test sees the calls.
    auto fetch = [&](Download answer) {
        return [&fetched, answer](const std::string& p) {
            fetched.push_back(p);
            return answer;
        };
    };
    // sizeof raw - 1 drops only the terminator and keeps the embedded zero byte, which building
    // from a C string would cut off.
    const char raw[] = "%PDF-1.7 \x00\xff obsah";
    const Download ok{200, std::string(raw, sizeof raw - 1)};

    // Saved under the chosen name with the extension of the proposed one; a PDF filter.
    auto r = save_download("/manuscripts/7/summary.pdf", "Kniha – shrnutí.pdf", fetch(ok),
                           dialog(std::vector<std::string>{(dir / "Moje").string()}));
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    // The chosen name Moje gets .pdf from the proposed name's extension.
    EXPECT_EQ(r["path"], (dir / "Moje.pdf").string());
    EXPECT_EQ(slurp(dir / "Moje.pdf"), ok.body);
    EXPECT_EQ(asked.proposed_name, "Kniha – shrnutí.pdf");
    EXPECT_EQ(asked.filters, std::vector<std::string>{"Dokument PDF (*.pdf)"});
    EXPECT_EQ(fetched, std::vector<std::string>{"/manuscripts/7/summary.pdf"});

    // Cancelled: nothing fetched, nothing written.
    fetched.clear();
    r = save_download("/manuscripts/7/summary.pdf", "Kniha – shrnutí.pdf", fetch(ok),
                      dialog(std::nullopt));
    EXPECT_EQ(r, (Json{{"ok", false}, {"error", "cancelled"}}));
    EXPECT_TRUE(fetched.empty());

    // The server refusing or not answering: a Czech message, and an existing file is untouched.
    std::ofstream(dir / "Stara.docx") << "puvodni";
    // A 500, a status of 0 and a 303 all count as failures, each with the Czech message, and none
    // may touch the existing file.
    for (Download bad : {Download{500, "chyba"}, Download{0, ""}, Download{303, ""}}) {
        r = save_download("/manuscripts/7/history/3", "Kniha.docx", fetch(bad),
                          dialog(std::vector<std::string>{(dir / "Stara.docx").string()}));
        EXPECT_FALSE(r["ok"].get<bool>());
        EXPECT_NE(r["error"].get<std::string>().find("Soubor se nepodařilo připravit"),
                  std::string::npos)
            << r.dump();
        EXPECT_EQ(slurp(dir / "Stara.docx"), "puvodni");
    }
    // A folder that cannot be written: the message says so and no part file stays behind.
    r = save_download("/manuscripts/7/history/3", "Kniha.docx", fetch(ok),
                      dialog(std::vector<std::string>{(dir / "chybi" / "Kniha.docx").string()}));
    EXPECT_FALSE(r["ok"].get<bool>());
    EXPECT_FALSE(fs::exists(dir / "chybi"));

    // Only paths of the local server; the dialog is not even shown for others.
    shown = 0;
    // Refused paths: empty, relative, protocol-relative, a full URL, one carrying a CR LF pair and
    // one with a backslash.
    for (std::string bad : {"", "manuscripts/7", "//evil.example/x", "http://evil.example/x",
                            "/a\r\nHost: x", "/a\\b"}) {
        r = save_download(bad, "x.pdf", fetch(ok), dialog(std::vector<std::string>{"/tmp/x"}));
        EXPECT_FALSE(r["ok"].get<bool>()) << bad;
    }
    EXPECT_EQ(shown, 0);
}
