/*
 * Checks that the spelling dictionary is looked up under the project directory loaded by
 * paths::load. Spelling stays unavailable and reports nothing until the cs_CZ .aff and .dic files
 * are present there. Once they are copied in, a misspelling is reported with code-point offsets
 * and serialised to the expected JSON.
 */
#include <gtest/gtest.h>

#include "app/spelling.hpp"
#include "store/paths.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {
// The dictionary that the build lays out under the source tree.
const fs::path DICTIONARY_DIR = fs::path(SKRIBON_SOURCE_DIR) / "runtime" / "hunspell";
}  // namespace

TEST(Spellcheck, ProgramDictionaryLivesUnderTheProjectDirectory) {
    // Skips rather than fails when the build has not laid out the dictionary that the test copies
    // from.
    if (!fs::exists(DICTIONARY_DIR / "cs_CZ.dic")) GTEST_SKIP() << "dictionary missing";
    // Removes the temporary directory on scope exit, including when an assertion returns early.
    struct Dir {
        fs::path path = test_support::make_temp_dir("skribon-spell");
        ~Dir() { std::error_code ec; fs::remove_all(path, ec); }
    } dir;
    paths::load(dir.path);
    EXPECT_EQ(spelling::dictionary_prefix(), dir.path / "runtime" / "hunspell" / "cs_CZ");
    // Without the files, the check yields no findings instead of failing.
    EXPECT_FALSE(spelling::is_available());
    EXPECT_TRUE(spelling::check_spelling(U"babčka").empty());

    fs::create_directories(dir.path / "runtime" / "hunspell");
    for (const char* f : {"cs_CZ.aff", "cs_CZ.dic"})
        fs::copy_file(DICTIONARY_DIR / f, dir.path / "runtime" / "hunspell" / f);
    // The files are created after paths::load and still picked up without reloading, so
    // availability is decided at call time.
    EXPECT_TRUE(spelling::is_available());
    auto found = spelling::check_spelling(std::string_view("Kde je babčka?"));
    ASSERT_EQ(found.size(), 1u);
    // Offsets count code points: "Kde je " is 7 long, and the 6-letter word ends at 13.
    EXPECT_EQ(
        skribon::spellcheck_service::to_json(found).dump(),
        R"([{"category":"pravopis","text":"babčka","start":7,"end":13,)"
        R"("context":"Kde je babčka?",)"
        R"("note":"Slovník nezná slovo „babčka“ – možný překlep, nebo vlastní jméno či nové slovo."}])");
}
