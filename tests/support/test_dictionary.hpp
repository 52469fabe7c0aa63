#pragma once
// The Czech dictionary the build lays out under the source tree, loaded once for every test
// that needs it; null when it is missing (such tests skip).
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/spellcheck_service.hpp"

namespace skribon::test_support {

inline spellcheck_service::SpellChecker* czech_dictionary() {
    static spellcheck_service::SpellChecker checker(std::filesystem::path(SKRIBON_SOURCE_DIR) /
                                                    "runtime" / "hunspell" / "cs_CZ");
    return checker.is_available() ? &checker : nullptr;
}

// A test that asks the dictionary; it skips when the dictionary is missing.
class WithCzechDictionary : public ::testing::Test {
  protected:
    void SetUp() override {
        dictionary = czech_dictionary();
        if (!dictionary) GTEST_SKIP() << "dictionary missing: run scripts/build.sh";
    }
    spellcheck_service::SpellChecker* dictionary = nullptr;
};

}  // namespace skribon::test_support
