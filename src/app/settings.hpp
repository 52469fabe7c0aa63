#pragma once
// The settings page's use cases: what it shows, and the writer's own crutch words and stock
// phrases added or removed. The dictionary's words and the rule switches go through feedback.
#include <cstdint>
#include <string>
#include <vector>

#include "store/custom_style_service.hpp"
#include "store/rule_profile.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::settings {

using custom_style_service::CLICHE_CATEGORY;
using custom_style_service::CRUTCH_CATEGORY;

// The words one manuscript's dictionary accepts, under the manuscript's name.
struct ManuscriptWords {
    int64_t manuscript_id = 0;
    std::string manuscript_name;  // "?" for a manuscript gone meanwhile
    std::vector<whitelist_service::WhitelistEntry> entries;
};

struct View {
    std::vector<custom_style_service::CustomWord> crutch_words;
    std::vector<custom_style_service::CustomWord> cliches;
    // The analyses' own entries (lower case, code-point order), which need no adding.
    std::vector<std::string> builtin_crutch_words;
    std::vector<std::string> builtin_cliches;
    std::vector<whitelist_service::WhitelistEntry> global_words;  // valid for every manuscript
    std::vector<ManuscriptWords> manuscript_words;
    rule_profile::Profile profile;
    std::string data_dir;  // as the writer reads it
};

View view();

enum class WordAdded { Added, Duplicate, Empty, BuiltIn, TooLong, UnknownCategory };
// Adds a phrase to the writer's crutch words or stock phrases. Nothing is stored unless Added.
WordAdded add_custom_word(const std::string& category, const std::string& phrase);
void remove_custom_word(int64_t id);

}  // namespace skribon::settings
