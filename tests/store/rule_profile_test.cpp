/*
 * Exercises the rule profile, which keeps rule switches in a JSON file in the data folder.
 * set_global and set_for_manuscript write that file, and load reads it back. is_on answers from
 * the manuscript's own setting when there is one, else from the global one, else on. Each test
 * gets a fresh project, so every rule starts on.
 */
#include "store/rule_profile.hpp"

#include <gtest/gtest.h>

#include "store/paths.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;

class RuleProfile : public TempProject {};

TEST_F(RuleProfile, ManuscriptSettingOverridesTheGlobalOneEitherWay) {
    EXPECT_TRUE(rule_profile::load().is_on("passive_voice", 1)) << "everything starts on";
    rule_profile::set_global("passive_voice", false);
    rule_profile::set_global("grammar:me_mne", false);
    rule_profile::set_for_manuscript(1, "passive_voice", true);
    rule_profile::set_for_manuscript(2, "crutch_words", false);
    struct Case {
        const char* key;
        std::optional<int64_t> manuscript;
        bool on;
    };
    // A manuscript setting wins in both directions: passive_voice, off globally, is on in 1, and
    // crutch_words, off in 2, stays on in 1 and globally. A key never set, like spelling, is on.
    const Case cases[] = {
        {"passive_voice", std::nullopt, false},
        {"passive_voice", 1, true},
        {"passive_voice", 2, false},
        {"crutch_words", 2, false},
        {"crutch_words", 1, true},
        {"crutch_words", std::nullopt, true},
        {"grammar:me_mne", 1, false},
        {"spelling", 2, true},
    };
    auto p = rule_profile::load();
    for (const auto& c : cases)
        EXPECT_EQ(p.is_on(c.key, c.manuscript), c.on)
            << c.key << " in " << (c.manuscript ? std::to_string(*c.manuscript) : "all");

    // Back to "as everywhere" and back on globally.
    rule_profile::set_for_manuscript(1, "passive_voice", std::nullopt);
    rule_profile::set_global("grammar:me_mne", true);
    p = rule_profile::load();
    EXPECT_FALSE(p.is_on("passive_voice", 1));
    // Setting std::nullopt removes the manuscript's own entry rather than storing a value, so the
    // global off shows through.
    EXPECT_FALSE(p.own_setting("passive_voice", 1).has_value());
    EXPECT_TRUE(p.is_on("grammar:me_mne", 1));
    // forget_manuscript drops manuscript 2's settings, so crutch_words falls back to the global
    // default of on.
    rule_profile::forget_manuscript(2);
    EXPECT_TRUE(rule_profile::load().is_on("crutch_words", 2));
}

TEST_F(RuleProfile, UnreadableFileMeansEverythingOn) {
    // Broken JSON, a top-level array and a switch given as a string instead of a bool are all read
    // as an empty profile; even the third case keeps nothing of its global part.
    for (const char* content : {"{nepovedlo", "[]", "{\"global\": {\"spelling\": \"ne\"}}"}) {
        test_support::write_file(paths::data_dir() / "profil_pravidel.json", content);
        auto p = rule_profile::load();
        EXPECT_TRUE(p.is_on("spelling", 1)) << content;
        EXPECT_TRUE(p.global.empty()) << content;
    }
    // Saving over a damaged file writes a sound one.
    rule_profile::set_global("spelling", false);
    EXPECT_FALSE(rule_profile::load().is_on("spelling", std::nullopt));
}
