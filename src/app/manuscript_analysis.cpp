#include "app/manuscript_analysis.hpp"

#include <map>

#include "analysis/finding_keys.hpp"
#include "analysis/grammar_service.hpp"
#include "analysis/style_facts.hpp"
#include "app/spelling.hpp"
#include "core/unicode.hpp"
#include "store/custom_style_service.hpp"
#include "store/dismiss_service.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::manuscript_analysis {

namespace {

struct CustomWords {
    std::set<std::u32string> crutch;
    std::vector<std::u32string> cliches;
};

CustomWords custom_words() {
    CustomWords out;
    for (const auto& w : custom_style_service::get_words("berlickove_slovo"))
        out.crutch.insert(from_utf8_lossy(w));
    for (const auto& w : custom_style_service::get_words("kliše"))
        out.cliches.push_back(from_utf8_lossy(w));
    return out;
}

}  // namespace

style_service::StyleResults style_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    const auto words = custom_words();
    auto results = style_service::analyze_style(text, words.crutch, words.cliches,
                                                spelling::dictionary_if_available());
    filter_style_results(results, manuscript_id);
    return results;
}

StyleAndGrammar style_and_grammar_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    const auto words = custom_words();
    const style_service::detail::TextFacts facts(text);
    StyleAndGrammar out;
    out.style = style_service::analyze_style(facts, words.crutch, words.cliches,
                                             spelling::dictionary_if_available());
    out.grammar = grammar_service::check_grammar(facts);
    const auto dismissed = dismiss_service::get_dismissed_keys(manuscript_id);
    dismiss_service::apply_dismissals(out.style, dismissed);
    dismiss_service::apply_dismissals(out.grammar, dismissed);
    return out;
}

std::vector<Finding> spelling_with_whitelist(std::u32string_view text, int64_t manuscript_id) {
    return filter_spelling_findings(spelling::check_spelling(text), manuscript_id);
}

std::vector<Finding> grammar_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    auto findings = grammar_service::check_grammar(text);
    dismiss_service::apply_dismissals(findings, dismiss_service::get_dismissed_keys(manuscript_id));
    return findings;
}

style_service::StyleResults& filter_style_results(style_service::StyleResults& style_results,
                                                  int64_t manuscript_id) {
    dismiss_service::apply_dismissals(style_results,
                                      dismiss_service::get_dismissed_keys(manuscript_id));
    return style_results;
}

std::string effective_model(const whitelist_service::WhitelistEntry& entry) {
    if (entry.model == whitelist_service::NO_INFLECTION) return "";
    if (!entry.model.empty()) return entry.model;
    return spellcheck_service::default_model(entry.word);
}

std::vector<Finding> filter_spelling_findings(std::vector<Finding> findings,
                                              std::optional<int64_t> manuscript_id) {
    auto entries = whitelist_service::list_entries(manuscript_id);
    if (entries.empty()) return findings;
    std::set<std::string> words;
    for (const auto& e : entries) words.insert(to_lower_utf8(e.word));
    std::erase_if(findings,
                  [&](const Finding& f) { return words.count(to_lower_utf8(f.text)) > 0; });
    if (findings.empty()) return findings;

    // The inflected forms ("Carsona", "Carsonem") through a small dictionary of the whitelist.
    std::vector<spellcheck_service::InflectedWord> inflected;
    for (const auto& e : entries) inflected.push_back({e.word, effective_model(e)});
    std::map<std::string, size_t> index;
    std::vector<std::u32string> distinct;
    for (const auto& f : findings)
        if (index.try_emplace(f.text, distinct.size()).second)
            distinct.push_back(from_utf8_lossy(f.text));
    std::vector<bool> accepted =
        spelling::default_checker().accepted_by_whitelist(distinct, inflected);
    std::erase_if(findings, [&](const Finding& f) { return accepted[index.at(f.text)]; });
    return findings;
}

}  // namespace skribon::manuscript_analysis
