#include "app/manuscript_analysis.hpp"

#include "analysis/finding_keys.hpp"
#include "analysis/grammar_service.hpp"
#include "app/spelling.hpp"
#include "core/unicode.hpp"
#include "store/custom_style_service.hpp"
#include "store/dismiss_service.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::manuscript_analysis {

style_service::StyleResults style_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    std::set<std::u32string> crutch;
    for (const auto& w : custom_style_service::get_words("berlickove_slovo"))
        crutch.insert(from_utf8_lossy(w));
    std::vector<std::u32string> cliches;
    for (const auto& w : custom_style_service::get_words("kliše"))
        cliches.push_back(from_utf8_lossy(w));
    auto results = style_service::analyze_style(text, crutch, cliches);
    filter_style_results(results, manuscript_id);
    return results;
}

std::vector<Finding> spelling_with_whitelist(std::u32string_view text, int64_t manuscript_id) {
    return filter_spelling_findings(spelling::check_spelling(text), manuscript_id);
}

std::vector<Finding> grammar_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    auto findings = grammar_service::check_grammar(text);
    dismiss_service::apply_dismissals(findings,
                                      dismiss_service::get_dismissed_keys(manuscript_id));
    return findings;
}

style_service::StyleResults& filter_style_results(style_service::StyleResults& style_results,
                                                  int64_t manuscript_id) {
    dismiss_service::apply_dismissals(style_results,
                                      dismiss_service::get_dismissed_keys(manuscript_id));
    return style_results;
}

std::vector<Finding> filter_spelling_findings(std::vector<Finding> findings,
                                              std::optional<int64_t> manuscript_id) {
    std::set<std::string> words = whitelist_service::get_whitelisted_words(manuscript_id);
    if (words.empty()) return findings;
    std::erase_if(findings,
                  [&](const Finding& f) { return words.count(to_lower_utf8(f.text)) > 0; });
    return findings;
}

}  // namespace skribon::manuscript_analysis
