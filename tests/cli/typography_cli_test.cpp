#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
};

// Runs the program with stderr discarded; paths are ours, quoted for the shell.
Result run(const std::string& args) {
    std::string cmd = std::string("'") + SKRIBON_BINARY + "' typography " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(TypographyCli, WritesTheCopyAndPrintsTheLog) {
    fs::path dir = fs::temp_directory_path() / ("skribon_typo_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path fixtures = SKRIBON_FIXTURES_DIR;

    Result r = run(q(fixtures / "typo_cp1250.txt") + " " + q(dir / "out.txt"));
    EXPECT_EQ(r.status, 0);
    auto log = nlohmann::ordered_json::parse(r.out);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].begin().key(), "location");
    EXPECT_EQ(log[0]["location"], "řádek 1");
    EXPECT_TRUE(fs::exists(dir / "out.txt"));

    r = run(q(fixtures / "typo_formatting.docx") + " " + q(dir / "out.docx"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(nlohmann::json::parse(r.out).back()["location"], "prázdné řádky");

    struct Bad {
        std::string args;
        int status;
    };
    std::ofstream(dir / "kniha.pdf") << "%PDF";
    std::ofstream(dir / "rozbite.docx") << "není zip";
    for (const auto& b : std::vector<Bad>{
             {q(dir / "kniha.pdf") + " " + q(dir / "x.pdf"), 1},
             {q(dir / "rozbite.docx") + " " + q(dir / "x.docx"), 1},
             {q(dir / "chybi.txt") + " " + q(dir / "x.txt"), 1},
             {q(dir / "out.txt") + " " + q(dir / "out.txt"), 1},  // would overwrite its source
             {q(dir / "out.txt"), 2},
         }) {
        Result bad = run(b.args);
        EXPECT_EQ(bad.status, b.status) << b.args;
        EXPECT_EQ(bad.out, "") << b.args;
    }
    EXPECT_FALSE(fs::exists(dir / "x.docx"));
    fs::remove_all(dir);
}
