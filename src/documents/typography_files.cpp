#include "documents/typography_files.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"

namespace skribon::typography_service {

namespace detail {

void map_anchors(std::vector<Anchor>& anchors, const std::vector<PassEdits>& trace) {
    for (const auto& edits : trace) {
        if (edits.empty()) continue;
        size_t j = 0;
        long delta = 0;
        for (auto& a : anchors) {
            if (!a.alive) continue;
            size_t p = a.pos;
            while (j < edits.size() && edits[j].end <= p) {
                delta += static_cast<long>(edits[j].replacement_length) -
                         static_cast<long>(edits[j].end - edits[j].start);
                ++j;
            }
            if (j < edits.size() && (a.one_char ? edits[j].start <= p : edits[j].start < p)) {
                if (a.one_char) {
                    a.alive = false;
                    continue;
                }
                const Edit& e = edits[j];
                a.pos = static_cast<size_t>(static_cast<long>(e.start) + delta) +
                        std::min(p - e.start, e.replacement_length);
            } else {
                a.pos = static_cast<size_t>(static_cast<long>(p) + delta);
            }
        }
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// DOCX

namespace {

using detail::Anchor;

bool is_element(const pugi::xml_node& n, const char* name) {
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

// A run's content element by element: its text, and its elements that are not plain text.
struct RunItem {
    pugi::xml_node node;
    size_t pos;     // offset in the run's text
    bool is_text;   // w:t, replaced on rewrite
    bool one_char;  // a tab or break element: one character of the text
};

struct RunContent {
    std::u32string text;
    std::vector<RunItem> items;
};

RunContent read_run(const pugi::xml_node& run) {
    RunContent rc;
    for (pugi::xml_node e : run.children()) {
        if (e.type() != pugi::node_element || is_element(e, "w:rPr")) continue;
        if (is_element(e, "w:t")) {
            rc.items.push_back({e, rc.text.size(), true, false});
            for (pugi::xml_node c : e.children())
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                    rc.text += from_utf8_lossy(c.value());
        } else if (auto c = document_parser::detail::_run_element_char(e)) {
            rc.items.push_back({e, rc.text.size(), false, true});
            rc.text.push_back(*c);
        } else {
            rc.items.push_back({e, rc.text.size(), false, false});
        }
    }
    return rc;
}

// Writes `text` as run content before `before` (or at the run's end when `before` is null):
// w:t for the characters, w:tab for a tab, w:br for a line break.
void emit_text(pugi::xml_node run, pugi::xml_node before, std::u32string_view text) {
    auto add = [&](const char* name) {
        return before ? run.insert_child_before(name, before) : run.append_child(name);
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\t' || text[i] == U'\n') {
            add(text[i] == U'\t' ? "w:tab" : "w:br");
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] != U'\t' && text[j] != U'\n') ++j;
        pugi::xml_node t = add("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.append_child(pugi::node_pcdata).set_value(to_utf8(text.substr(i, j - i)).c_str());
        i = j;
    }
}

// Replaces the run's text with the corrected one, keeping its properties and every element that
// is not text (breaks, drawings, field characters, note references) at the matching place.
void rewrite_run(pugi::xml_node run, const RunContent& old,
                 const std::vector<detail::PassEdits>& trace, std::u32string_view fixed) {
    struct Kept {
        pugi::xml_node node;
        Anchor anchor;
    };
    std::vector<Kept> kept;
    std::vector<Anchor> anchors;
    for (const auto& item : old.items) {
        if (item.is_text) continue;
        anchors.push_back({item.pos, item.one_char});
        kept.push_back({item.node, {}});
    }
    detail::map_anchors(anchors, trace);
    for (size_t i = 0; i < kept.size(); ++i) kept[i].anchor = anchors[i];

    for (const auto& item : old.items)
        if (item.is_text) run.remove_child(item.node);
    size_t pos = 0;
    for (const auto& k : kept) {
        if (!k.anchor.alive) {
            run.remove_child(k.node);  // its character was replaced; the new text carries it
            continue;
        }
        size_t at = std::clamp(k.anchor.pos, pos, fixed.size());
        emit_text(run, k.node, fixed.substr(pos, at - pos));
        pos = k.anchor.one_char ? std::min(at + 1, fixed.size()) : at;
    }
    emit_text(run, pugi::xml_node(), fixed.substr(pos));
}

// Whether a blank paragraph holds nothing but whitespace text, so that removing it loses nothing:
// no hyperlink, picture, page or column break, bookmark, field, or section settings.
bool holds_only_text(const pugi::xml_node& p) {
    for (pugi::xml_node c : p.children()) {
        if (c.type() == pugi::node_pcdata) continue;  // indentation between elements
        if (c.type() != pugi::node_element) return false;
        if (is_element(c, "w:proofErr")) continue;
        if (is_element(c, "w:pPr")) {
            if (c.child("w:sectPr") || c.child("w:pageBreakBefore")) return false;
            continue;
        }
        if (!is_element(c, "w:r")) return false;
        for (pugi::xml_node e : c.children()) {
            if (e.type() == pugi::node_pcdata) continue;
            if (e.type() != pugi::node_element) return false;
            if (is_element(e, "w:rPr") || is_element(e, "w:t") ||
                is_element(e, "w:lastRenderedPageBreak") ||
                document_parser::detail::_run_element_char(e))
                continue;
            return false;
        }
    }
    return true;
}

bool is_blank_paragraph(const pugi::xml_node& paragraph) {
    std::u32string text;
    for (pugi::xml_node r : paragraph.children("w:r"))
        text += document_parser::detail::_run_text(r);
    return is_blank(text);
}

// Removes the blank body paragraphs that follow a blank one; returns how many went.
size_t collapse_blank_paragraphs(pugi::xml_document& document) {
    std::vector<pugi::xml_node> paragraphs = document_parser::detail::_body_paragraphs(document);
    size_t removed = 0;
    bool previous_blank = false;
    for (pugi::xml_node p : paragraphs) {
        bool blank = is_blank_paragraph(p);
        // A blank paragraph with other content stays, and the series goes on past it.
        if (blank && previous_blank && holds_only_text(p)) {
            p.parent().remove_child(p);
            ++removed;
        } else {
            previous_blank = blank;
        }
    }
    return removed;
}

TypographyChange make_change(std::string location, std::u32string_view before,
                             std::u32string_view after, const std::set<std::string>& categories) {
    TypographyChange c{std::move(location), to_utf8(before), to_utf8(after), {}};
    c.changes.assign(categories.begin(), categories.end());
    // In the order of their labels by code point (UTF-8 byte order is code-point order).
    std::sort(c.changes.begin(), c.changes.end(),
              [](const std::string& a, const std::string& b) { return label_of(a) < label_of(b); });
    return c;
}

TypographyChange blank_lines_change(size_t removed) {
    return {"prázdné řádky",
            std::to_string(removed) + " nadbytečných prázdných odstavců za sebou",
            "sloučeno na jeden prázdný odstavec",
            {"blank_lines"}};
}

constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;
constexpr unsigned SAVE_OPTIONS = pugi::format_raw | pugi::format_no_declaration;

}  // namespace

ChangeLog fix_docx_file(const fs::path& source_path, const fs::path& output_path,
                        std::u32string* plain_text) {
    return fix_docx_package(docx::Package::open(source_path),
                            platform::path_to_utf8(source_path.filename()), output_path,
                            plain_text);
}

ChangeLog fix_docx_package(const docx::Package& source, const std::string& display_name,
                           const fs::path& output_path, std::u32string* plain_text) {
    // A copy of the package shares its bytes; the corrected part is written into the copy only.
    docx::Package pkg = source;
    const std::string part = docx::main_document_part(pkg);
    const std::string& xml = pkg.read(part);
    // Parsed with its declaration and all whitespace, so that it is written back as it came.
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), PARSE_OPTIONS, pugi::encoding_utf8);
    if (!parsed || !doc.child("w:document").child("w:body"))
        throw SkribonError("Soubor „" + display_name +
                           "“ není platný dokument DOCX: poškozený text dokumentu.");

    ChangeLog log;
    size_t number = 0;
    for (pugi::xml_node p : document_parser::detail::_body_paragraphs(doc)) {
        ++number;
        // Each run through the passes that stay within it; then the quotation marks over the
        // paragraph's text as it stands now, since their direction depends on neighbours that
        // may lie in another run.
        struct RunFix {
            pugi::xml_node run;
            RunContent old;
            std::vector<detail::PassEdits> trace;
            SegmentFix fix;
            size_t offset = 0;
        };
        std::vector<RunFix> runs;
        std::u32string paragraph;
        for (pugi::xml_node r : p.children("w:r")) {
            RunFix rf{r, read_run(r), {}, {}, paragraph.size()};
            rf.fix = detail::fix_segment_before_quotes(rf.old.text, runs.empty(), &rf.trace);
            paragraph += rf.fix.text;
            runs.push_back(std::move(rf));
        }
        ParagraphQuoteFix quotes = fix_paragraph_quotes(paragraph, false);
        auto mark = [&](const std::vector<size_t>& positions, const char* category) {
            size_t k = 0;
            for (size_t pos : positions) {
                while (k + 1 < runs.size() && runs[k + 1].offset <= pos) ++k;
                runs[k].fix.changes.insert(category);
            }
        };
        mark(quotes.quotes, "quotes");
        mark(quotes.nested_quotes, "nested_quotes");
        for (RunFix& rf : runs) {
            if (rf.fix.changes.empty()) continue;
            rf.fix.text = paragraph.substr(rf.offset, rf.fix.text.size());
            log.push_back(make_change("odstavec " + std::to_string(number), rf.old.text,
                                      rf.fix.text, rf.fix.changes));
            rewrite_run(rf.run, rf.old, rf.trace, rf.fix.text);
        }
    }
    size_t removed = collapse_blank_paragraphs(doc);
    if (removed > 0) log.push_back(blank_lines_change(removed));

    if (!log.empty()) {
        std::ostringstream out;
        doc.save(out, "", SAVE_OPTIONS, pugi::encoding_utf8);
        pkg.write(part, out.str());
    }
    pkg.save(output_path);
    if (plain_text) {
        plain_text->clear();
        bool first = true;
        for (pugi::xml_node p : document_parser::detail::_body_paragraphs(doc)) {
            if (!first) *plain_text += U"\n\n";
            *plain_text += document_parser::detail::_paragraph_text(p);
            first = false;
        }
    }
    return log;
}

// ---------------------------------------------------------------------------------------------
// TXT

namespace {

void write_text_file(const fs::path& path, std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\n')
            bytes += "\r\n";
        else
            bytes += to_utf8(text[i]);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) throw SkribonError("Soubor „" + path.string() + "“ nelze zapsat.");
}

}  // namespace

ChangeLog fix_txt_file(const fs::path& source_path, const fs::path& output_path,
                       std::u32string* plain_text) {
    return fix_txt_text(document_parser::parse_txt(source_path), output_path, plain_text);
}

ChangeLog fix_txt_text(std::u32string_view text, const fs::path& output_path,
                       std::u32string* plain_text) {
    ChangeLog log;
    std::u32string joined;
    joined.reserve(text.size());
    size_t number = 0;
    for (std::u32string_view line : split_exact(text, U"\n")) {
        ++number;
        SegmentFix fix = fix_text_segment(line, true, false);
        if (!fix.changes.empty())
            log.push_back(
                make_change("řádek " + std::to_string(number), line, fix.text, fix.changes));
        if (number > 1) joined.push_back(U'\n');
        joined += fix.text;
    }
    auto [collapsed, removed] = detail::_collapse_blank_paragraphs_txt(joined);
    if (removed > 0) log.push_back(blank_lines_change(removed));
    write_text_file(output_path, collapsed);
    if (plain_text) *plain_text = std::move(collapsed);
    return log;
}

// ---------------------------------------------------------------------------------------------

}  // namespace skribon::typography_service
