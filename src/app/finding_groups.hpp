#pragma once
// The groups of findings a writer sees, by one key and one Czech name each: the style checks in
// their table's order, then spelling, typography and grammar. Every view that counts or hides
// findings by group walks this list.
#include <map>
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
// A group's name on the page (the key itself for an unknown key).
std::string_view title_of(std::string_view key);

// One group as the manuscript page lists it, its findings in the results it was taken from.
struct Listed {
    std::string_view key;
    std::string_view title;
    const std::vector<Finding>* findings;
    size_t count;  // the group's whole count (its list may be cut)
};
// The page's two sections of groups, without those switched off: the named style groups largest
// first (equal sizes: density groups first, then the others, each in the table's order) followed
// by grammar; then dialogue tags, passive voice and names in that order. The PDF summary lists
// them the same way, so a writer finds a group where the page has it.
struct PageSections {
    std::string_view observed_title = "Co Skribon vypozoroval";
    std::vector<Listed> observed;
    std::string_view more_title = "Dialogy, trpný rod a jména";
    std::vector<Listed> more;
};
// `counts` gives whole counts by key where the lists are cut; otherwise a list's size is its count.
PageSections page_sections(const style_service::StyleResults& style,
                           const std::vector<Finding>& grammar, const std::set<std::string>& hidden,
                           const std::map<std::string, size_t>* counts = nullptr);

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

// One place, one finding: where two groups report the same words, the place is shown once, by
// the group that says most about it. Grammar and spelling come before style; among the style
// checks about words a phrase comes before a single word. A finding whose words lie within a
// finding of a tier before it is taken out; two style findings of one tier both stay (a word
// both repeated and a crutch word), and sentence, run and paragraph findings are about more
// than words and stay. When a finding taken out was
// dismissed, the one that covers it is taken out too, so a place dismissed under either group
// stays hidden. Run before the dismissals themselves are applied (they drop the rest).
// The repetition groups may come as `hits` of `text` instead of in `style`.
void one_per_place(style_service::StyleResults& style, std::vector<Finding>& grammar,
                   const std::vector<Finding>& spelling, const std::set<std::string>& dismissed,
                   style_service::RepetitionHits* hits = nullptr, std::u32string_view text = {});
// The dismissal key of the finding a repetition hit stands for.
std::string hit_key(std::string_view key, std::u32string_view text,
                    const style_service::ParagraphIndex& paragraphs,
                    const style_service::RepetitionHit& hit);

// Most telling first: the one order of a group's findings wherever a group is listed. Repeated
// words and phrases: the closest repetition first, then the most frequent word; long sentences
// and runs of monotonous sentences: the longest first; crutch words and clichés: the most used
// first; the rest in the text's order. Ties keep the text's order.
void order_most_telling(std::string_view key, std::vector<Finding>& findings);
// A repetition group kept as hits of `text`, in the order its findings would take.
void order_most_telling(std::vector<style_service::RepetitionHit>& hits, std::u32string_view text,
                        const style_service::ParagraphIndex& paragraphs);
// Every group of a view that lists findings, in place.
void order_most_telling(style_service::StyleResults& style, std::vector<Finding>& grammar);

// How many findings of one group the manuscript page lists at most: a group of thousands is read
// from its top, and its count stays the whole group's.
inline constexpr size_t PAGE_LIST_LIMIT = 500;
// The page's line under a group it lists only in part; empty when it lists the whole group.
std::string page_limit_note(size_t count);

}  // namespace skribon::finding_groups
