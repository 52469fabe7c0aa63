/*
 * Builds the editor's DOCX. comments_of gathers the findings of the chosen groups as margin
 * comments sorted by start, and build_editor_docx puts them into a copy of the newest version's
 * stored file. A TXT version is first written through the DOCX writer into a temporary template
 * beside the target, and any type other than TXT or DOCX is refused. Comment positions come from
 * the stored plain text, so they are remapped through a character diff whenever the DOCX parses to
 * different text. The result is written to a ".part" file and renamed onto the target only once it
 * is complete.
 */
#include "app/editor_export.hpp"

#include <algorithm>
#include <system_error>

#include "app/finding_groups.hpp"
#include "core/error.hpp"
#include "core/paragraph_alignment.hpp"
#include "core/platform.hpp"
#include "documents/document_parser.hpp"
#include "documents/editor_service.hpp"
#include "store/exports.hpp"

namespace skribon::editor_export {

namespace {

// A finding without a start, or with a negative one, gets no comment. An end that is missing or
// not past the start collapses to the start, so start 10 with end 10 or no end becomes a
// zero-width comment at 10. An empty note falls back to the group's title.
void add(std::vector<docx_comments::Comment>& out, const std::vector<Finding>& findings,
         const std::string& title) {
    for (const auto& f : findings) {
        if (!f.start || *f.start < 0) continue;
        size_t start = static_cast<size_t>(*f.start);
        size_t end = f.end && *f.end > *f.start ? static_cast<size_t>(*f.end) : start;
        out.push_back({start, end, f.note.empty() ? title : f.note});
    }
}

}  // namespace

std::vector<docx_comments::Comment> comments_of(const manuscript_view::ManuscriptView& view,
                                                const std::set<std::string>& groups) {
    std::vector<docx_comments::Comment> out;
    // Groups are visited in finding_groups::all() order. That order decides which comment comes
    // first among comments with the same start, because the sort below is stable.
    for (const auto& g : finding_groups::all()) {
        if (!groups.count(g.key)) continue;
        if (g.key == "spelling") {
            add(out, view.spelling, g.title);
        } else if (g.key == "grammar") {
            add(out, view.grammar, g.title);
        } else if (g.key == "typography") {
            for (const auto& t : view.typography)
                out.push_back({t.start, t.end, "Typografie: " + t.label});
        } else {
            // Any other key is looked up among the style checks; a key matching none of them adds
            // nothing.
            for (const auto& check : style_service::STYLE_CHECKS)
                if (check.key == g.key) add(out, check.located(view.style), g.title);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    return out;
}

fs::path build_editor_docx(const manuscript_view::ManuscriptView& view,
                           const std::set<std::string>& groups) {
    const auto& latest = view.latest();
    fs::path target = exports::editor_docx_path(view.manuscript.id, latest.version_number);
    fs::path stored = platform::path_from_utf8(latest.stored_path);
    fs::path source = stored;
    fs::path written_template;
    // The template file sits beside the target and is removed on both the success path and the
    // failure path.
    if (latest.file_type == "txt") {
        written_template = target;
        written_template += ".sablona.docx";
        editor_service::write_docx(editor_service::get_rich_paragraphs(stored, "txt"),
                                   written_template);
        source = written_template;
    } else if (latest.file_type != "docx") {
        throw SkribonError(
            "Tento formát nelze vyvézt pro redaktora; nahrajte rukopis jako DOCX nebo TXT.");
    }
    auto comments = comments_of(view, groups);
    // The findings are positions in the stored text; should the file read differently (a
    // template's paragraphs, a file touched outside the program) they are carried over.
    auto file_text = document_parser::parse_docx(source);
    // The diff is only computed when the texts differ. After mapping, each end is clamped so that
    // it never falls before its start.
    if (file_text != latest.plain_text) {
        auto hunks = alignment::diff_chars(latest.plain_text, file_text);
        for (auto& c : comments) {
            c.start = alignment::map_position(hunks, c.start);
            c.end = std::max(c.start, alignment::map_position(hunks, c.end));
        }
    }
    fs::path partial = target;
    partial += ".part";
    try {
        docx_comments::write_with_comments(source, comments, COMMENT_AUTHOR, partial);
        fs::rename(partial, target);
    } catch (...) {
        std::error_code ec;
        fs::remove(partial, ec);
        if (!written_template.empty()) fs::remove(written_template, ec);
        throw;
    }
    std::error_code ec;
    if (!written_template.empty()) fs::remove(written_template, ec);
    return target;
}

}  // namespace skribon::editor_export
