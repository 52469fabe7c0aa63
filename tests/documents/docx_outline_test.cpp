/*
 * Tests the heading reader for DOCX files. headings_in builds a package in a temporary directory
 * from hand-written body XML and an optional style part. It then turns each reported heading's
 * start and end offsets, taken in the text parse_docx returns, into the text they cover, paired
 * with its level. One test covers levels that come from a paragraph's own outline level, from its
 * style, along a chain of based-on styles and through a loop. The corpus test checks the novel's
 * chapter headings and the chapter split built on them.
 */
#include "documents/docx_outline.hpp"

#include <gtest/gtest.h>

#include "analysis/chapters.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::test_support;

namespace {

// The run keeps leading and trailing spaces, and a paragraph-properties element is written only
// when `ppr` is given.
std::string para(const std::string& text, const std::string& ppr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") +
           "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

std::string styled(const std::string& text, const std::string& style) {
    return para(text, "<w:pStyle w:val=\"" + style + "\"/>");
}

// Styles the way word processors write them: a named heading with its level, a chain of own
// styles that inherit a level, one that inherits only the name, and a loop.
const char* STYLES =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
    "w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Nadpis1\"><w:name w:val=\"heading 1\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Kapitola\"><w:name w:val=\"Kapitola\"/>"
    "<w:basedOn w:val=\"Nadpis1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"MojeKapitola\"><w:name w:val=\"Moje kapitola\"/>"
    "<w:basedOn w:val=\"Kapitola\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Pod\"><w:name w:val=\"Heading 2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Citace\"><w:name w:val=\"Citace\"/>"
    "<w:basedOn w:val=\"Nadpis1\"/><w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"A\"/><w:basedOn "
    "w:val=\"B\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"B\"/><w:basedOn "
    "w:val=\"A\"/></w:style>"
    "</w:styles>";

struct Found {
    std::string text;
    int level;
    bool operator==(const Found&) const = default;
};

// A null `styles` writes no style part, which leaves the reader only the paragraphs' own outline
// levels.
std::vector<Found> headings_in(const std::string& body, const char* styles = STYLES) {
    auto pkg = make_package(document_xml(body));
    if (styles) pkg.write("word/styles.xml", styles);
    auto dir = make_temp_dir("outline");
    auto file = dir / "r.docx";
    pkg.save(file);
    auto text = document_parser::parse_docx(file);
    std::vector<Found> out;
    for (const auto& h : docx_outline::read_headings(file))
        out.push_back({to_utf8(text.substr(h.start, h.end - h.start)), h.level});
    fs::remove_all(dir);
    return out;
}

}  // namespace

TEST(DocxOutline, HeadingsComeFromStylesAlongTheChainAndOutlineLevels) {
    std::string body =
        para("Věnování") + styled("Jedna", "Nadpis1") + para("text") +
        styled("Dvě", "MojeKapitola") + para("text") + styled("Oddíl", "Pod") +
        para("Ručně", "<w:outlineLvl w:val=\"2\"/>") +
        para("Ne nadpis", "<w:pStyle w:val=\"Nadpis1\"/><w:outlineLvl w:val=\"9\"/>") +
        styled("Citát", "Citace") + styled("Smyčka", "A") + styled("Neznámý styl", "Nic") +
        styled("", "Nadpis1") + para("konec");
    // Outline level 0 yields level 1, and direct level 2 yields 3. "Dvě" inherits its level
    // through two based-on steps. "Oddíl" gets level 2 from the style name alone. Level 9, the A
    // and B loop, the unknown style and the empty paragraph all give no heading.
    std::vector<Found> expected = {{"Jedna", 1}, {"Dvě", 1}, {"Oddíl", 2}, {"Ručně", 3}};
    EXPECT_EQ(headings_in(body), expected);
    // Without a style part only the paragraphs' own levels count.
    EXPECT_EQ(headings_in(body, nullptr), (std::vector<Found>{{"Ručně", 3}}));
    EXPECT_TRUE(headings_in(para("a") + para("b")).empty());
}

TEST(DocxOutline, CorpusChaptersMatchTheTextVersion) {
    auto file = fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx";
    auto text = document_parser::parse_docx(file);
    auto headings = docx_outline::read_headings(file);
    // Eighteen headings, from "I" to "XVIII", split the text into one part more than there are
    // headings, and the last part ends at the end of the text.
    ASSERT_EQ(headings.size(), 18u);
    EXPECT_EQ(text.substr(headings[0].start, headings[0].end - headings[0].start), U"I");
    EXPECT_EQ(text.substr(headings[17].start, headings[17].end - headings[17].start), U"XVIII");
    auto parts = chapters::split_chapters(text, headings);
    EXPECT_EQ(parts.size(), 19u);
    EXPECT_EQ(parts.back().end, text.size());
}
