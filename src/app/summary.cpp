/*
 * Builds a version's one-page PDF summary. summary_input fills in the heading facts, and
 * add_groups lists the finding groups as the manuscript page arranges them. build_summary_pdf
 * registers fonts first, applies the writer's rule profile, and hands everything to
 * pdf_summary_service. summarise_newest is the download path: it analyses the newest text with
 * spelling on a second thread, applies the writer's feedback, and passes its grammar findings on
 * so they are not searched for again.
 */
#include "app/summary.hpp"

#include <algorithm>
#include <future>
#include <mutex>

#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/spelling.hpp"
#include "core/unicode.hpp"
#include "store/exports.hpp"
#include "store/paths.hpp"
#include "store/rule_profile.hpp"

namespace skribon::summary {

namespace {

// A finding's words as an example in a table cell: a long passage (a density spike's paragraph)
// cut at a word near its start.
constexpr size_t EXAMPLE_LIMIT = 48;
std::string short_example(const std::string& text) {
    std::u32string t = from_utf8_lossy(text);
    for (char32_t& c : t)
        if (is_space(c)) c = U' ';
    if (t.size() <= EXAMPLE_LIMIT) return to_utf8(t);
    // This finds the last space at or before index 48. With none, or one before index 24, the text
    // is cut hard at 48. So a 60-character text whose last early space is at 30 gives 30
    // characters plus "…", while one with its space at 10 gives 48 plus "…".
    size_t cut = t.rfind(U' ', EXAMPLE_LIMIT);
    if (cut == std::u32string::npos || cut < EXAMPLE_LIMIT / 2) cut = EXAMPLE_LIMIT;
    return to_utf8(t.substr(0, cut)) + "…";
}

}  // namespace

pdf_summary_service::SummaryInput summary_input(const manuscript_service::ManuscriptRecord& m,
                                                const manuscript_service::VersionRecord& v) {
    return {m.name,
            v.version_number,
            v.kind == manuscript_service::VersionKind::Typography ? "automatická typografie"
                                                                  : v.original_filename,
            v.created_at,
            manuscript_service::stats_of(v),
            v.plain_text,
            {},
            std::string(finding_groups::title_of("spelling"))};
}

void add_groups(pdf_summary_service::SummaryInput& input, style_service::StyleResults style,
                const std::vector<Finding>* grammar) {
    // This is a copy, because order_most_telling reorders it; the caller's findings stay as they
    // were, and null gives an empty list.
    std::vector<Finding> own_grammar = grammar ? *grammar : std::vector<Finding>{};
    finding_groups::order_most_telling(style, own_grammar);
    auto hidden = input.hidden_groups;
    // `hidden` is a copy, so without grammar the grammar group is hidden from this listing only,
    // and input.hidden_groups is left unchanged.
    if (!grammar) hidden.insert("grammar");
    auto listed = finding_groups::page_sections(style, own_grammar, hidden);
    auto rows = [](const std::vector<finding_groups::Listed>& groups) {
        std::vector<pdf_summary_service::GroupRow> out;
        for (const auto& g : groups) {
            pdf_summary_service::GroupRow row{
                std::string(g.title), static_cast<long long>(g.findings->size()), {}};
            for (const auto& f : *g.findings) {
                // Each row keeps at most GROUP_EXAMPLES_LIMIT distinct, non-empty examples in
                // finding order; its count is still the full number of findings.
                if (row.examples.size() == pdf_summary_service::GROUP_EXAMPLES_LIMIT) break;
                auto example = short_example(f.text);
                if (!example.empty() && std::find(row.examples.begin(), row.examples.end(),
                                                  example) == row.examples.end())
                    row.examples.push_back(std::move(example));
            }
            out.push_back(std::move(row));
        }
        return out;
    };
    input.sections = {{std::string(listed.observed_title), rows(listed.observed)},
                      {std::string(listed.more_title), rows(listed.more)}};
}

void register_fonts() {
    static std::once_flag bundled;
    // The fallback folder is set only when none is configured, and only on the first call; every
    // call still registers the fonts.
    std::call_once(bundled, [] {
        auto fonts = pdf_summary_service::font_settings();
        if (fonts.fallback_dir.empty()) {
            fonts.fallback_dir = paths::executable_dir() / "fonts";
            pdf_summary_service::set_font_settings(fonts);
        }
    });
    pdf_summary_service::register_fonts();
}

std::filesystem::path build_summary_pdf(const manuscript_service::ManuscriptRecord& manuscript,
                                        const manuscript_service::VersionRecord& latest_version,
                                        const style_service::StyleResults& style_results,
                                        const std::vector<Finding>& spelling_findings,
                                        const std::vector<Finding>* grammar_findings) {
    // Fonts first: without them nothing touches the disk.
    register_fonts();
    auto input = summary_input(manuscript, latest_version);
    // What the writer switched off is not printed: the findings go, and the groups' rows too.
    auto profile = rule_profile::load();
    // Hidden groups are set before add_groups, which reads them.
    input.hidden_groups = finding_groups::hidden_groups(profile, manuscript.id);
    input.spellcheck_available = spelling::is_available();
    // These are copies, because one_per_place and apply_profile change them while the caller's
    // results stay intact.
    auto style = style_results;
    auto spelling = spelling_findings;
    std::vector<Finding> grammar;
    // one_per_place runs only on grammar found here; given grammar findings go on unchanged.
    if (grammar_findings) {
        grammar = *grammar_findings;
    } else {
        grammar =
            manuscript_analysis::grammar_with_feedback(latest_version.plain_text, manuscript.id);
        finding_groups::one_per_place(style, grammar, spelling, {});
    }
    finding_groups::apply_profile(profile, manuscript.id, &style, &spelling, nullptr, &grammar);
    add_groups(input, style, &grammar);
    return pdf_summary_service::build_summary_pdf(
        input, style, spelling,
        exports::summary_path(manuscript.id, latest_version.version_number));
}

std::optional<NewestSummary> summarise_newest(int64_t manuscript_id) {
    auto manuscript = manuscript_service::get_manuscript_with_newest_text(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    const auto& latest = manuscript->versions.front();
    // The lambda reads `latest` and `manuscript_id` by reference; get() below waits for it before
    // either leaves scope.
    auto spelling_job = std::async(std::launch::async, [&] {
        return manuscript_analysis::spelling_with_whitelist(latest.plain_text, manuscript_id);
    });
    auto found = manuscript_analysis::style_and_grammar(latest.plain_text);
    auto spelling = spelling_job.get();
    // Feedback is applied only after both analyses have finished, to style, grammar and spelling
    // together.
    manuscript_analysis::apply_feedback(found, spelling, manuscript_id);
    return NewestSummary{
        build_summary_pdf(*manuscript, latest, found.style, spelling, &found.grammar),
        manuscript->name};
}

}  // namespace skribon::summary
