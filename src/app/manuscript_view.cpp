#include "app/manuscript_view.hpp"

#include <future>

#include "analysis/frequency_service.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/spelling.hpp"
#include "documents/editor_service.hpp"

namespace skribon::manuscript_view {

namespace fs = std::filesystem;

std::optional<ManuscriptView> compose(int64_t id) {
    auto manuscript = manuscript_service::get_manuscript(id);
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    ManuscriptView v;
    v.manuscript = std::move(*manuscript);
    const auto& latest = v.latest();
    const std::u32string& text = latest.plain_text;

    // Spelling is the longest step and shares nothing with the others: it runs on a second
    // core while this thread does the rest.
    auto spelling_job = std::async(
        std::launch::async, [&] { return manuscript_analysis::spelling_with_whitelist(text, id); });
    v.style = manuscript_analysis::style_with_feedback(text, id);
    v.typography = typography_service::find_typography_issues(text);
    v.grammar = manuscript_analysis::grammar_with_feedback(text, id);
    v.editable = editor_service::is_editable(latest.file_type);
    std::vector<editor_service::RichParagraph> paragraphs;
    if (v.editable)
        paragraphs =
            editor_service::get_rich_paragraphs(fs::u8path(latest.stored_path), latest.file_type);
    v.lexical_diversity = frequency_service::lexical_diversity(text);
    v.spelling = spelling_job.get();
    v.panel_html =
        v.editable ? editor_service::render_editable_html(paragraphs, &v.spelling, &v.typography)
                   : editor_service::render_inline_html(text, v.spelling);
    v.spellcheck_available = spelling::is_available();
    v.whitelist_entries = whitelist_service::list_entries(id);
    return v;
}

}  // namespace skribon::manuscript_view
