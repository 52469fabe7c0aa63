// The edit save of a DOCX: the panel's paragraphs written into the stored document itself, so
// that only what the edit changed changes. Paragraphs are aligned by their texts; a paragraph the
// edit left alone keeps its XML, a changed one keeps its properties and the content the panel does
// not show (notes, comments, pictures, fields, bookmarks, tracked changes) at its place in the
// text.

#include <algorithm>
#include <cstring>
#include <deque>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/paragraph_alignment.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"
#include "documents/docx_rich.hpp"
#include "documents/editor_service.hpp"
#include "documents/typography_files.hpp"

namespace skribon::editor_service {

namespace {

using typography_service::detail::Anchor;
using typography_service::detail::Edit;
using typography_service::detail::PassEdits;

constexpr unsigned PARSE_OPTIONS =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;
constexpr unsigned SAVE_OPTIONS = pugi::format_raw | pugi::format_no_declaration;

bool is(const pugi::xml_node& n, const char* name) {
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

// ---- Comparing paragraphs --------------------------------------------------------------------

// Runs merged where their flags agree, empty runs dropped; alignment as it is.
RichParagraph merged(RichParagraph p) {
    std::vector<RichRun> runs;
    runs.reserve(p.runs.size());
    for (auto& r : p.runs) {
        if (r.text.empty()) continue;
        if (!runs.empty() && runs.back().bold == r.bold && runs.back().italic == r.italic)
            runs.back().text += r.text;
        else
            runs.push_back(std::move(r));
    }
    p.runs = std::move(runs);
    return p;
}

// What the panel's paragraph is saved as: a blank paragraph holds no text (the flat text of the
// edit counts it as empty, and the file must read back the same).
RichParagraph panel_form(const RichParagraph& p) {
    RichParagraph out = merged(p);
    if (std::all_of(out.runs.begin(), out.runs.end(),
                    [](const RichRun& r) { return is_blank(r.text); }))
        out.runs.clear();
    return out;
}

// Already as panel_form would make it: no empty runs, no neighbours formatted alike, not blank.
bool in_panel_form(const RichParagraph& p) {
    bool blank = true;
    for (size_t i = 0; i < p.runs.size(); ++i) {
        const RichRun& r = p.runs[i];
        if (r.text.empty()) return false;
        if (i > 0 && p.runs[i - 1].bold == r.bold && p.runs[i - 1].italic == r.italic) return false;
        if (blank && !is_blank(r.text)) blank = false;
    }
    return p.runs.empty() || !blank;
}

// A paragraph's text: its one run's, or its runs' joined in `joined` (which keeps it).
std::u32string_view text_of(const RichParagraph& p, std::deque<std::u32string>& joined) {
    if (p.runs.empty()) return {};
    if (p.runs.size() == 1) return p.runs.front().text;
    return joined.emplace_back(paragraph_text(p));
}

// ---- A paragraph's content ---------------------------------------------------------------------

// One character of a paragraph's text and where it comes from.
struct Piece {
    pugi::xml_node run;        // the run holding it
    pugi::xml_node container;  // the hyperlink around the run, if any
    pugi::xml_node special;    // the element standing for it (tab, break...); null for w:t text
};

// Content the panel does not show, at a position of the paragraph's text.
struct Item {
    pugi::xml_node node;
    size_t pos;
    pugi::xml_node run;  // the run it stands in (run content); null for a paragraph's child
};

struct Content {
    std::u32string text;
    std::vector<Piece> pieces;  // one per character of text
    std::vector<Item> items;
    std::vector<pugi::xml_node> text_runs;  // runs holding text, in order
};

void read_run_into(Content& c, pugi::xml_node run, pugi::xml_node container) {
    bool has_text = false;
    for (pugi::xml_node e : run.children()) {
        if (e.type() != pugi::node_element || is(e, "w:rPr")) continue;
        if (is(e, "w:t")) {
            for (pugi::xml_node t : e.children())
                if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) {
                    std::u32string s = from_utf8_lossy(t.value());
                    c.text += s;
                    c.pieces.insert(c.pieces.end(), s.size(), Piece{run, container, {}});
                    has_text = has_text || !s.empty();
                }
        } else if (auto ch = document_parser::detail::_run_element_char(e)) {
            c.text.push_back(*ch);
            c.pieces.push_back({run, container, e});
            has_text = true;
        } else {
            c.items.push_back({e, c.text.size(), run});
        }
    }
    if (has_text) c.text_runs.push_back(run);
}

Content read_content(pugi::xml_node p) {
    Content c;
    for (pugi::xml_node n : p.children()) {
        if (n.type() != pugi::node_element || is(n, "w:pPr")) continue;
        if (is(n, "w:r")) {
            read_run_into(c, n, {});
        } else if (is(n, "w:hyperlink")) {
            for (pugi::xml_node r : n.children()) {
                if (is(r, "w:r"))
                    read_run_into(c, r, n);
                else if (r.type() == pugi::node_element)
                    c.items.push_back({r, c.text.size(), {}});
            }
        } else {
            c.items.push_back({n, c.text.size(), {}});
        }
    }
    return c;
}

// ---- Writing a paragraph -----------------------------------------------------------------------

void copy_attributes(pugi::xml_node to, pugi::xml_node from) {
    for (pugi::xml_attribute a : from.attributes()) to.append_attribute(a.name()) = a.value();
}

// Sets an on/off run property (w:b, w:i) as the run's own value, in the place the schema wants.
void set_own_flag(pugi::xml_node run, const char* name, bool on) {
    pugi::xml_node rpr = run.child("w:rPr");
    if (!rpr) rpr = run.prepend_child("w:rPr");
    pugi::xml_node el = rpr.child(name);
    if (!el) {
        bool italic = std::strcmp(name, "w:i") == 0;
        pugi::xml_node before;
        for (pugi::xml_node c : rpr.children()) {
            std::string_view n = c.name();
            bool earlier =
                n == "w:rStyle" || n == "w:rFonts" || (italic && (n == "w:b" || n == "w:bCs"));
            if (!earlier) {
                before = c;
                break;
            }
        }
        el = before ? rpr.insert_child_before(name, before) : rpr.append_child(name);
    }
    el.remove_attribute("w:val");
    if (!on) el.append_attribute("w:val") = "0";
}

// Sets or removes the paragraph's own alignment, in the place the schema wants.
void set_alignment(pugi::xml_node p, const std::optional<std::string>& alignment) {
    pugi::xml_node ppr = p.child("w:pPr");
    if (!alignment) {
        if (ppr)
            while (pugi::xml_node jc = ppr.child("w:jc")) ppr.remove_child(jc);
        return;
    }
    auto it = STR_TO_ALIGNMENT.find(*alignment);
    if (it == STR_TO_ALIGNMENT.end()) return;
    if (!ppr) ppr = p.prepend_child("w:pPr");
    pugi::xml_node jc = ppr.child("w:jc");
    if (!jc) {
        static const std::vector<std::string_view> later = {
            "w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId",
            "w:cnfStyle",      "w:rPr",           "w:sectPr",           "w:pPrChange"};
        pugi::xml_node before;
        for (pugi::xml_node c : ppr.children())
            if (std::find(later.begin(), later.end(), std::string_view(c.name())) != later.end()) {
                before = c;
                break;
            }
        jc = before ? ppr.insert_child_before("w:jc", before) : ppr.append_child("w:jc");
    }
    jc.remove_attribute("w:val");
    jc.append_attribute("w:val") = it->second.c_str();
}

// Writes characters into a run: w:t for text, w:tab and w:br for tabs and breaks.
void append_chars(pugi::xml_node run, std::u32string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\t' || text[i] == U'\n') {
            run.append_child(text[i] == U'\t' ? "w:tab" : "w:br");
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] != U'\t' && text[j] != U'\n') ++j;
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.append_child(pugi::node_pcdata).set_value(to_utf8(text.substr(i, j - i)).c_str());
        i = j;
    }
}

// Builds paragraph content run by run. Characters with the same source run, hyperlink and flags
// share a new run; content the panel does not show is put back between them.
class ParagraphWriter {
  public:
    explicit ParagraphWriter(pugi::xml_node p) : p_(p) {}

    void add_char(char32_t c, pugi::xml_node source_run, pugi::xml_node container,
                  pugi::xml_node special, bool bold, bool italic) {
        if (!run_ || source_run != source_ || container != container_ || bold != bold_ ||
            italic != italic_) {
            flush();
            if (container != container_) {
                container_ = container;
                parent_ = p_;
                if (container) {
                    parent_ = p_.append_child(container.name());
                    copy_attributes(parent_, container);
                }
            }
            source_ = source_run;
            bold_ = bold;
            italic_ = italic;
            run_ = parent_.append_child("w:r");
            if (source_run) {
                copy_attributes(run_, source_run);
                if (pugi::xml_node rpr = source_run.child("w:rPr")) run_.append_copy(rpr);
            }
            runs_.push_back({run_, bold, italic});
        }
        if (special) {
            flush_text();
            run_.append_copy(special);
        } else {
            pending_.push_back(c);
        }
    }

    // Content the panel does not show: a run's content in a run of its own with the source run's
    // properties, a paragraph's child as it was.
    void add_item(const Item& item) {
        end_run();
        container_ = {};
        parent_ = p_;
        if (item.run) {
            pugi::xml_node r = p_.append_child("w:r");
            copy_attributes(r, item.run);
            if (pugi::xml_node rpr = item.run.child("w:rPr")) r.append_copy(rpr);
            r.append_copy(item.node);
        } else {
            p_.append_copy(item.node);
        }
    }

    void end_run() {
        flush();
        run_ = {};
    }

    struct Made {
        pugi::xml_node run;
        bool bold, italic;
    };
    const std::vector<Made>& runs() const { return runs_; }

  private:
    void flush_text() {
        if (!pending_.empty()) append_chars(run_, pending_);
        pending_.clear();
    }
    void flush() {
        if (run_) flush_text();
    }

    pugi::xml_node p_;
    pugi::xml_node parent_ = p_;
    pugi::xml_node container_;
    pugi::xml_node run_;
    pugi::xml_node source_;
    bool bold_ = false, italic_ = false;
    std::u32string pending_;
    std::vector<Made> runs_;
};

// Gives every run written its bold and italic exactly as the panel has them: where the run's
// properties and styles give another value, the run gets its own.
void settle_flags(pugi::xml_node p, const std::vector<ParagraphWriter::Made>& made,
                  const DocxRichReader& reader) {
    RichParagraph read = reader.read(p);
    std::vector<pugi::xml_node> runs = document_parser::detail::_paragraph_runs(p);
    std::unordered_map<pugi::xml_node_struct*, size_t> index;
    for (size_t i = 0; i < runs.size(); ++i) index[runs[i].internal_object()] = i;
    for (const auto& m : made) {
        auto it = index.find(m.run.internal_object());
        if (it == index.end() || it->second >= read.runs.size()) continue;
        const RichRun& r = read.runs[it->second];
        if (r.bold != m.bold) set_own_flag(m.run, "w:b", m.bold);
        if (r.italic != m.italic) set_own_flag(m.run, "w:i", m.italic);
    }
}

// Flags of the panel's characters, one per character.
std::vector<std::pair<bool, bool>> char_flags(const RichParagraph& p) {
    std::vector<std::pair<bool, bool>> out;
    for (const auto& r : p.runs) out.insert(out.end(), r.text.size(), {r.bold, r.italic});
    return out;
}

// Writes the panel's paragraph `edited` in place of `old` (new node before it), keeping old's
// paragraph properties, run properties by character and its other content by position. The old
// paragraph is left for the caller to drop.
pugi::xml_node rewrite_paragraph(pugi::xml_node old, const Content& content,
                                 const RichParagraph& edited, const DocxRichReader& reader) {
    pugi::xml_node p = old.parent().insert_child_before("w:p", old);
    copy_attributes(p, old);
    if (pugi::xml_node ppr = old.child("w:pPr")) p.append_copy(ppr);

    std::u32string text = paragraph_text(edited);
    auto flags = char_flags(edited);
    auto hunks = alignment::diff_chars(content.text, text);

    // Where each new character takes its properties from: the old character it is, the one it
    // replaced, or the one before it.
    std::vector<long> source(text.size(), -1);
    std::vector<bool> same(text.size(), false);
    PassEdits edits;
    {
        size_t i = 0, j = 0;
        auto equal_until = [&](size_t a_end) {
            for (; i < a_end; ++i, ++j) {
                source[j] = static_cast<long>(i);
                same[j] = true;
            }
        };
        for (const auto& h : hunks) {
            equal_until(h.a_start);
            for (size_t k = 0; k < h.b_count; ++k) {
                long s;
                if (h.a_count > 0)
                    s = static_cast<long>(h.a_start + std::min(k, h.a_count - 1));
                else if (h.a_start > 0)
                    s = static_cast<long>(h.a_start - 1);
                else if (h.a_start < content.text.size())
                    s = static_cast<long>(h.a_start);
                else
                    s = -1;
                source[h.b_start + k] = s;
            }
            edits.push_back({h.a_start, h.a_start + h.a_count, h.b_count});
            i = h.a_start + h.a_count;
            j = h.b_start + h.b_count;
        }
        equal_until(content.text.size());
    }
    std::vector<Anchor> anchors;
    for (const auto& item : content.items) anchors.push_back({item.pos, false});
    typography_service::detail::map_anchors(anchors, {edits});

    ParagraphWriter w(p);
    size_t next_item = 0;
    auto items_until = [&](size_t pos) {
        while (next_item < content.items.size() &&
               std::min(anchors[next_item].pos, text.size()) <= pos) {
            w.add_item(content.items[next_item]);
            ++next_item;
        }
    };
    pugi::xml_node fallback_run =
        content.text_runs.empty() ? pugi::xml_node() : content.text_runs.back();
    for (size_t j = 0; j < text.size(); ++j) {
        items_until(j);
        pugi::xml_node run = fallback_run, container, special;
        if (source[j] >= 0) {
            const Piece& piece = content.pieces[static_cast<size_t>(source[j])];
            run = piece.run;
            container = piece.container;
            if (same[j]) special = piece.special;
        }
        w.add_char(text[j], run, container, special, flags[j].first, flags[j].second);
    }
    items_until(text.size());
    w.end_run();
    set_alignment(p, edited.alignment);
    settle_flags(p, w.runs(), reader);
    return p;
}

// A paragraph the edit added, after `after` (or before `before` when nothing precedes it): the
// properties of the paragraph it was split from, with the style that follows a heading.
pugi::xml_node new_paragraph(pugi::xml_node body, pugi::xml_node after, pugi::xml_node before,
                             pugi::xml_node split_from, const RichParagraph& edited,
                             const DocxRichReader& reader) {
    pugi::xml_node p;
    if (after)
        p = body.insert_child_after("w:p", after);
    else if (before)
        p = body.insert_child_before("w:p", before);
    else if (pugi::xml_node sect = body.child("w:sectPr"))
        p = body.insert_child_before("w:p", sect);
    else
        p = body.append_child("w:p");

    pugi::xml_node run_props;
    if (split_from) {
        pugi::xml_node ppr = split_from.child("w:pPr");
        auto after_style = reader.style_after(ppr.child("w:pStyle").attribute("w:val").value());
        if (after_style) {
            // After a heading: the style that follows it, without the heading's own settings.
            if (!after_style->empty())
                p.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val") =
                    after_style->c_str();
        } else {
            if (ppr) {
                pugi::xml_node copy = p.append_copy(ppr);
                // Section settings end a section where they stand; tracked changes of the old
                // paragraph's properties are not this one's.
                while (pugi::xml_node s = copy.child("w:sectPr")) copy.remove_child(s);
                while (pugi::xml_node s = copy.child("w:pPrChange")) copy.remove_child(s);
            }
            Content c = read_content(split_from);
            if (!c.text_runs.empty()) run_props = c.text_runs.back();
        }
    }
    ParagraphWriter w(p);
    auto flags = char_flags(edited);
    std::u32string text = paragraph_text(edited);
    // The new runs take the properties of the split paragraph's last run with text.
    for (size_t j = 0; j < text.size(); ++j)
        w.add_char(text[j], run_props, {}, {}, flags[j].first, flags[j].second);
    w.end_run();
    set_alignment(p, edited.alignment);
    settle_flags(p, w.runs(), reader);
    return p;
}

// Moves a removed paragraph's content the panel does not show to the end of `to`, or to its
// start when `at_start`, so that nothing of it is lost; section settings move into `to`'s
// properties when it has none.
void adopt_items(pugi::xml_node to, pugi::xml_node removed, bool at_start) {
    Content c = read_content(removed);
    if (at_start) {
        pugi::xml_node first = to.first_child();
        while (first && is(first, "w:pPr")) first = first.next_sibling();
        for (const auto& item : c.items) {
            pugi::xml_node placed;
            if (item.run) {
                placed = first ? to.insert_child_before("w:r", first) : to.append_child("w:r");
                if (pugi::xml_node rpr = item.run.child("w:rPr")) placed.append_copy(rpr);
                placed.append_copy(item.node);
            } else {
                placed =
                    first ? to.insert_copy_before(item.node, first) : to.append_copy(item.node);
            }
        }
    } else {
        for (const auto& item : c.items) {
            if (item.run) {
                pugi::xml_node r = to.append_child("w:r");
                if (pugi::xml_node rpr = item.run.child("w:rPr")) r.append_copy(rpr);
                r.append_copy(item.node);
            } else {
                to.append_copy(item.node);
            }
        }
    }
    pugi::xml_node sect = removed.child("w:pPr").child("w:sectPr");
    if (sect) {
        pugi::xml_node ppr = to.child("w:pPr");
        if (!ppr) ppr = to.prepend_child("w:pPr");
        if (!ppr.child("w:sectPr")) {
            // Section settings stand after every other paragraph property.
            pugi::xml_node change = ppr.child("w:pPrChange");
            if (change)
                ppr.insert_copy_before(sect, change);
            else
                ppr.append_copy(sect);
        }
    }
}

using Ranges = std::unordered_map<pugi::xml_node_struct*, std::pair<size_t, size_t>>;

// Where each child of the body stands in the original bytes ([start, end), an element from its
// "<"); none when the positions cannot be trusted.
std::optional<Ranges> original_ranges(const std::string& original,
                                      const std::vector<pugi::xml_node>& children) {
    if (children.empty()) return std::nullopt;
    std::vector<size_t> starts;
    for (pugi::xml_node n : children) {
        ptrdiff_t at = n.offset_debug();
        if (at < 0) return std::nullopt;
        size_t start = static_cast<size_t>(at);
        if (n.type() == pugi::node_element) {
            if (start == 0 || start > original.size() || original[start - 1] != '<')
                return std::nullopt;
            --start;
        }
        if (!starts.empty() && start <= starts.back()) return std::nullopt;
        starts.push_back(start);
    }
    size_t body_end = original.rfind("</w:body>");
    if (body_end == std::string::npos || body_end < starts.back()) return std::nullopt;
    Ranges ranges;
    for (size_t k = 0; k < children.size(); ++k)
        ranges[children[k].internal_object()] = {starts[k],
                                                 k + 1 < starts.size() ? starts[k + 1] : body_end};
    return ranges;
}

// The main part written back: the original bytes of every body child left as it was, the new
// and changed ones serialised, so that untouched paragraphs, tables and section settings keep
// their XML byte for byte. Without trusted positions the whole tree is serialised.
std::string spliced(const std::string& original, const pugi::xml_document& doc,
                    const std::optional<Ranges>& ranges,
                    const std::vector<pugi::xml_node>& standing,
                    const std::set<pugi::xml_node_struct*>& modified) {
    if (!ranges) {
        std::ostringstream out;
        doc.save(out, "", SAVE_OPTIONS, pugi::encoding_utf8);
        return out.str();
    }
    size_t first = original.size(), body_end = 0;
    for (const auto& [node, r] : *ranges) {
        first = std::min(first, r.first);
        body_end = std::max(body_end, r.second);
    }
    std::string out(original, 0, first);
    for (pugi::xml_node n : standing) {
        auto it = ranges->find(n.internal_object());
        if (it != ranges->end() && !modified.count(n.internal_object())) {
            out.append(original, it->second.first, it->second.second - it->second.first);
        } else {
            std::ostringstream piece;
            n.print(piece, "", SAVE_OPTIONS, pugi::encoding_utf8);
            out += piece.str();
        }
    }
    out.append(original, body_end, std::string::npos);
    return out;
}

}  // namespace

std::u32string write_docx_edit(const fs::path& stored_path,
                               const std::vector<RichParagraph>& paragraphs,
                               const fs::path& target_path) {
    const std::string name = platform::path_to_utf8(stored_path.filename());
    // Parts are unpacked only when read; what the save does not rewrite (pictures, fonts, the
    // other XML parts) goes into the new file still compressed, as it is.
    docx::Package pkg = docx::Package::open(stored_path);
    const std::string part = docx::main_document_part(pkg);
    pugi::xml_document doc;
    const std::string& original = pkg.read(part);  // good until the part is written below
    pugi::xml_parse_result parsed =
        doc.load_buffer(original.data(), original.size(), PARSE_OPTIONS, pugi::encoding_utf8);
    if (!parsed || !doc.child("w:document").child("w:body"))
        throw SkribonError("Soubor „" + name +
                           "“ není platný dokument DOCX: poškozený text dokumentu.");
    pugi::xml_node body = doc.child("w:document").child("w:body");
    std::optional<Ranges> ranges =
        original_ranges(original, std::vector<pugi::xml_node>(body.begin(), body.end()));
    DocxRichReader reader(pkg);

    std::vector<pugi::xml_node> old_nodes = document_parser::detail::_body_paragraphs(doc);
    std::vector<RichParagraph> old_rich;
    old_rich.reserve(old_nodes.size());
    for (pugi::xml_node p : old_nodes) old_rich.push_back(merged(reader.read(p)));
    // The panel's paragraphs are used as they are unless their form must change (most need not).
    std::deque<RichParagraph> reformed;
    std::vector<const RichParagraph*> new_rich;
    new_rich.reserve(paragraphs.size());
    for (const auto& p : paragraphs)
        new_rich.push_back(in_panel_form(p) ? &p : &reformed.emplace_back(panel_form(p)));
    // Views of the texts, taken once both lists stand (a short text lives inside its string).
    std::deque<std::u32string> joined;
    std::vector<std::u32string_view> old_text, new_text;
    old_text.reserve(old_rich.size());
    new_text.reserve(new_rich.size());
    for (const auto& p : old_rich) old_text.push_back(text_of(p, joined));
    for (const RichParagraph* p : new_rich) new_text.push_back(text_of(*p, joined));

    // The paragraph alignment: equal texts pair up, and inside each block of differences the
    // removed and inserted paragraphs pair by similarity. -1: no partner.
    std::vector<long> partner_of_new;
    std::vector<std::pair<size_t, size_t>> block_of_new;
    {
        auto aligned = alignment::align_paragraphs(old_text, new_text);
        partner_of_new = std::move(aligned.old_of_new);
        block_of_new = std::move(aligned.block_of_new);
    }

    // Walk old and new in order: each old paragraph is kept, rewritten or removed; each new one
    // without a partner is added. Removed paragraphs hand what the panel does not show to the
    // paragraph placed before them, or (at the start) to the first one placed.
    bool changed = false;
    std::vector<bool> old_used(old_nodes.size(), false);
    for (long k : partner_of_new)
        if (k >= 0) old_used[static_cast<size_t>(k)] = true;
    std::vector<pugi::xml_node> placed_of_new(new_rich.size());
    pugi::xml_node last;                  // the last paragraph placed
    std::vector<pugi::xml_node> orphans;  // removed before anything was placed
    // Original nodes stay allocated until the end (so no new node can take the address of one):
    // those dropped are only marked, those changed in place too.
    std::set<pugi::xml_node_struct*> doomed, modified;
    size_t next_old = 0;
    auto remove_old_until = [&](size_t end) {
        for (; next_old < end; ++next_old) {
            if (old_used[next_old]) continue;
            changed = true;
            pugi::xml_node gone = old_nodes[next_old];
            if (!last) {
                orphans.push_back(gone);
                continue;
            }
            adopt_items(last, gone, false);
            modified.insert(last.internal_object());
            doomed.insert(gone.internal_object());
        }
    };
    // The paragraph an added one was split from: a partnered neighbour in its own block of
    // differences, else the paragraph before it, else the one after it.
    auto split_source = [&](size_t j, pugi::xml_node following) -> pugi::xml_node {
        auto [b0, b1] = block_of_new[j];
        for (size_t b = j; b-- > b0;)
            if (partner_of_new[b] >= 0) return placed_of_new[b];
        for (size_t f = j + 1; f < b1; ++f)
            if (partner_of_new[f] >= 0) return old_nodes[static_cast<size_t>(partner_of_new[f])];
        return last ? last : following;
    };
    for (size_t j = 0; j < new_rich.size(); ++j) {
        long k = partner_of_new[j];
        pugi::xml_node placed;
        if (k >= 0) {
            size_t ko = static_cast<size_t>(k);
            remove_old_until(ko);
            next_old = ko + 1;
            pugi::xml_node old = old_nodes[ko];
            if (old_rich[ko] == *new_rich[j]) {
                placed = old;
            } else {
                placed = rewrite_paragraph(old, read_content(old), *new_rich[j], reader);
                doomed.insert(old.internal_object());
                changed = true;
            }
        } else {
            pugi::xml_node before;
            if (!orphans.empty())
                before = orphans.front();
            else if (next_old < old_nodes.size())
                before = old_nodes[next_old];
            placed = new_paragraph(body, last, last ? pugi::xml_node() : before,
                                   split_source(j, before), *new_rich[j], reader);
            changed = true;
        }
        if (!last) {
            for (pugi::xml_node gone : orphans) {
                adopt_items(placed, gone, true);
                modified.insert(placed.internal_object());
                doomed.insert(gone.internal_object());
            }
            orphans.clear();
        }
        placed_of_new[j] = placed;
        last = placed;
    }
    remove_old_until(old_nodes.size());

    std::vector<pugi::xml_node> standing;
    for (pugi::xml_node n : body.children())
        if (!doomed.count(n.internal_object())) standing.push_back(n);

    // The file must read back as exactly the panel's text; anything else is refused unwritten.
    // The paragraphs standing are the ones placed, in order; a kept one reads as it did.
    auto refuse = [&] {
        throw SkribonError("Úpravu rukopisu „" + name +
                           "“ nelze bezpečně zapsat do dokumentu DOCX; soubor zůstal beze změny.");
    };
    size_t j = 0;
    for (pugi::xml_node p : standing) {
        if (!is(p, "w:p")) continue;
        if (j >= placed_of_new.size() || p != placed_of_new[j]) refuse();
        bool kept = partner_of_new[j] >= 0 &&
                    p == old_nodes[static_cast<size_t>(partner_of_new[j])] &&
                    !modified.count(p.internal_object());
        if (!kept && !same_text(document_parser::detail::_paragraph_text(p), new_text[j])) refuse();
        ++j;
    }
    if (j != new_rich.size()) refuse();
    size_t total = 0;
    for (const auto& t : new_text) total += t.size() + 2;
    std::u32string text;
    text.reserve(total);
    for (size_t k = 0; k < new_text.size(); ++k) {
        if (k > 0) text += U"\n\n";
        text += new_text[k];
    }

    if (changed) {
        std::string updated = spliced(original, doc, ranges, standing, modified);
        pkg.write(part, std::move(updated));
        pkg.save(target_path);
    } else {
        std::error_code ec;
        files::copy_over(stored_path, target_path, ec);
        if (ec)
            throw SkribonError("Soubor „" + platform::path_to_utf8(target_path.filename()) +
                               "“ nelze zapsat.");
    }
    return text;
}

}  // namespace skribon::editor_service
