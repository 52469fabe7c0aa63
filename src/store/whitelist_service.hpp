#pragma once
// Words the writer accepts as correctly spelled, for one manuscript or for all of them.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace skribon::whitelist_service {

struct WhitelistEntry {
    int64_t id = 0;
    std::optional<int64_t> manuscript_id;  // none: valid for every manuscript
    std::string word;                      // trimmed, original case
    std::string created_at;
    // The word whose endings this one takes, as the writer chose it; empty: chosen by the word's
    // ending, NO_INFLECTION: the word does not inflect.
    std::string model;
};

inline constexpr std::string_view NO_INFLECTION = "-";

Json to_json(const WhitelistEntry& e);

// Stores the trimmed word and answers the new entry's id; a blank word is ignored (0).
// Duplicates are allowed.
int64_t add_word(const std::string& word, std::optional<int64_t> manuscript_id);
void remove_entry(int64_t entry_id);
// Sets the entry's model (see WhitelistEntry::model); an unknown entry is ignored.
void set_model(int64_t entry_id, const std::string& model);
// Global entries and the manuscript's own, newest first.
std::vector<WhitelistEntry> list_entries(std::optional<int64_t> manuscript_id);
// Every entry: the global ones first, then by manuscript; each group by word (code-point order).
std::vector<WhitelistEntry> list_all();
// The lower-cased words of list_entries.
std::set<std::string> get_whitelisted_words(std::optional<int64_t> manuscript_id);

}  // namespace skribon::whitelist_service
