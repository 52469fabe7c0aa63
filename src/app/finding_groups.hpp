#pragma once
// The groups of findings a writer sees, by one key and one Czech name each: the style checks in
// their table's order, then spelling, typography and grammar. Every view that counts or hides
// findings by group walks this list.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "app/manuscript_view.hpp"

namespace skribon::finding_groups {

struct Group {
    std::string key;    // a style check's JSON key, or "spelling", "typography", "grammar"
    std::string title;  // as the manuscript page names the group
};

const std::vector<Group>& all();

// The text positions (start offsets) of one group's findings in a composed view.
std::vector<size_t> positions(const manuscript_view::ManuscriptView& view, std::string_view key);

}  // namespace skribon::finding_groups
