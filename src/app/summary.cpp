#include "app/summary.hpp"

#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "store/rule_profile.hpp"
#include "store/exports.hpp"

namespace skribon::summary {

pdf_summary_service::SummaryInput summary_input(const manuscript_service::ManuscriptRecord& m,
                                                const manuscript_service::VersionRecord& v) {
    return {m.name,
            v.version_number,
            v.kind == manuscript_service::VersionKind::Typography ? "automatická typografie"
                                                                  : v.original_filename,
            v.created_at,
            manuscript_service::stats_of(v),
            v.plain_text,
            std::nullopt};
}

std::filesystem::path build_summary_pdf(const manuscript_service::ManuscriptRecord& manuscript,
                                        const manuscript_service::VersionRecord& latest_version,
                                        const style_service::StyleResults& style_results,
                                        const std::vector<Finding>& spelling_findings,
                                        const std::vector<Finding>* grammar_findings) {
    // Fonts first: without them nothing touches the disk.
    pdf_summary_service::_register_fonts();
    auto input = summary_input(manuscript, latest_version);
    // What the writer switched off is not printed: the findings go, and the groups' rows too.
    auto profile = rule_profile::load();
    input.hidden_groups = finding_groups::hidden_groups(profile, manuscript.id);
    auto style = style_results;
    auto spelling = spelling_findings;
    std::vector<Finding> grammar;
    if (grammar_findings) {
        grammar = *grammar_findings;
    } else {
        grammar =
            manuscript_analysis::grammar_with_feedback(latest_version.plain_text, manuscript.id);
        finding_groups::one_per_place(style, grammar, spelling, {});
    }
    finding_groups::apply_profile(profile, manuscript.id, &style, &spelling, nullptr, &grammar);
    input.grammar_count = static_cast<long>(grammar.size());
    return pdf_summary_service::build_summary_pdf(
        input, style, spelling,
        exports::summary_path(manuscript.id, latest_version.version_number));
}

}  // namespace skribon::summary
