#include "app/manuscript_view.hpp"

#include <future>

#include "analysis/frequency_service.hpp"
#include "app/chapter_view.hpp"
#include "app/editing.hpp"
#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/spelling.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"
#include "documents/editor_service.hpp"
#include "html/escape.hpp"

namespace skribon::manuscript_view {

namespace fs = std::filesystem;

namespace {}  // namespace

std::optional<ManuscriptView> compose(int64_t id) {
    // The page shows the newest version's text; the others only by their numbers and counts.
    auto manuscript = manuscript_service::get_manuscript_with_newest_text(id);
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    return compose(std::move(*manuscript));
}

ManuscriptView compose(manuscript_service::ManuscriptRecord manuscript, bool repetition_hits) {
    const int64_t id = manuscript.id;
    ManuscriptView v;
    v.manuscript = std::move(manuscript);
    const auto& latest = v.latest();
    const std::u32string& text = latest.plain_text;

    // Spelling is the longest step and shares nothing with the others: it runs on a second
    // core while this thread does the rest.
    auto spelling_job = std::async(
        std::launch::async, [&] { return manuscript_analysis::spelling_with_whitelist(text, id); });
    if (repetition_hits) v.repetition_hits.emplace();
    auto* hits = v.repetition_hits ? &*v.repetition_hits : nullptr;
    auto style_and_grammar = manuscript_analysis::style_and_grammar(text, hits);
    v.typography = typography_service::find_typography_issues(text);
    v.editable = editor_service::is_editable(latest.file_type);
    std::vector<editor_service::RichParagraph> paragraphs;
    std::string unreadable;
    // The stored file is read once, for the panel, the headings and the panel's revision token.
    std::optional<docx::Package> stored;
    if (v.editable) {
        try {
            const fs::path path = platform::path_from_utf8(latest.stored_path);
            const std::string name = platform::path_to_utf8(path.filename());
            std::string bytes = files::read_all(path);
            editing::remember_stored_bytes(latest, bytes);
            if (latest.file_type == "docx") {
                stored = docx::Package::from_bytes(std::move(bytes), name);
                paragraphs = editor_service::parse_docx_rich(*stored, name);
            } else {
                paragraphs = editor_service::parse_txt_rich(bytes, name);
            }
        } catch (const std::exception& e) {
            // The stored text still shows, read-only, with what went wrong with the file.
            v.editable = false;
            unreadable = e.what();
        }
    }
    {
        v.headings = chapter_view::headings_of(latest, stored ? &*stored : nullptr);
        std::vector<std::pair<size_t, size_t>> bounds;
        for (const auto& c : chapters::split_chapters(text, v.headings))
            bounds.emplace_back(c.start, c.end);
        auto diversity = frequency_service::lexical_diversity_with_parts(text, bounds);
        v.lexical_diversity = diversity.whole;
        v.chapter_diversity = std::move(diversity.parts);
    }
    v.spelling = spelling_job.get();
    manuscript_analysis::apply_feedback(style_and_grammar, v.spelling, id, hits, text);
    v.style = std::move(style_and_grammar.style);
    v.grammar = std::move(style_and_grammar.grammar);
    // The writer's switched-off groups and rules never reach the page, its marks included.
    auto profile = rule_profile::load();
    v.hidden_groups = finding_groups::hidden_groups(profile, id);
    finding_groups::apply_profile(profile, id, &v.style, &v.spelling, &v.typography, &v.grammar);
    if (hits)
        for (const auto& key : v.hidden_groups)
            if (auto* list = hits->of(key)) list->clear();
    v.panel_html =
        v.editable ? editor_service::render_editable_html(paragraphs, &v.spelling, &v.typography)
                   : editor_service::render_inline_html(text, v.spelling);
    if (!unreadable.empty())
        v.panel_html =
            "<p class=\"read-error\" role=\"alert\">Uložený soubor rukopisu nelze "
            "přečíst, proto jej nyní nelze upravovat; níže je jeho text z knihovny. "
            "Důvod: " +
            html::escape_html(std::string_view(unreadable)) + "</p>" + v.panel_html;
    v.spellcheck_available = spelling::is_available();
    v.whitelist_entries = whitelist_service::list_entries(id);
    return v;
}

}  // namespace skribon::manuscript_view
