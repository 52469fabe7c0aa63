// The manuscript panel's HTML: paragraphs with formatting and marked findings.
#include <algorithm>
#include <limits>

#include "analysis/text_model.hpp"
#include "core/unicode.hpp"
#include "documents/editor_detail.hpp"
#include "documents/editor_service.hpp"

namespace skribon::editor_service {

using html::append_escaped;
using html::escape_html;

// Passes no typography list, so the template adds only spelling marks, taken from findings that
// have a start and kept in their order. NoTypo is a local record with the start, end and label the
// template needs, so the template can be instantiated with a null typography list.
std::vector<Mark> build_marks(const std::vector<Finding>* spelling) {
    struct NoTypo {
        long start, end;
        std::string label;
    };
    return build_marks<NoTypo>(spelling, nullptr);
}

namespace {

// The word is escaped once and used twice: in data-word and as the element's text. The title is
// converted and escaped separately, and it is written only when it is not empty. The mark's own
// start and end are not read here.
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
    // Marks use offsets into the whole flat text. Each mark is clipped to this run and turned into
    // run-local offsets. Example: run_start 10 with 8 characters gives run_end 18, and a mark
    // 8..12 becomes local 0..2.
    long run_end = run_start + static_cast<long>(text.size());
    std::string out;
    long cursor = 0;
    for (const Mark* m : overlapping) {
        long ls = std::max(m->start, run_start) - run_start;
        long le = std::min(m->end, run_end) - run_start;
        // A mark that is empty after clipping is skipped. So is a mark that starts before the
        // cursor, because it overlaps one already written: the earlier start wins, and the later
        // mark is dropped whole. Continuing the example, a mark 11..15 gives ls 1, which is below
        // cursor 2, so it is skipped.
        if (ls >= le || ls < cursor) continue;
        append_escaped(out, text.substr(cursor, ls - cursor));
        append_mark(out, text.substr(ls, le - ls), *m);
        cursor = le;
    }
    // The text after the last written mark, or the whole run when no mark applies.
    append_escaped(out, text.substr(cursor));
    return out;
}

// Returns pointers into `marks`, so the vector must outlive the result and must not change while
// the result is used. The stable sort keeps input order among equal starts. From build_marks, a
// spelling mark therefore comes before a typography mark at the same offset, and mark_run keeps
// the spelling mark.
std::vector<const Mark*> sorted_by_start(const std::vector<Mark>& marks) {
    std::vector<const Mark*> sorted;
    sorted.reserve(marks.size());
    for (const auto& m : marks) sorted.push_back(&m);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Mark* a, const Mark* b) { return a->start < b->start; });
    return sorted;
}

// The paragraph's own alignment wins over the inherited one. A blank paragraph gets no alignment
// style at all.
void append_paragraph(std::string& out, bool no_indent, bool blank,
                      const std::optional<std::string>& alignment, const std::string& content,
                      const std::optional<std::string>& inherited_alignment = std::nullopt,
                      std::string_view kept = {}) {
    out += "<p";
    if (no_indent && blank)
        out += " class=\"no-indent blank-line\"";
    else if (no_indent)
        out += " class=\"no-indent\"";
    else if (blank)
        out += " class=\"blank-line\"";
    const auto& shown = alignment ? alignment : inherited_alignment;
    if (shown && !blank) {
        out += " style=\"text-align: ";
        append_escaped(out, from_utf8_lossy(*shown));
        out += ";\"";
        // When the alignment shown is only inherited, it is also recorded in INHERITED_ALIGN_ATTR.
        // EditableHtmlParser::start_tag then drops it on save unless the user changed it.
        if (!alignment) {
            out += ' ';
            out += INHERITED_ALIGN_ATTR;
            out += "=\"";
            append_escaped(out, from_utf8_lossy(*shown));
            out += '"';
        }
    }
    out += '>';
    // A blank paragraph may still hold a picture or an anchor.
    if (blank) {
        // For a blank paragraph, `content` is ignored. Only the kept placeholders collected by the
        // caller are written, followed by a line break.
        out += kept;
        out += "<br>";
    } else {
        out += content;
    }
    out += "</p>";
}

// A placeholder of kept content: not editable, no text of its own (the style sheet draws its
// label), so the text, its offsets and the save are as if it were not there.
void append_kept(std::string& out, KeptKind kind) {
    // Picture is the default. The switch sets name and title for the other kinds, and kPicture
    // keeps the defaults.
    const char* name = "picture";
    const char* title = "Obrázek (zachová se při uložení)";
    switch (kind) {
        case KeptKind::kTable:
            name = "table";
            title = "Tabulka (zachová se při uložení)";
            break;
        case KeptKind::kPicture:
            break;
        case KeptKind::kFootnote:
            name = "footnote";
            title = "Poznámka pod čarou (zachová se při uložení)";
            break;
        case KeptKind::kEndnote:
            name = "endnote";
            title = "Vysvětlivka na konci dokumentu (zachová se při uložení)";
            break;
        case KeptKind::kComment:
            name = "comment";
            title = "Komentář (zachová se při uložení)";
            break;
    }
    // Tables become block-level div placeholders and the other kinds become inline spans. The
    // element is left empty so that it adds no text to the panel.
    bool block = kind == KeptKind::kTable;
    out += block ? "<div" : "<span";
    out += " class=\"kept\" contenteditable=\"false\" ";
    out += KEPT_ATTR;
    out += "=\"";
    out += name;
    out += "\" title=\"";
    out += title;
    out += "\"></";
    out += block ? "div" : "span";
    out += '>';
}

// Writes `n` table placeholders one after another; zero writes nothing.
void append_tables(std::string& out, size_t n) {
    for (size_t i = 0; i < n; ++i) append_kept(out, KeptKind::kTable);
}

// A run's HTML: its text with marks and line breaks, bold and italic around it.
void append_run_html(std::string& out, const std::string& html, bool bold, bool italic) {
    // An empty piece writes nothing at all, not even empty strong or em tags. Bold is opened
    // outside italic and closed after it, so the two nest properly.
    if (html.empty()) return;
    if (bold) out += "<strong>";
    if (italic) out += "<em>";
    for (char c : html) {
        // Line breaks in the run text survive marking as '\n' and become <br> here.
        if (c == '\n')
            out += "<br>";
        else
            out += c;
    }
    if (italic) out += "</em>";
    if (bold) out += "</strong>";
}

}  // namespace

std::string detail::_run_marks(std::u32string_view run_text, long run_start,
                               const std::vector<Mark>& marks) {
    // The one-run form: it sorts all marks on each call and keeps those overlapping the half-open
    // range [run_start, run_end). Example: a mark 5..10 does not touch a run 10..14, because end
    // 10 is not greater than 10.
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
    // `sorted` holds pointers into `marks`, so `marks` must outlive this call.
    size_t next = 0;
    std::vector<const Mark*> active, overlapping;

    std::string out;
    long offset = 0;
    bool no_indent = true;
    for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
        const RichParagraph& para = paragraphs[pi];
        // Paragraphs are two characters apart, for the "\n\n" that joins them in the flat text the
        // findings were computed on. Example: for "Ab" and "Cde", the second paragraph starts at
        // 4.
        if (pi > 0) offset += 2;
        // Tables before a paragraph are written at the top level, outside any <p>.
        append_tables(out, para.tables_before);
        const long para_start = offset;
        std::string content;
        std::u32string plain;
        // Index of the next unwritten kept item. The item positions are offsets into this
        // paragraph's text and are walked in order, once per paragraph.
        size_t next_kept = 0;
        // The kept content standing at or before paragraph position `pos`.
        auto kept_until = [&](size_t pos) {
            // Writes every remaining item whose position is at or before `pos`. An item standing
            // at a run boundary therefore comes before the next run's text.
            for (; next_kept < para.kept.size() && para.kept[next_kept].pos <= pos; ++next_kept)
                append_kept(content, para.kept[next_kept].kind);
        };
        for (const RichRun& run : para.runs) {
            long run_start = offset;
            long run_end = offset + static_cast<long>(run.text.size());
            offset = run_end;
            plain += run.text;
            // Moves in every mark that starts before this run ends.
            while (next < sorted.size() && sorted[next]->start < run_end)
                active.push_back(sorted[next++]);
            // Drops marks that end before this run starts. Since runs ascend, such marks cannot
            // touch any later run. erase_if keeps the start order that mark_run needs.
            std::erase_if(active, [&](const Mark* m) { return m->end <= run_start; });
            overlapping.clear();
            for (const Mark* m : active)
                if (m->end > run_start) overlapping.push_back(m);
            // The run is cut where kept content stands inside it; marks are cut with it.
            size_t from = 0;
            for (;;) {
                // Writes the kept items standing at or before the piece's start, counted from the
                // paragraph start.
                kept_until(static_cast<size_t>(run_start - para_start) + from);
                size_t to = run.text.size();
                // The next kept item ends the piece. Example: a run at paragraph offset 3 with 5
                // characters and an item at 5 gives pieces [0,2) and [2,5), with the placeholder
                // between them.
                if (next_kept < para.kept.size())
                    to = std::min(
                        to, para.kept[next_kept].pos - static_cast<size_t>(run_start - para_start));
                // The piece's absolute start is passed on, so marks are clipped to it. A mark
                // crossing a placeholder becomes two <mark> elements. An empty run yields an empty
                // piece, writes nothing and leaves the loop.
                std::u32string_view piece = std::u32string_view(run.text).substr(from, to - from);
                append_run_html(content,
                                mark_run(piece, run_start + static_cast<long>(from), overlapping),
                                run.bold, run.italic);
                if (to >= run.text.size()) break;
                from = to;
            }
        }
        // Items placed after the last run, or in a paragraph with no runs.
        kept_until(std::numeric_limits<size_t>::max());  // what stands at the text's end
        bool blank = is_blank(plain);
        std::string blank_kept;
        // A blank paragraph drops its content and shows all of its kept items together instead.
        if (blank)
            for (const KeptItem& k : para.kept) append_kept(blank_kept, k.kind);
        append_paragraph(out, no_indent, blank, para.alignment, content, para.inherited_alignment,
                         blank_kept);
        // Mirrors document_xml: no indent for the first paragraph, or after a blank or scene-break
        // paragraph.
        no_indent = blank || style_service::is_scene_break_paragraph(plain);
    }
    // Only the last paragraph's tables_after is used. An empty list gives an empty string.
    if (!paragraphs.empty()) append_tables(out, paragraphs.back().tables_after);
    return out;
}

std::string render_editable_html(
    const std::vector<RichParagraph>& paragraphs, const std::vector<Finding>* spelling_findings,
    const std::vector<typography_service::TypographyFinding>* typo_findings) {
    // Either findings pointer may be null; a null list contributes no marks.
    return render_editable_html(paragraphs, build_marks(spelling_findings, typo_findings));
}

std::string render_inline_html(std::u32string_view text, const std::vector<Finding>& findings) {
    std::vector<const Finding*> located;
    // Findings without a start are left out. The rest are sorted stably by start.
    for (const auto& f : findings)
        if (f.start) located.push_back(&f);
    std::stable_sort(located.begin(), located.end(),
                     [](const Finding* a, const Finding* b) { return *a->start < *b->start; });
    // Every mark here has the same class and no title. Its start and end are not read.
    Mark spell{0, 0, "spell-error", {}};
    std::string html;
    long n = static_cast<long>(text.size());
    long cursor = 0;
    for (const Finding* f : located) {
        // Positions are clamped to the text, and a missing end gives an empty mark. Example: for
        // text of length 10, a finding 8..15 marks 8..10, and a finding starting at 12 becomes an
        // empty mark at 10.
        long s = std::clamp(*f->start, 0L, n);
        long e = std::clamp(f->end.value_or(s), s, n);
        // Overlapping findings are skipped, so the earliest start wins.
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
        // The last piece has no "\n\n" after it. An empty text still gives one paragraph.
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }
    return out;
}

}  // namespace skribon::editor_service
