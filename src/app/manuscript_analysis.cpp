#include "app/manuscript_analysis.hpp"

#include "core/unicode.hpp"
#include "services/custom_style_service.hpp"
#include "services/dismiss_service.hpp"
#include "services/spellcheck_service.hpp"
#include "services/whitelist_service.hpp"

namespace skribon::manuscript_analysis {

style_service::StyleResults style_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    std::set<std::u32string> crutch;
    for (const auto& w : custom_style_service::get_words("berlickove_slovo"))
        crutch.insert(from_utf8_lossy(w));
    std::vector<std::u32string> cliches;
    for (const auto& w : custom_style_service::get_words("kliše"))
        cliches.push_back(from_utf8_lossy(w));
    auto results = style_service::analyze_style(text, crutch, cliches);
    dismiss_service::filter_style_results(results, manuscript_id);
    return results;
}

std::vector<Finding> spelling_with_whitelist(std::u32string_view text, int64_t manuscript_id) {
    return whitelist_service::filter_spelling_findings(spellcheck_service::check_spelling(text),
                                                       manuscript_id);
}

}  // namespace skribon::manuscript_analysis
