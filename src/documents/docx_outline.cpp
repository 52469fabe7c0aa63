/*
 * Finds the heading paragraphs of a DOCX main document and returns them as ranges of the same
 * plain text the document parser produces. read_headings loads the main part and builds a Styles
 * table from word/styles.xml, which stays empty when that part is absent or unreadable. It then
 * walks the body paragraphs, advancing a code-point offset by each paragraph's length plus two for
 * the separator. A paragraph's level comes from its own outline level, or else from its style
 * chain, which Styles resolves and memoizes. Non-blank paragraphs at levels 0–8 become headings;
 * level 9 is body text.
 */
#include "documents/docx_outline.hpp"

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"

namespace skribon::docx_outline {

namespace {

// Outline level 9 is Word's "body text": below every heading.
constexpr int BODY_TEXT_LEVEL = 9;

struct Style {
    std::string name;  // lower-case
    std::string based_on;
    std::optional<int> outline_level;
};

std::optional<int> outline_level_of(pugi::xml_node ppr) {
    auto lvl = ppr.child("w:outlineLvl");
    if (!lvl) return std::nullopt;
    int v = lvl.attribute("w:val").as_int(BODY_TEXT_LEVEL);
    // Out-of-range values such as 12 or -1, and a w:outlineLvl without w:val, all count as body
    // text rather than being rejected.
    if (v < 0 || v > BODY_TEXT_LEVEL) v = BODY_TEXT_LEVEL;
    return v;
}

// "heading 2" (Word's name for its built-in style, whatever the interface language), "nadpis 2".
std::optional<int> level_from_name(const std::string& name) {
    for (std::string_view prefix : {"heading ", "nadpis "}) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view n = std::string_view(name).substr(prefix.size());
        // Only a single digit 1–9 counts, mapped to a 0-based level: "heading 2" gives 1, while
        // "heading 10" gives nothing.
        if (n.size() == 1 && n[0] >= '1' && n[0] <= '9') return n[0] - '1';
    }
    return std::nullopt;
}

class Styles {
  public:
    explicit Styles(const std::optional<std::string>& xml) {
        if (!xml) return;
        pugi::xml_document doc;
        if (!doc.load_buffer(xml->data(), xml->size())) return;  // unreadable styles: none
        for (auto s : doc.child("w:styles").children("w:style")) {
            // A style without w:type is taken as a paragraph style; character, table and numbering
            // styles are skipped.
            std::string_view type = s.attribute("w:type").as_string("paragraph");
            if (type != "paragraph") continue;
            std::string id = s.attribute("w:styleId").as_string();
            Style st;
            st.name = to_lower_utf8(s.child("w:name").attribute("w:val").as_string());
            st.based_on = s.child("w:basedOn").attribute("w:val").as_string();
            st.outline_level = outline_level_of(s.child("w:pPr"));
            std::string_view def = s.attribute("w:default").as_string();
            bool is_default = def == "1" || def == "true" || def == "on";
            // With duplicate ids the first definition wins, and only that first one can become the
            // default.
            if (styles_.emplace(id, std::move(st)).second && is_default) default_ = id;
        }
    }

    // The outline level (0-based, 9 for body text) a paragraph of this style has: the first
    // style up the chain that sets one or is a named heading. A loop in the chain ends it.
    int level(const std::string& id) {
        // An empty or unknown id falls back to the default paragraph style; with no default, start
        // is empty and the result is body text.
        const std::string& start = id.empty() || !styles_.count(id) ? default_ : id;
        if (auto it = memo_.find(start); it != memo_.end()) return it->second;
        int found = BODY_TEXT_LEVEL;
        std::set<std::string> visited;
        // visited ends a basedOn cycle such as A→B→A; the walk also stops at an empty based_on or
        // at an id missing from styles_.
        for (std::string cur = start; !cur.empty() && visited.insert(cur).second;) {
            auto it = styles_.find(cur);
            if (it == styles_.end()) break;
            if (it->second.outline_level) {
                found = *it->second.outline_level;
                break;
            }
            if (auto n = level_from_name(it->second.name)) {
                found = *n;
                break;
            }
            cur = it->second.based_on;
        }
        // Memoized per starting id, so each chain is walked once per Styles object, which is why
        // level is not const.
        memo_[start] = found;
        return found;
    }

  private:
    std::unordered_map<std::string, Style> styles_;
    std::unordered_map<std::string, int> memo_;
    std::string default_;
};

}  // namespace

std::vector<chapters::Heading> read_headings(const docx::Package& package,
                                             const std::string& display_name) {
    pugi::xml_document doc;
    document_parser::detail::_load_main_document(package, display_name, doc);
    Styles styles(package.try_read("word/styles.xml"));
    std::vector<chapters::Heading> out;
    size_t offset = 0;
    bool first = true;
    for (pugi::xml_node p : document_parser::detail::_body_paragraphs(doc)) {
        // Offsets must match the parser's joined text: paragraphs of 5 and 3 code points start at
        // 0 and 7.
        if (!first) offset += 2;  // the "\n\n" between paragraphs
        first = false;
        std::u32string text = document_parser::detail::_paragraph_text(p);
        auto ppr = p.child("w:pPr");
        // A paragraph's own outline level overrides its style's, body text included.
        int level = BODY_TEXT_LEVEL;
        if (auto own = outline_level_of(ppr))
            level = *own;
        else
            level = styles.level(ppr.child("w:pStyle").attribute("w:val").as_string());
        if (level < BODY_TEXT_LEVEL && !is_blank(text))
            out.push_back({offset, offset + text.size(), level + 1});
        offset += text.size();
    }
    return out;
}

std::vector<chapters::Heading> read_headings(const std::filesystem::path& path) {
    // The file name serves only to name the file in error messages.
    return read_headings(docx::Package::open(path), platform::path_to_utf8(path.filename()));
}

}  // namespace skribon::docx_outline
