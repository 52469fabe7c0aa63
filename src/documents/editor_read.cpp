// Reading DOCX and TXT manuscripts as formatted paragraphs.
#include <algorithm>
#include <pugixml.hpp>
#include <set>
#include <unordered_map>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"
#include "documents/docx_rich.hpp"
#include "documents/editor_service.hpp"

namespace skribon::editor_service {

const std::map<std::string, std::string> ALIGNMENT_TO_STR = {
    {"left", "left"}, {"center", "center"}, {"right", "right"}, {"both", "justify"}};
const std::map<std::string, std::string> STR_TO_ALIGNMENT = {
    {"left", "left"}, {"center", "center"}, {"right", "right"}, {"justify", "both"}};

std::u32string paragraph_text(const RichParagraph& p) {
    std::u32string out;
    for (const auto& r : p.runs) out += r.text;
    return out;
}

namespace {

// ---- DOCX --------------------------------------------------------------------------------

// Element name without its namespace prefix.
std::string_view local(const pugi::xml_node& n) {
    std::string_view name = n.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
    for (auto c : n.children())
        if (c.type() == pugi::node_element && local(c) == name) return c;
    return {};
}

std::string_view attr(const pugi::xml_node& n, std::string_view name) {
    for (auto a : n.attributes()) {
        std::string_view an = a.name();
        size_t colon = an.find(':');
        if ((colon == std::string_view::npos ? an : an.substr(colon + 1)) == name) return a.value();
    }
    return {};
}

bool has_attr(const pugi::xml_node& n, std::string_view name) {
    for (auto a : n.attributes()) {
        std::string_view an = a.name();
        size_t colon = an.find(':');
        if ((colon == std::string_view::npos ? an : an.substr(colon + 1)) == name) return true;
    }
    return false;
}

// Three-state on/off property (w:b, w:i) of a run-properties element.
std::optional<bool> on_off(const pugi::xml_node& rpr, std::string_view prop) {
    if (!rpr) return std::nullopt;
    pugi::xml_node el = child(rpr, prop);
    if (!el) return std::nullopt;
    if (!has_attr(el, "val")) return true;
    std::string_view v = attr(el, "val");
    if (v == "true" || v == "1" || v == "on") return true;
    if (v == "false" || v == "0" || v == "off") return false;
    return std::nullopt;
}

enum class Attr { kBold, kItalic };
std::string_view prop_name(Attr a) { return a == Attr::kBold ? "b" : "i"; }

}  // namespace

namespace detail {

struct Style {
    std::string type;  // "paragraph", "character", ...
    std::string based_on;
    std::string next;      // the style of the paragraph that follows, when set
    bool heading = false;  // has an outline level
    std::optional<bool> bold, italic;
    std::optional<std::string> alignment;  // its own w:jc, by name
};

// A paragraph-properties element's alignment by name, when it has a known one.
std::optional<std::string> jc_alignment(const pugi::xml_node& ppr) {
    if (!ppr) return std::nullopt;
    pugi::xml_node jc = child(ppr, "jc");
    if (!jc) return std::nullopt;
    auto it = ALIGNMENT_TO_STR.find(std::string(attr(jc, "val")));
    if (it == ALIGNMENT_TO_STR.end()) return std::nullopt;
    return it->second;
}

class StyleSheet {
  public:
    explicit StyleSheet(const std::optional<std::string>& xml) {
        if (!xml) return;
        pugi::xml_document doc;
        if (!doc.load_buffer(xml->data(), xml->size())) return;  // unreadable styles: none
        for (auto s : doc.document_element().children()) {
            if (local(s) == "docDefaults")
                default_alignment_ = jc_alignment(child(child(s, "pPrDefault"), "pPr"));
            if (local(s) != "style") continue;
            std::string id(attr(s, "styleId"));
            Style st;
            st.type = std::string(attr(s, "type"));
            if (st.type.empty()) st.type = "paragraph";
            if (auto b = child(s, "basedOn")) st.based_on = std::string(attr(b, "val"));
            if (auto nx = child(s, "next")) st.next = std::string(attr(nx, "val"));
            if (auto ppr = child(s, "pPr")) {
                st.heading = bool(child(ppr, "outlineLvl"));
                st.alignment = jc_alignment(ppr);
            }
            pugi::xml_node rpr = child(s, "rPr");
            st.bold = on_off(rpr, "b");
            st.italic = on_off(rpr, "i");
            std::string_view def = attr(s, "default");
            bool is_default = def == "1" || def == "true" || def == "on";
            auto [it, inserted] = styles_.emplace(id, std::move(st));
            if (!inserted) continue;  // the first definition of an id counts
            if (is_default && it->second.type == "paragraph") default_paragraph_ = &it->second;
            if (is_default && it->second.type == "character") default_character_ = &it->second;
        }
    }

    // The style a run or paragraph names, when it exists with that type; else the default.
    const Style* resolve(std::string_view id, std::string_view type) const {
        if (!id.empty()) {
            auto it = styles_.find(std::string(id));
            if (it != styles_.end() && it->second.type == type) return &it->second;
        }
        return type == "character" ? default_character_ : default_paragraph_;
    }

    const Style* find(std::string_view id) const {
        auto it = styles_.find(std::string(id));
        return it == styles_.end() ? nullptr : &it->second;
    }

    // The value of the attribute set by the style or its base chain. A chain that loops back
    // to a style already visited ends there with no value.
    std::optional<bool> _style_font_flag(const Style* style, Attr a) const {
        auto& memo = a == Attr::kBold ? bold_memo_ : italic_memo_;
        if (!style) return std::nullopt;
        if (auto it = memo.find(style); it != memo.end()) return it->second;
        std::set<const Style*> visited;
        std::optional<bool> found;
        for (const Style* s = style; s && visited.insert(s).second;) {
            const auto& v = a == Attr::kBold ? s->bold : s->italic;
            if (v) {
                found = v;
                break;
            }
            if (s->based_on.empty()) break;
            auto it = styles_.find(s->based_on);
            s = it == styles_.end() ? nullptr : &it->second;
        }
        memo[style] = found;
        return found;
    }

    // The alignment a paragraph of `style` has without its own: the style chain's, else the
    // document default's, else left.
    std::string inherited_alignment(const Style* style) const {
        std::set<const Style*> visited;
        for (const Style* s = style; s && visited.insert(s).second;) {
            if (s->alignment) return *s->alignment;
            if (s->based_on.empty()) break;
            auto it = styles_.find(s->based_on);
            s = it == styles_.end() ? nullptr : &it->second;
        }
        return default_alignment_.value_or("left");
    }

  private:
    std::unordered_map<std::string, Style> styles_;
    std::optional<std::string> default_alignment_;
    const Style* default_paragraph_ = nullptr;
    const Style* default_character_ = nullptr;
    mutable std::unordered_map<const Style*, std::optional<bool>> bold_memo_, italic_memo_;
};

}  // namespace detail

namespace {

using detail::jc_alignment;
using detail::Style;
using detail::StyleSheet;

// What a run's child element is when it is content the text does not hold.
std::optional<KeptKind> kept_kind(std::string_view name) {
    if (name == "drawing" || name == "pict" || name == "object" || name == "AlternateContent")
        return KeptKind::kPicture;
    if (name == "footnoteReference") return KeptKind::kFootnote;
    if (name == "endnoteReference") return KeptKind::kEndnote;
    if (name == "commentReference") return KeptKind::kComment;
    return std::nullopt;
}

// Effective bold/italic of a run: its own value, else its character style chain, else the
// paragraph style chain; unset means false.
bool _effective_flag(const StyleSheet& sheet, const pugi::xml_node& run_props,
                     const Style* char_style, const Style* para_style, Attr a) {
    std::optional<bool> v = on_off(run_props, prop_name(a));
    if (!v) v = sheet._style_font_flag(char_style, a);
    if (!v) v = sheet._style_font_flag(para_style, a);
    return v.value_or(false);
}

RichRun read_run(const StyleSheet& sheet, const pugi::xml_node& run, const Style* para_style) {
    RichRun r;
    r.text = document_parser::detail::_run_text(run);
    pugi::xml_node rpr = child(run, "rPr");
    std::string_view rstyle;
    if (rpr)
        if (auto rs = child(rpr, "rStyle")) rstyle = attr(rs, "val");
    const Style* char_style = sheet.resolve(rstyle, "character");
    r.bold = _effective_flag(sheet, rpr, char_style, para_style, Attr::kBold);
    r.italic = _effective_flag(sheet, rpr, char_style, para_style, Attr::kItalic);
    return r;
}

// The kept content of a run, at its place in the text: the run starts at `pos` of its
// paragraph, and its characters are counted as the flat text counts them.
void _kept_in_run(pugi::xml_node run, size_t pos, std::vector<KeptItem>& out) {
    for (pugi::xml_node e : run.children()) {
        if (e.type() != pugi::node_element) continue;
        std::string_view name = e.name();
        if (name == "w:t") {
            for (pugi::xml_node t : e.children())
                if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata)
                    pos += from_utf8_lossy(t.value()).size();
        } else if (document_parser::detail::_run_element_char(e)) {
            ++pos;
        } else if (auto kind = kept_kind(local(e))) {
            out.push_back({pos, *kind});
        }
    }
}

}  // namespace

DocxRichReader::DocxRichReader(const docx::Package& package)
    : sheet_(std::make_unique<StyleSheet>(package.try_read("word/styles.xml"))) {}

DocxRichReader::~DocxRichReader() = default;

RichParagraph DocxRichReader::read(pugi::xml_node p) const {
    RichParagraph para;
    pugi::xml_node ppr = child(p, "pPr");
    std::string_view pstyle;
    if (ppr)
        if (auto ps = child(ppr, "pStyle")) pstyle = attr(ps, "val");
    para.alignment = jc_alignment(ppr);
    const Style* para_style = sheet_->resolve(pstyle, "paragraph");
    if (!para.alignment) para.inherited_alignment = sheet_->inherited_alignment(para_style);
    size_t pos = 0;
    for (pugi::xml_node r : document_parser::detail::_paragraph_runs(p)) {
        _kept_in_run(r, pos, para.kept);
        para.runs.push_back(read_run(*sheet_, r, para_style));
        pos += para.runs.back().text.size();
    }
    if (para.runs.empty()) para.runs.push_back({});
    return para;
}

std::optional<std::string> DocxRichReader::style_after(std::string_view style_id) const {
    const Style* s = style_id.empty() ? nullptr : sheet_->find(style_id);
    if (!s || s->type != "paragraph") return std::nullopt;
    if (!s->next.empty() && s->next != style_id) {
        const Style* next = sheet_->find(s->next);
        if (next && next->type == "paragraph") return s->next;
    }
    // A heading without a usable "next" style is followed by the default paragraph style.
    if (s->heading) return std::string();
    return std::nullopt;
}

std::vector<RichParagraph> parse_docx_rich(const fs::path& path) {
    return parse_docx_rich(docx::Package::open(path), platform::path_to_utf8(path.filename()));
}

std::vector<RichParagraph> parse_docx_rich(const docx::Package& pkg,
                                           const std::string& display_name) {
    // The paragraphs, runs and run texts are those of the flat text reading, so that the texts
    // joined are exactly the plain text the findings point into.
    pugi::xml_document doc;
    document_parser::detail::_load_main_document(pkg, display_name, doc);
    DocxRichReader reader(pkg);
    std::vector<RichParagraph> out;
    size_t tables = 0;
    for (pugi::xml_node n : doc.child("w:document").child("w:body").children()) {
        std::string_view name = n.name();
        if (name == "w:tbl") {
            ++tables;
        } else if (name == "w:p") {
            out.push_back(reader.read(n));
            out.back().tables_before = tables;
            tables = 0;
        }
    }
    if (!out.empty()) out.back().tables_after = tables;
    return out;
}

namespace {

std::vector<RichParagraph> txt_rich(std::u32string_view text) {
    std::vector<RichParagraph> out;
    for (auto piece : split_exact(text, U"\n\n")) {
        RichParagraph p;
        p.runs.push_back({std::u32string(piece), false, false});
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

std::vector<RichParagraph> parse_txt_rich(const fs::path& path) {
    return txt_rich(document_parser::parse_txt(path));
}

std::vector<RichParagraph> parse_txt_rich(std::string_view bytes, const std::string& display_name) {
    document_parser::check_text_bytes(bytes, display_name);
    return txt_rich(document_parser::decode_text(bytes));
}

bool is_editable(std::string_view file_type) {
    return std::find(EDITABLE_TYPES.begin(), EDITABLE_TYPES.end(), file_type) !=
           EDITABLE_TYPES.end();
}

std::vector<RichParagraph> get_rich_paragraphs(const fs::path& stored_path,
                                               std::string_view file_type) {
    if (file_type == "docx") return parse_docx_rich(stored_path);
    if (file_type == "txt") return parse_txt_rich(stored_path);
    throw SkribonError("Editace není podporována pro formát: " + std::string(file_type));
}

}  // namespace skribon::editor_service
