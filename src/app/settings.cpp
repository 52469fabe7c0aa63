/*
 * Builds the settings page's view and checks the writer's own crutch words and stock phrases
 * before custom_style_service stores them. The analyses' built-in lists are converted to UTF-8 and
 * sorted, both for display and so add_word can refuse a phrase already among them. Whitelist
 * entries are split into global ones and per-manuscript groups labelled with names from the
 * library list.
 */
#include "app/settings.hpp"

#include <algorithm>
#include <map>

#include "analysis/style_service.hpp"
#include "app/data_folder.hpp"
#include "app/feedback.hpp"
#include "app/library.hpp"
#include "core/limits.hpp"
#include "core/unicode.hpp"

namespace skribon::settings {

namespace cs = custom_style_service;

namespace {

// Any category other than the two known ones yields an empty list.
std::vector<std::string> builtin_words(const std::string& category) {
    std::vector<std::string> out;
    if (category == CRUTCH_CATEGORY)
        for (const auto& w : style_service::CRUTCH_WORDS) out.push_back(to_utf8(w));
    if (category == CLICHE_CATEGORY)
        for (const auto& w : style_service::CLICHES) out.push_back(to_utf8(w));
    std::sort(out.begin(), out.end());  // UTF-8 byte order is code-point order
    return out;
}

}  // namespace

View view() {
    View v;
    v.crutch_words = cs::list_words(CRUTCH_CATEGORY);
    v.cliches = cs::list_words(CLICHE_CATEGORY);
    v.builtin_crutch_words = builtin_words(CRUTCH_CATEGORY);
    v.builtin_cliches = builtin_words(CLICHE_CATEGORY);
    std::map<int64_t, std::string> names;
    // Maps id to name for labelling groups; a manuscript missing from the list is labelled "?".
    for (const auto& m : library::list()) names[m.id] = m.name;
    // The entries come grouped by manuscript, the global ones among them.
    for (auto& e : whitelist_service::list_all()) {
        // An entry without a manuscript id is global wherever it falls in the list.
        if (!e.manuscript_id) {
            v.global_words.push_back(std::move(e));
            continue;
        }
        // A new group starts whenever the manuscript id differs from the previous entry's. If one
        // manuscript's entries came apart in the list, they would appear as two groups.
        if (v.manuscript_words.empty() ||
            v.manuscript_words.back().manuscript_id != *e.manuscript_id) {
            auto it = names.find(*e.manuscript_id);
            v.manuscript_words.push_back(
                {*e.manuscript_id, it == names.end() ? "?" : it->second, {}});
        }
        v.manuscript_words.back().entries.push_back(std::move(e));
    }
    v.profile = feedback::profile();
    v.data_dir = data_folder::location();
    return v;
}

WordAdded add_custom_word(const std::string& category, const std::string& phrase) {
    if (category != CRUTCH_CATEGORY && category != CLICHE_CATEGORY)
        return WordAdded::UnknownCategory;
    // Invalid UTF-8 is reported as TooLong. The limit counts code points, not bytes: "čáp" is 3
    // characters but 5 bytes.
    if (!is_valid_utf8(phrase) || from_utf8(phrase).size() > limits::MAX_CUSTOM_PHRASE_CHARS)
        return WordAdded::TooLong;
    // The sorted built-in list is passed so add_word can answer kBuiltIn instead of storing the
    // phrase.
    switch (cs::add_word(category, phrase, builtin_words(category))) {
        case cs::AddResult::kAdded:
            return WordAdded::Added;
        case cs::AddResult::kDuplicate:
            return WordAdded::Duplicate;
        case cs::AddResult::kEmpty:
            return WordAdded::Empty;
        // kBuiltIn leaves the switch and reaches the final return, as would any result not listed.
        case cs::AddResult::kBuiltIn:
            break;
    }
    return WordAdded::BuiltIn;
}

void remove_custom_word(int64_t id) { cs::remove_word(id); }

}  // namespace skribon::settings
