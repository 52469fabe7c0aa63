#pragma once
// The stored identity of one style finding, and the filter that drops dismissed findings.
// Pure: reading and writing the dismissed keys is the dismissal store's business.
#include <optional>
#include <set>
#include <string>
#include <string_view>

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

}  // namespace skribon::dismiss_service
