#pragma once
// The stored identity of one style finding, and the filter that drops dismissed findings.
// Pure: reading and writing the dismissed keys is the dismissal store's business.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/style_service.hpp"

namespace skribon::dismiss_service {

// "{category}|{para}|{para_offset}|{text}": absent numbers are "None", the text is trimmed and
// lower-cased. This form is stored in the database, so it must never change.
std::string make_key(std::string_view category, std::optional<long> para,
                     std::optional<long> para_offset, std::string_view text);
std::string make_key(const Finding& f);

// Gives every finding of the nine lists and of the three density reports' spikes its key and
// drops those whose key is dismissed, keeping the order. The density figures stay as they are.
void apply_dismissals(style_service::StyleResults& results,
                      const std::set<std::string>& dismissed_keys);
// The same for one plain list of findings (the grammar group).
void apply_dismissals(std::vector<Finding>& findings, const std::set<std::string>& dismissed_keys);

// Dismissal keys carried through an edit of the text: each key's paragraph follows the paragraph
// alignment of the two texts, its offset the character alignment inside a changed paragraph,
// and the key is kept only where the finding it names is found again (its text at the new
// place; for a shortened text, such as a long sentence's, the part stored). A key without an
// offset moves with its paragraph. Returns the keys that change: the new key, or none when the
// finding is gone.
std::vector<std::pair<std::string, std::optional<std::string>>> carry_keys(
    std::u32string_view old_text, std::u32string_view new_text, const std::set<std::string>& keys);

}  // namespace skribon::dismiss_service
