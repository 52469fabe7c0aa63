#pragma once
// What the writer tells the program about its findings: words it should accept (for one
// manuscript or for all, with how they inflect) and findings to hide.
#include <cstdint>
#include <optional>
#include <string>

#include "store/rule_profile.hpp"

namespace skribon::feedback {

enum class Scope { Manuscript, Everywhere };

// Accepts `word` from now on; returns the dictionary entry's id.
int64_t accept_word(int64_t manuscript_id, const std::string& word, Scope scope);
void remove_word(int64_t entry_id);
// Whether `model` names a declension model, or says that the word does not inflect.
bool is_known_model(const std::string& model);
void set_model(int64_t entry_id, const std::string& model);

// Hides the finding with `key` in the manuscript.
void dismiss(int64_t manuscript_id, const std::string& key);

// Which checks the writer wants: a switch named by a finding group's or a rule's key, for every
// manuscript or for one (no value: it follows the setting for every manuscript again).
rule_profile::Profile profile();
void switch_everywhere(const std::string& key, bool on);
void switch_for_manuscript(int64_t manuscript_id, const std::string& key, std::optional<bool> on);

}  // namespace skribon::feedback
