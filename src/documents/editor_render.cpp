// The manuscript panel's HTML: paragraphs with formatting and marked findings.
#include <algorithm>

#include "core/unicode.hpp"
#include "documents/editor_service.hpp"
#include "analysis/text_model.hpp"

namespace skribon::editor_service {

using html::append_escaped;
using html::escape_html;

std::vector<Mark> build_marks(const std::vector<Finding>* spelling) {
    struct NoTypo {
        long start, end;
        std::string label;
    };
    return build_marks<NoTypo>(spelling, nullptr);
}

namespace {

void append_mark(std::string& out, std::u32string_view word, const Mark& m) {
    std::string escaped = escape_html(word);
    out += "<mark class=\"";
    out += m.css_class;  // our own class names need no escaping
    out += "\" data-word=\"";
    out += escaped;
    out += '"';
    if (!m.title.empty()) {
        out += " title=\"";
        append_escaped(out, from_utf8_lossy(m.title));
        out += '"';
    }
    out += '>';
    out += escaped;
    out += "</mark>";
}

// Marks one run given the marks that overlap it, ordered by start (stable).
std::string mark_run(std::u32string_view text, long run_start,
                     const std::vector<const Mark*>& overlapping) {
    long run_end = run_start + static_cast<long>(text.size());
    std::string out;
    long cursor = 0;
    for (const Mark* m : overlapping) {
        long ls = std::max(m->start, run_start) - run_start;
        long le = std::min(m->end, run_end) - run_start;
        if (ls >= le || ls < cursor) continue;
        append_escaped(out, text.substr(cursor, ls - cursor));
        append_mark(out, text.substr(ls, le - ls), *m);
        cursor = le;
    }
    append_escaped(out, text.substr(cursor));
    return out;
}

std::vector<const Mark*> sorted_by_start(const std::vector<Mark>& marks) {
    std::vector<const Mark*> sorted;
    sorted.reserve(marks.size());
    for (const auto& m : marks) sorted.push_back(&m);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Mark* a, const Mark* b) { return a->start < b->start; });
    return sorted;
}

void append_paragraph(std::string& out, bool no_indent, bool blank,
                      const std::optional<std::string>& alignment, const std::string& content) {
    out += "<p";
    if (no_indent && blank)
        out += " class=\"no-indent blank-line\"";
    else if (no_indent)
        out += " class=\"no-indent\"";
    else if (blank)
        out += " class=\"blank-line\"";
    if (alignment && !blank) {
        out += " style=\"text-align: ";
        append_escaped(out, from_utf8_lossy(*alignment));
        out += ";\"";
    }
    out += '>';
    out += blank ? std::string("<br>") : content;
    out += "</p>";
}

}  // namespace

std::string _run_marks(std::u32string_view run_text, long run_start,
                       const std::vector<Mark>& marks) {
    long run_end = run_start + static_cast<long>(run_text.size());
    std::vector<const Mark*> overlapping;
    for (const Mark* m : sorted_by_start(marks))
        if (m->start < run_end && m->end > run_start) overlapping.push_back(m);
    return mark_run(run_text, run_start, overlapping);
}

std::string render_editable_html(const std::vector<RichParagraph>& paragraphs,
                                 const std::vector<Mark>& marks) {
    // Runs come in offset order, so the marks are walked once: `next` is the first mark not
    // yet reached, `active` those reached that may still overlap a later run.
    std::vector<const Mark*> sorted = sorted_by_start(marks);
    size_t next = 0;
    std::vector<const Mark*> active, overlapping;

    std::string out;
    long offset = 0;
    bool no_indent = true;
    for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
        const RichParagraph& para = paragraphs[pi];
        if (pi > 0) offset += 2;
        std::string content;
        std::u32string plain;
        for (const RichRun& run : para.runs) {
            long run_start = offset;
            long run_end = offset + static_cast<long>(run.text.size());
            offset = run_end;
            plain += run.text;
            while (next < sorted.size() && sorted[next]->start < run_end)
                active.push_back(sorted[next++]);
            std::erase_if(active, [&](const Mark* m) { return m->end <= run_start; });
            overlapping.clear();
            for (const Mark* m : active)
                if (m->end > run_start) overlapping.push_back(m);
            std::string html = mark_run(run.text, run_start, overlapping);
            if (html.empty()) continue;
            std::string with_breaks;
            with_breaks.reserve(html.size());
            for (char c : html) {
                if (c == '\n')
                    with_breaks += "<br>";
                else
                    with_breaks += c;
            }
            if (run.bold && run.italic)
                content += "<strong><em>" + with_breaks + "</em></strong>";
            else if (run.bold)
                content += "<strong>" + with_breaks + "</strong>";
            else if (run.italic)
                content += "<em>" + with_breaks + "</em>";
            else
                content += with_breaks;
        }
        bool blank = is_blank(plain);
        append_paragraph(out, no_indent, blank, para.alignment, content);
        no_indent = blank || style_service::is_scene_break_paragraph(plain);
    }
    return out;
}

std::string render_editable_html(
    const std::vector<RichParagraph>& paragraphs, const std::vector<Finding>* spelling_findings,
    const std::vector<typography_service::TypographyFinding>* typo_findings) {
    return render_editable_html(paragraphs, build_marks(spelling_findings, typo_findings));
}

std::string render_inline_html(std::u32string_view text, const std::vector<Finding>& findings) {
    std::vector<const Finding*> located;
    for (const auto& f : findings)
        if (f.start) located.push_back(&f);
    std::stable_sort(located.begin(), located.end(),
                     [](const Finding* a, const Finding* b) { return *a->start < *b->start; });
    Mark spell{0, 0, "spell-error", {}};
    std::string html;
    long n = static_cast<long>(text.size());
    long cursor = 0;
    for (const Finding* f : located) {
        long s = std::clamp(*f->start, 0L, n);
        long e = std::clamp(f->end.value_or(s), s, n);
        if (s < cursor) continue;
        append_escaped(html, text.substr(cursor, s - cursor));
        append_mark(html, text.substr(s, e - s), spell);
        cursor = e;
    }
    append_escaped(html, text.substr(cursor));

    std::string out;
    bool no_indent = true;
    // "\n\n" cannot occur inside a UTF-8 sequence, so the HTML is split as bytes.
    std::string_view rest = html;
    for (;;) {
        size_t cut = rest.find("\n\n");
        std::string_view piece = rest.substr(0, cut);
        // The piece's own text: our tags removed, escapes left as they are.
        std::string plain;
        bool in_tag = false;
        for (char c : piece) {
            if (c == '<')
                in_tag = true;
            else if (c == '>')
                in_tag = false;
            else if (!in_tag)
                plain += c;
        }
        std::u32string plain32 = from_utf8_lossy(plain);
        bool blank = is_blank(plain32);
        append_paragraph(out, no_indent, blank, std::nullopt, std::string(piece));
        no_indent = blank || style_service::is_scene_break_paragraph(plain32);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }
    return out;
}

}  // namespace skribon::editor_service
