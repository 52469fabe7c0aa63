/*
 * Runs the built program's typography command, which reads a source file, writes a corrected copy
 * to a second path and prints a JSON log. A cp1250 text file and a formatted DOCX from the
 * fixtures must succeed. Unsupported, broken, missing or self-overwriting inputs must fail with
 * status 1, and a missing output path with status 2, printing nothing in either case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_project.hpp"

namespace fs = std::filesystem;

namespace {

using skribon::test_support::ProgramRun;

// Runs `skribon typography ARGS...`.
ProgramRun run(const std::vector<fs::path>& args) {
    std::vector<std::string> argv{"typography"};
    // Paths are converted with path_to_utf8 so the program receives their names as UTF-8.
    for (const auto& a : args) argv.push_back(skribon::platform::path_to_utf8(a));
    return skribon::test_support::run_skribon(argv);
}

}  // namespace

TEST(TypographyCli, WritesTheCopyAndPrintsTheLog) {
    fs::path dir = skribon::test_support::make_temp_dir("skribon_typo_cli");
    fs::path fixtures = SKRIBON_FIXTURES_DIR;

    ProgramRun r = run({fixtures / "typo_cp1250.txt", dir / "out.txt"});
    EXPECT_EQ(r.status, 0);
    // ordered_json keeps the printed key order, so the first key of each entry can be checked to
    // be "location".
    auto log = nlohmann::ordered_json::parse(r.out);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].begin().key(), "location");
    EXPECT_EQ(log[0]["location"], "řádek 1");
    EXPECT_TRUE(fs::exists(dir / "out.txt"));

    r = run({fixtures / "typo_formatting.docx", dir / "out.docx"});
    EXPECT_EQ(r.status, 0);
    // For the DOCX, the last log entry concerns blank lines.
    EXPECT_EQ(nlohmann::json::parse(r.out).back()["location"], "prázdné řádky");

    struct Bad {
        std::vector<fs::path> args;
        int status;
    };
    std::ofstream(dir / "kniha.pdf") << "%PDF";
    std::ofstream(dir / "rozbite.docx") << "není zip";
    for (const auto& b : std::vector<Bad>{
             {{dir / "kniha.pdf", dir / "x.pdf"}, 1},
             {{dir / "rozbite.docx", dir / "x.docx"}, 1},
             {{dir / "chybi.txt", dir / "x.txt"}, 1},
             {{dir / "out.txt", dir / "out.txt"}, 1},  // would overwrite its source
             {{dir / "out.txt"}, 2},
         }) {
        ProgramRun bad = run(b.args);
        EXPECT_EQ(bad.status, b.status) << b.args.front();
        EXPECT_EQ(bad.out, "") << b.args.front();
    }
    // A failed run must not leave its output file; x.docx would come from the broken-DOCX case.
    EXPECT_FALSE(fs::exists(dir / "x.docx"));
    fs::remove_all(dir);
}
