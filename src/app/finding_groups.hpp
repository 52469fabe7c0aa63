#pragma once
// The groups of findings a writer sees, by one key and one Czech name each: the style checks in
// their table's order, then spelling, typography and grammar. Every view that counts or hides
// findings by group walks this list.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/typography_service.hpp"
#include "app/manuscript_view.hpp"
#include "store/rule_profile.hpp"

namespace skribon::finding_groups {

struct Group {
    std::string key;    // a style check's JSON key, or "spelling", "typography", "grammar"
    std::string title;  // as the manuscript page names the group
};

const std::vector<Group>& all();

// The text positions (start offsets) of one group's findings in a composed view.
std::vector<size_t> positions(const manuscript_view::ManuscriptView& view, std::string_view key);

// One switch of the rule profile: a group, or a single grammar rule ("grammar:" + its id).
struct Switch {
    std::string key;
    std::string title;
    bool rule = false;
};
// The groups, then the grammar rules.
const std::vector<Switch>& switches();

// The group keys the profile switches off for the manuscript.
std::set<std::string> hidden_groups(const rule_profile::Profile& profile, int64_t manuscript_id);

// Takes out what the profile switches off for the manuscript: the hidden groups' findings (a
// density group's report with its counts), spelling and typography findings (so their marks go
// too) and the grammar findings of switched-off rules. Lists not given are left alone.
void apply_profile(const rule_profile::Profile& profile, int64_t manuscript_id,
                   style_service::StyleResults* style, std::vector<Finding>* spelling,
                   std::vector<typography_service::TypographyFinding>* typography,
                   std::vector<Finding>* grammar);

}  // namespace skribon::finding_groups
