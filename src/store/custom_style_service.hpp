#pragma once
// The writer's own crutch words and stock phrases, added to the built-in lists. The analyses only
// read them; the settings page adds and removes them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace skribon::custom_style_service {

inline constexpr const char* CRUTCH_CATEGORY = "berlickove_slovo";
inline constexpr const char* CLICHE_CATEGORY = "kliše";

// The phrases of one category ("berlickove_slovo", "kliše") in code-point order.
std::vector<std::string> get_words(const std::string& category);

struct CustomWord {
    int64_t id = 0;
    std::string phrase;
    std::string created_at;
};
Json to_json(const CustomWord& w);

// The rows of one category in code-point order of the phrase.
std::vector<CustomWord> list_words(const std::string& category);

enum class AddResult { kAdded, kDuplicate, kEmpty, kBuiltIn };
// Trims the phrase; an empty one, one already in the category or one of `built_in` (the
// analyses' own list of the category; each compared without regard to case) is not stored.
// Throws SkribonError for a category other than the two above.
AddResult add_word(const std::string& category, const std::string& phrase,
                   const std::vector<std::string>& built_in = {});
void remove_word(int64_t id);

}  // namespace skribon::custom_style_service
