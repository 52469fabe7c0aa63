// Reading DOCX and TXT manuscripts as formatted paragraphs.
#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

#include "core/error.hpp"
#include "core/unicode.hpp"
#include "docx/package.hpp"
#include "services/editor_service.hpp"

namespace skribon::editor_service {

// Maps the DOCX w:jc value to the editor's alignment name; "both" becomes "justify".
// STR_TO_ALIGNMENT is the reverse. A w:jc value missing from this map leaves the paragraph's
// alignment unset.
const std::map<std::string, std::string> ALIGNMENT_TO_STR = {
    {"left", "left"}, {"center", "center"}, {"right", "right"}, {"both", "justify"}};
const std::map<std::string, std::string> STR_TO_ALIGNMENT = {
    {"left", "left"}, {"center", "center"}, {"right", "right"}, {"justify", "both"}};

// Joins the run texts with no separator, so run boundaries leave no trace in the result.
std::u32string paragraph_text(const RichParagraph& p) {
    std::u32string out;
    for (const auto& r : p.runs) out += r.text;
    return out;
}

namespace {

// ---- TXT decoding: strict UTF-8, then Windows-1250, then ISO-8859-2; CR LF and CR become LF.

constexpr char32_t kCp1250High[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160,
    0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
    0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
    0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
    0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
    0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};
// Only bytes 0xA0–0xFF are looked up here, at index b − 0xA0. Bytes 0x80–0x9F are decoded as the
// code point of the same value.
constexpr char32_t kIso88592High[96] = {  // 0xA0-0xFF; 0x80-0x9F map to themselves
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E,
    0x0164, 0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E,
    0x015B, 0x02C7, 0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB,
    0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6,
    0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B,
    0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Valid UTF-8 is always taken as UTF-8. Otherwise Windows-1250 is used only if every byte at or
// above 0x80 has a nonzero kCp1250High entry. A single byte with a zero entry switches the whole
// file to ISO-8859-2, which gives every byte a value. The choice is made once per file, never per
// byte.
std::u32string decode_text_bytes(const std::string& bytes) {
    std::u32string text;
    if (is_valid_utf8(bytes)) {
        text = from_utf8(bytes);
    } else {
        // First pass: a zero entry marks a byte that Windows-1250 cannot decode, and the scan
        // stops at the first one.
        bool cp1250 = true;
        for (unsigned char b : bytes)
            if (b >= 0x80 && kCp1250High[b - 0x80] == 0) {
                cp1250 = false;
                break;
            }
        // Each byte becomes exactly one code point, so the byte count is the exact output length.
        text.reserve(bytes.size());
        for (unsigned char b : bytes) {
            if (b < 0x80)
                text += char32_t(b);
            else if (cp1250)
                text += kCp1250High[b - 0x80];
            else
                text += b < 0xA0 ? char32_t(b) : kIso88592High[b - 0xA0];
        }
    }
    // Normalises line ends for every encoding: "a\r\nb\rc" becomes "a\nb\nc". A CR followed by LF
    // emits one LF and skips the LF. parse_txt_rich relies on this so that a CR LF blank line
    // splits paragraphs like "\n\n" does.
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r') {
            out += U'\n';
            if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---- DOCX --------------------------------------------------------------------------------

// Element name without its namespace prefix.
std::string_view local(const pugi::xml_node& n) {
    // "w:p" gives "p". Matching ignores which namespace the prefix stands for.
    std::string_view name = n.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child with that local name, or a null pugixml node, which tests false
// in the callers' if conditions.
pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
    for (auto c : n.children())
        if (c.type() == pugi::node_element && local(c) == name) return c;
    return {};
}

// An absent attribute and an empty value both give an empty view, which is why has_attr exists.
// The view points into the pugixml document's memory, so it must be copied before that document is
// destroyed, as StyleSheet does.
std::string_view attr(const pugi::xml_node& n, std::string_view name) {
    for (auto a : n.attributes()) {
        std::string_view an = a.name();
        size_t colon = an.find(':');
        if ((colon == std::string_view::npos ? an : an.substr(colon + 1)) == name) return a.value();
    }
    return {};
}

// Needed by on_off, where an element with no val attribute at all means "on".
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
// The element names of the two properties, used as the prop argument to on_off.
std::string_view prop_name(Attr a) { return a == Attr::kBold ? "b" : "i"; }

// nullopt in bold or italic means "not set by this style": the lookup continues with based_on.
struct Style {
    std::string type;  // "paragraph", "character", ...
    std::string based_on;
    std::optional<bool> bold, italic;
};

class StyleSheet {
public:
    // A missing or unparsable styles part leaves the sheet empty. resolve then returns null, and
    // every flag is false unless the run sets it. A style with no type counts as "paragraph". For
    // a duplicate id, the first definition is kept and any default marking on a later one is
    // ignored. If several styles of one type are marked default, the last one wins. The stored
    // pointers stay valid because unordered_map elements keep their addresses when the map grows.
    explicit StyleSheet(const std::optional<std::string>& xml) {
        if (!xml) return;
        pugi::xml_document doc;
        if (!doc.load_buffer(xml->data(), xml->size())) return;  // unreadable styles: none
        for (auto s : doc.document_element().children()) {
            if (local(s) != "style") continue;
            std::string id(attr(s, "styleId"));
            Style st;
            st.type = std::string(attr(s, "type"));
            if (st.type.empty()) st.type = "paragraph";
            if (auto b = child(s, "basedOn")) st.based_on = std::string(attr(b, "val"));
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

private:
    // Keyed by styleId. The default pointers and the memo keys point into this map's elements.
    std::unordered_map<std::string, Style> styles_;
    const Style* default_paragraph_ = nullptr;
    const Style* default_character_ = nullptr;
    // One memo per attribute, because a style can set bold without setting italic.
    mutable std::unordered_map<const Style*, std::optional<bool>> bold_memo_, italic_memo_;
};

// Effective bold/italic of a run: its own value, else its character style chain, else the
// paragraph style chain; unset means false.
bool _effective_flag(const StyleSheet& sheet, const pugi::xml_node& run_props,
                     const Style* char_style, const Style* para_style, Attr a) {
    std::optional<bool> v = on_off(run_props, prop_name(a));
    if (!v) v = sheet._style_font_flag(char_style, a);
    if (!v) v = sheet._style_font_flag(para_style, a);
    return v.value_or(false);
}

// w:t text is appended as is; tab and ptab become a tab, cr and line-type br become LF, and
// noBreakHyphen becomes "-". A br of any other type, such as a page break, adds nothing. Other
// children are ignored.
void append_run_text(const pugi::xml_node& run, std::u32string& out) {
    for (auto c : run.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view n = local(c);
        if (n == "t") {
            out += from_utf8_lossy(c.child_value());
        } else if (n == "tab" || n == "ptab") {
            out += U'\t';
        } else if (n == "br") {
            std::string_view type = attr(c, "type");
            if (type.empty() || type == "textWrapping") out += U'\n';
        } else if (n == "cr") {
            out += U'\n';
        } else if (n == "noBreakHyphen") {
            out += U'-';
        }
    }
}

// A run without rPr, or without rStyle, still gets the default character style through resolve
// with an empty id.
RichRun read_run(const StyleSheet& sheet, const pugi::xml_node& run, const Style* para_style) {
    RichRun r;
    append_run_text(run, r.text);
    pugi::xml_node rpr = child(run, "rPr");
    std::string_view rstyle;
    if (rpr)
        if (auto rs = child(rpr, "rStyle")) rstyle = attr(rs, "val");
    const Style* char_style = sheet.resolve(rstyle, "character");
    r.bold = _effective_flag(sheet, rpr, char_style, para_style, Attr::kBold);
    r.italic = _effective_flag(sheet, rpr, char_style, para_style, Attr::kItalic);
    return r;
}

}  // namespace

// Reads only w:p elements that are direct children of w:body, plus runs directly inside
// w:hyperlink. Paragraphs nested in other body children, such as tables, are not visited, and
// neither are runs in other containers.
std::vector<RichParagraph> parse_docx_rich(const fs::path& path) {
    docx::Package pkg = docx::Package::open(path);
    const std::string& xml = pkg.read("word/document.xml");
    pugi::xml_document doc;
    // Whitespace-only text (a lone space in w:t) is content and must be kept.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
        throw SkribonError("Soubor „" + path.filename().string() +
                           "“ není platný dokument DOCX: poškozený text dokumentu.");
    // styles.xml may be absent; StyleSheet then treats it as having no styles.
    StyleSheet sheet(pkg.try_read("word/styles.xml"));

    std::vector<RichParagraph> out;
    // Without a body element the null node has no children, and the result is an empty vector.
    pugi::xml_node body = child(doc.document_element(), "body");
    for (auto p : body.children()) {
        if (p.type() != pugi::node_element || local(p) != "p") continue;
        RichParagraph para;
        pugi::xml_node ppr = child(p, "pPr");
        std::string_view pstyle;
        if (ppr) {
            if (auto ps = child(ppr, "pStyle")) pstyle = attr(ps, "val");
            if (auto jc = child(ppr, "jc")) {
                auto it = ALIGNMENT_TO_STR.find(std::string(attr(jc, "val")));
                if (it != ALIGNMENT_TO_STR.end()) para.alignment = it->second;
            }
        }
        // Resolved once per paragraph and shared by all its runs.
        const Style* para_style = sheet.resolve(pstyle, "paragraph");
        for (auto c : p.children()) {
            if (c.type() != pugi::node_element) continue;
            std::string_view n = local(c);
            if (n == "r") {
                para.runs.push_back(read_run(sheet, c, para_style));
            } else if (n == "hyperlink") {
                for (auto r : c.children())
                    if (r.type() == pugi::node_element && local(r) == "r")
                        para.runs.push_back(read_run(sheet, r, para_style));
            }
        }
        // A paragraph without runs gets one empty run, so every returned paragraph has at least
        // one run.
        if (para.runs.empty()) para.runs.push_back({});
        out.push_back(std::move(para));
    }
    return out;
}

// The whole file is read as bytes, so the encoding guess sees every byte. Paragraphs are split
// only on the two-LF sequence; a single LF stays inside a paragraph's text. TXT runs are never
// bold or italic.
std::vector<RichParagraph> parse_txt_rich(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SkribonError("Soubor „" + path.filename().string() + "“ nelze otevřít.");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string text = decode_text_bytes(bytes);
    std::vector<RichParagraph> out;
    for (auto piece : split_exact(text, U"\n\n")) {
        RichParagraph p;
        p.runs.push_back({std::u32string(piece), false, false});
        out.push_back(std::move(p));
    }
    return out;
}

// The static local is built on first call, so it never depends on initialisation order across
// files. Keep it in step with is_editable and get_rich_paragraphs.
const std::vector<std::string>& EDITABLE_TYPES() {
    static const std::vector<std::string> types = {"docx", "txt"};
    return types;
}

bool is_editable(std::string_view file_type) { return file_type == "docx" || file_type == "txt"; }

// Any type other than "docx" or "txt" throws, including "doc".
std::vector<RichParagraph> get_rich_paragraphs(const fs::path& stored_path,
                                               std::string_view file_type) {
    if (file_type == "docx") return parse_docx_rich(stored_path);
    if (file_type == "txt") return parse_txt_rich(stored_path);
    throw SkribonError("Editace není podporována pro formát: " + std::string(file_type));
}

}  // namespace skribon::editor_service
