#pragma once
// The analyses a manuscript view and its summary share: the style report with the writer's own
// words and dismissals applied, and the spelling findings after the whitelist.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/repetition_hits.hpp"
#include "analysis/style_service.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::manuscript_analysis {

style_service::StyleResults style_with_feedback(std::u32string_view text, int64_t manuscript_id);
std::vector<Finding> spelling_with_whitelist(std::u32string_view text, int64_t manuscript_id);
// The grammar findings with their keys, the manuscript's dismissed ones dropped.
std::vector<Finding> grammar_with_feedback(std::u32string_view text, int64_t manuscript_id);

// Both at once: the grammar check reads the words the style analysis has prepared.
struct StyleAndGrammar {
    style_service::StyleResults style;
    std::vector<Finding> grammar;
};
StyleAndGrammar style_and_grammar_with_feedback(std::u32string_view text, int64_t manuscript_id);
// The same in two steps, so the spelling findings can be made meanwhile: the analyses with the
// writer's words, then one finding per place (against the spelling findings too) and the
// dismissals.
// With `hits`, the repetition groups go there as hits of the text (which must outlive them).
StyleAndGrammar style_and_grammar(std::u32string_view text,
                                  style_service::RepetitionHits* hits = nullptr);
void apply_feedback(StyleAndGrammar& results, const std::vector<Finding>& spelling,
                    int64_t manuscript_id, style_service::RepetitionHits* hits = nullptr,
                    std::u32string_view text = {});

// Everything besides the text that a manuscript's findings depend on, in one string: the
// dismissals, the whitelist, the writer's own words, the rule profile's switches for the
// manuscript and whether the dictionary is at hand. Equal strings (and an equal text) give equal
// findings, so a kept analysis is reused only while this stays the same.
std::string inputs_fingerprint(int64_t manuscript_id);

// Gives every finding of the twelve lists its key and drops the manuscript's dismissed ones.
style_service::StyleResults& filter_style_results(style_service::StyleResults& style_results,
                                                  int64_t manuscript_id);
// The model whose endings a whitelisted word takes here: the writer's choice, else the one its
// ending suggests; empty when it does not inflect.
std::string effective_model(const whitelist_service::WhitelistEntry& entry);
// Drops the spelling findings whose lower-cased text is whitelisted here, and those that are
// inflected forms of a whitelisted word, keeping the order.
std::vector<Finding> filter_spelling_findings(std::vector<Finding> findings,
                                              std::optional<int64_t> manuscript_id);
// Of the word forms a page marks as possible typos, those the whitelist now accepts (the word
// itself in any case, or a form it inflects to), so the page can unmark them without a reload.
std::vector<std::string> whitelisted_forms(const std::vector<std::string>& forms,
                                           std::optional<int64_t> manuscript_id);

// The terms and their trends over the newest version's text, as the page's overview asks for
// them; nothing for an unknown or empty manuscript. Only the newest text is loaded.
std::optional<Json> frequency_of_newest(int64_t manuscript_id);

}  // namespace skribon::manuscript_analysis
