#pragma once
// The writer's rule profile: which finding groups, grammar rules and marks are switched off,
// for every manuscript and per manuscript (which overrides the global setting either way). Kept
// as a small JSON file in the data directory; the analyses themselves never read it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skribon::rule_profile {

// A switch is named by a finding group's key ("crutch_words", "spelling", "typography",
// "grammar", ...) or by "grammar:" and a grammar rule's id.
struct Profile {
    std::map<std::string, bool> global;  // a missing key is on
    std::map<int64_t, std::map<std::string, bool>> manuscripts;

    // The manuscript's own setting, else the global one, else on.
    bool is_on(std::string_view key, std::optional<int64_t> manuscript_id) const;
    // The manuscript's own setting, if it has one.
    std::optional<bool> own_setting(std::string_view key, int64_t manuscript_id) const;
};

// The stored profile; an empty one when there is none or it cannot be read (then everything is
// on, as before the writer switched anything).
Profile load();
void set_global(const std::string& key, bool on);
// No value: the manuscript follows the global setting again.
void set_for_manuscript(int64_t manuscript_id, const std::string& key, std::optional<bool> on);
// Forgets a deleted manuscript's settings.
void forget_manuscript(int64_t manuscript_id);
// Forgets every manuscript's own settings (all were deleted); the global ones stay.
void forget_all_manuscripts();

}  // namespace skribon::rule_profile
