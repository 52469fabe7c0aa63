/*
 * Forwards the writer's feedback to the stores: accepted words and their declension models go to
 * the whitelist, hidden findings to the dismissals, and check switches to the rule profile.
 */
#include "app/feedback.hpp"

#include "analysis/spellcheck_service.hpp"
#include "store/dismiss_service.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::feedback {

int64_t accept_word(int64_t manuscript_id, const std::string& word, Scope scope) {
    // Everywhere passes no manuscript id, so the entry applies to every manuscript; Manuscript
    // ties it to the given id.
    return whitelist_service::add_word(
        word, scope == Scope::Everywhere ? std::nullopt : std::optional<int64_t>(manuscript_id));
}

void remove_word(int64_t entry_id) { whitelist_service::remove_entry(entry_id); }

bool is_known_model(const std::string& model) {
    // True for the no-inflection marker or for any model word in spellcheck_service::MODELS.
    bool known = model == whitelist_service::NO_INFLECTION;
    for (const auto& m : spellcheck_service::MODELS) known = known || m.word == model;
    return known;
}

void set_model(int64_t entry_id, const std::string& model) {
    whitelist_service::set_model(entry_id, model);
}

void dismiss(int64_t manuscript_id, const std::string& key) {
    dismiss_service::add_dismissal(manuscript_id, key);
}

rule_profile::Profile profile() { return rule_profile::load(); }

void switch_everywhere(const std::string& key, bool on) { rule_profile::set_global(key, on); }

void switch_for_manuscript(int64_t manuscript_id, const std::string& key, std::optional<bool> on) {
    // An empty on is passed through unchanged, which removes the manuscript's own setting.
    rule_profile::set_for_manuscript(manuscript_id, key, on);
}

}  // namespace skribon::feedback
