/*
 * Tests the editor service end to end: reading DOCX and TXT files into rich paragraphs, rendering
 * them as editable or read-only HTML with spelling and typography marks, parsing edited HTML back,
 * and writing and saving DOCX and TXT. Each test builds its inputs in a throwaway directory, using
 * small hand-written DOCX packages or raw bytes. Mark offsets throughout count characters of the
 * plain text in which paragraphs are joined by "\n\n", which `joined` reproduces. The save tests
 * pin down the order of backup, temporary write and replacement, and what is left on disk when a
 * step fails.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <thread>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/docx_package.hpp"
#include "documents/editor_detail.hpp"
#include "documents/editor_service.hpp"
#include "support/run_program.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::editor_service;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    // Each instance gets its own fresh directory from the platform helper, and an empty path is
    // turned into an exception so no test runs against a missing folder.
    TempDir() : path(skribon::platform::make_temp_dir("skribon_editor_")) {
        if (path.empty()) throw std::runtime_error("no temporary folder");
    }
    ~TempDir() {
        // The error_code overload of remove_all keeps the destructor from throwing when cleanup
        // fails.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string read_bytes(const fs::path& p) {
    // Binary mode hands over BOMs and CRLF pairs exactly as stored, which the TXT and save tests
    // compare byte for byte.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& s) {
    // Binary mode writes "\r" and "\n" bytes untranslated, so the TXT reader sees exactly the
    // test's line endings.
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// Namespace URI bound to the w: prefix in every generated part, so the readers resolve the element
// names.
constexpr const char* W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A minimal DOCX whose body and styles are given as WordprocessingML fragments.
fs::path make_docx(const fs::path& dir, const std::string& body, const std::string& styles = "") {
    docx::Package pkg;
    // The content-types part is an empty Types element, which is enough for the readers under
    // test.
    pkg.write("[Content_Types].xml",
              "<?xml version=\"1.0\"?><Types "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    pkg.write("word/document.xml", std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") +
                                       W + "\"><w:body>" + body + "</w:body></w:document>");
    // word/styles.xml is written only when styles are given, so a call without styles tests a
    // package that has no styles part at all.
    if (!styles.empty())
        pkg.write("word/styles.xml", std::string("<?xml version=\"1.0\"?><w:styles xmlns:w=\"") +
                                         W + "\">" + styles + "</w:styles>");
    // The counter makes every file name distinct within the process, so several packages built in
    // one TempDir, as in the alignment test loop, never overwrite each other.
    static int n = 0;
    fs::path p = dir / ("f" + std::to_string(n++) + ".docx");
    pkg.save(p);
    return p;
}

// Puts "\n\n" between paragraphs and nothing before the first, the same convention that finding
// offsets use; an empty vector gives an empty string.
std::u32string joined(const std::vector<RichParagraph>& ps) {
    std::u32string out;
    for (size_t i = 0; i < ps.size(); ++i) {
        if (i) out += U"\n\n";
        out += paragraph_text(ps[i]);
    }
    return out;
}

// Shorthand in argument order text, bold, italic.
RichRun run(std::u32string t, bool b = false, bool i = false) { return {std::move(t), b, i}; }

}  // namespace

// ---- Reading ---------------------------------------------------------------------------------

TEST(EditorRead, BoldAndItalicFollowRunThenCharacterThenParagraphStyleChains) {
    // Style fixtures: Bold adds bold on top of Normal; ItalBase passes italic through Mid to Leaf;
    // MidOff switches it off with "off" so LeafOff inherits the off; LoopA and LoopB form a cycle;
    // Orphan names a base that does not exist; Strong and NotBold are character styles using
    // "true" and "0".
    const std::string styles =
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Bold\"><w:basedOn "
        "w:val=\"Normal\"/><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"ItalBase\"><w:rPr><w:i "
        "w:val=\"1\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Mid\"><w:basedOn w:val=\"ItalBase\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Leaf\"><w:basedOn w:val=\"Mid\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"MidOff\"><w:basedOn "
        "w:val=\"ItalBase\"/><w:rPr><w:i w:val=\"off\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"LeafOff\"><w:basedOn "
        "w:val=\"MidOff\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"LoopA\"><w:basedOn w:val=\"LoopB\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"LoopB\"><w:basedOn w:val=\"LoopA\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Orphan\"><w:basedOn "
        "w:val=\"Missing\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b "
        "w:val=\"true\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"NotBold\"><w:rPr><w:b "
        "w:val=\"0\"/></w:rPr></w:style>";
    struct Case {
        std::string name, paragraph;
        std::vector<RichRun> want;
    };
    // Wraps runs in a w:p and adds a pStyle only when a style id is given.
    auto p = [](const std::string& pstyle, const std::string& runs) {
        std::string ppr =
            pstyle.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + pstyle + "\"/></w:pPr>";
        return "<w:p>" + ppr + runs + "</w:p>";
    };
    // xml:space="preserve" keeps trailing spaces such as the one in "Ahoj ", which the expected
    // runs contain.
    auto r = [](const std::string& rpr, const std::string& text) {
        return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") +
               "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    };
    // Each case states the lookup order: run properties first, then the run's character style,
    // then the paragraph style chain; an explicit false at an earlier level ends the search with
    // the property unset.
    for (const auto& c : std::vector<Case>{
             {"run bold, then character style bold",
              p("", r("<w:b/>", "Ahoj ") + r("<w:rStyle w:val=\"Strong\"/>", "světe")),
              {run(U"Ahoj ", true), run(U"světe", true)}},
             {"run false beats paragraph style",
              p("Bold", r("<w:b w:val=\"false\"/>", "x")),
              {run(U"x")}},
             {"character style false beats paragraph style",
              p("Bold", r("<w:rStyle w:val=\"NotBold\"/>", "x")),
              {run(U"x")}},
             {"paragraph style bold", p("Bold", r("", "x")), {run(U"x", true)}},
             {"italic through two base styles", p("Leaf", r("", "x")), {run(U"x", false, true)}},
             {"false in between stops the chain", p("LeafOff", r("", "x")), {run(U"x")}},
             {"paragraph style named as character style falls back to default",
              p("", r("<w:rStyle w:val=\"Bold\"/>", "x")),
              {run(U"x")}},
             {"unknown paragraph style falls back to Normal", p("Nope", r("", "x")), {run(U"x")}},
             {"base style cycle ends unset", p("LoopA", r("", "x")), {run(U"x")}},
             {"missing base style", p("Orphan", r("", "x")), {run(U"x")}},
         }) {
        // A new TempDir per case deletes each case's package when the iteration ends.
        TempDir dir;
        auto got = parse_docx_rich(make_docx(dir.path, c.paragraph, styles));
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].runs, c.want) << c.name;
    }
}

TEST(EditorRead, DefaultCharacterStyleIsTheLastMarkedDefault) {
    TempDir dir;
    // Both character styles carry w:default, and only B's italic reaches the run while A's bold
    // does not.
    auto got = parse_docx_rich(make_docx(dir.path, "<w:p><w:r><w:t>x</w:t></w:r></w:p>",
                                         "<w:style w:type=\"character\" w:default=\"1\" "
                                         "w:styleId=\"A\"><w:rPr><w:b/></w:rPr></w:style>"
                                         "<w:style w:type=\"character\" w:default=\"1\" "
                                         "w:styleId=\"B\"><w:rPr><w:i/></w:rPr></w:style>"));
    EXPECT_EQ(got[0].runs, std::vector<RichRun>{run(U"x", false, true)});
}

TEST(EditorRead, TextAlignmentAndParagraphSelection) {
    TempDir dir;
    // Eight w:p elements, one of them inside a table; only the seven outside the table become
    // paragraphs, so the cell text never appears.
    std::string body =
        "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:t>J</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:jc w:val=\"distribute\"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"C\"/></w:pPr><w:r><w:t>S</w:t></w:r></w:p>"
        "<w:p/>"
        "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>tabulka</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t xml:space=\"preserve\">Viz </w:t></w:r><w:hyperlink w:history=\"1\"><w:r>"
        "<w:rPr><w:i/></w:rPr><w:t>web</w:t></w:r></w:hyperlink><w:r><w:t>.</w:t></w:r></w:p>"
        "<w:p><w:ins><w:r><w:t>vloženo</w:t></w:r></w:ins><w:r><w:t>A</w:t><w:br/><w:t>B</w:t>"
        "<w:tab/><w:cr/><w:noBreakHyphen/><w:softHyphen/><w:br w:type=\"column\"/>"
        "<w:br w:type=\"textWrapping\"/><w:delText>smazáno</w:delText><w:t> </w:t></w:r></w:p>";
    // The style C centres text only through its pPr, so paragraph 2 gets an inherited alignment
    // but no alignment of its own.
    fs::path file = make_docx(dir.path, body,
                              "<w:style w:type=\"paragraph\" w:styleId=\"C\"><w:pPr><w:jc "
                              "w:val=\"center\"/></w:pPr></w:style>");
    auto got = parse_docx_rich(file);
    ASSERT_EQ(got.size(), 7u);
    // "both" is read as "justify", while "distribute" has no mapping and gives no alignment.
    EXPECT_EQ(got[0].alignment, "justify");
    EXPECT_EQ(got[1].alignment, std::nullopt);
    EXPECT_EQ(got[2].alignment, std::nullopt);  // the style's centring is only shown
    EXPECT_EQ(got[2].inherited_alignment, "center");
    EXPECT_EQ(got[0].inherited_alignment, std::nullopt);
    // An empty w:p and a paragraph holding only a page break each read as one empty run.
    EXPECT_EQ(got[3].runs, std::vector<RichRun>{run(U"")});
    EXPECT_EQ(got[4].runs, std::vector<RichRun>{run(U"")});
    // Runs inside the hyperlink keep their own italic and stay separate from the plain runs around
    // them.
    EXPECT_EQ(got[5].runs,
              (std::vector<RichRun>{run(U"Viz "), run(U"web", false, true), run(U".")}));
    // Text inside w:ins and w:delText and the soft hyphen add nothing; br and cr give "\n", tab
    // gives "\t", the non-breaking hyphen gives "-", and the column and text-wrapping breaks
    // together add a single "\n"; all of it lands in one run.
    EXPECT_EQ(got[6].runs, std::vector<RichRun>{run(U"A\nB\t\n-\n ")});
    // The two blank paragraphs add nothing but separators, so "S" is followed by six newlines
    // before "Viz web.".
    EXPECT_EQ(joined(got), U"J\n\nD\n\nS\n\n\n\n\n\nViz web.\n\nA\nB\t\n-\n ");
    // The rich reader and the plain document parser must produce the same text for the same file.
    EXPECT_EQ(joined(got), document_parser::parse_docx(file));
}

TEST(EditorRead, InheritedAlignmentFollowsStyleChainThenDocumentDefault) {
    TempDir dir;
    // The last paragraph sets its own centring, so in every case its inherited alignment is none
    // and its alignment is "center".
    const std::string body =
        "<w:p><w:r><w:t>bez stylu</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Child\"/></w:pPr><w:r><w:t>dítě</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Loop\"/></w:pPr><w:r><w:t>smyčka</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Child\"/><w:jc w:val=\"center\"/></w:pPr>"
        "<w:r><w:t>vlastní</w:t></w:r></w:p>";
    const std::string chain =
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:pPr><w:jc w:val=\"right\"/>"
        "</w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:basedOn "
        "w:val=\"Base\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:basedOn "
        "w:val=\"Loop\"/></w:style>";
    const std::string defaults =
        "<w:docDefaults><w:pPrDefault><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:pPrDefault>"
        "</w:docDefaults>";
    struct Case {
        std::string name, styles;
        std::vector<std::optional<std::string>> inherited;
    };
    // With no styles part everything inherits "left"; with the chain, Child inherits "right" from
    // Base while the self-based Loop falls back to "left"; the docDefaults jc "both" then replaces
    // that fallback with "justify".
    for (const auto& c : std::vector<Case>{
             {"no styles: left", "", {"left", "left", "left", std::nullopt}},
             {"style chain, else left", chain, {"left", "right", "left", std::nullopt}},
             {"document default", defaults + chain, {"justify", "right", "justify", std::nullopt}},
         }) {
        // The same directory serves all three cases, relying on the distinct file names from
        // make_docx.
        auto got = parse_docx_rich(make_docx(dir.path, body, c.styles));
        ASSERT_EQ(got.size(), 4u) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].inherited_alignment, c.inherited[i]) << c.name << " " << i;
        EXPECT_EQ(got[3].alignment, "center") << c.name;
    }
}

TEST(EditorRead, KeptContentAtItsPlaceInTheText) {
    TempDir dir;
    // One table before the first paragraph, two between the paragraphs and one after the last; the
    // cell text is not read.
    std::string body =
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>buňka</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>Ab</w:t><w:footnoteReference w:id=\"1\"/><w:tab/><w:t>c</w:t>"
        "<w:drawing/></w:r><w:commentRangeStart w:id=\"0\"/><w:hyperlink><w:r><w:t>odkaz</w:t>"
        "</w:r></w:hyperlink><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
        "<w:tbl/><w:tbl/>"
        "<w:p><w:r><w:pict/></w:r><w:r><w:endnoteReference w:id=\"2\"/></w:r></w:p>"
        "<w:tbl/>";
    auto got = parse_docx_rich(make_docx(dir.path, body));
    ASSERT_EQ(got.size(), 2u);
    // The table, footnote reference, drawing and comment anchors add no characters, so the text is
    // "Ab", a tab, "c" and "odkaz".
    EXPECT_EQ(joined(got), U"Ab\tcodkaz\n\n");
    // The footnote sits after "Ab" at 2, the drawing after "Ab\tc" at 4, and the comment at 9,
    // after "odkaz", where its reference stands rather than where commentRangeStart does.
    EXPECT_EQ(got[0].kept,
              (std::vector<KeptItem>{
                  {2, KeptKind::kFootnote}, {4, KeptKind::kPicture}, {9, KeptKind::kComment}}));
    // Two items at the same offset keep the order in which they appear in the document.
    EXPECT_EQ(got[1].kept,
              (std::vector<KeptItem>{{0, KeptKind::kPicture}, {0, KeptKind::kEndnote}}));
    // Tables are counted per paragraph: the pair between the paragraphs shows up as 2 before the
    // second paragraph and 0 after the first.
    EXPECT_EQ(std::vector<size_t>({got[0].tables_before, got[0].tables_after, got[1].tables_before,
                                   got[1].tables_after}),
              std::vector<size_t>({1, 0, 2, 1}));
}

TEST(EditorRead, TxtParagraphsAreExactSplits) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::vector<std::u32string> want;
    };
    // "A" then five newlines: the first "\n\n" ends "A", the next pair ends an empty paragraph and
    // the remaining "\n" starts the third, giving "\nB"; an empty file still gives one empty
    // paragraph; "\r\n" and a lone "\r" become "\n"; a leading BOM stays as U+FEFF.
    for (const auto& c : std::vector<Case>{
             {"A\n\n\n\n\nB", {U"A", U"", U"\nB"}},
             {"", {U""}},
             {"A\r\n\r\nB\rC", {U"A", U"B\nC"}},
             {"\xEF\xBB\xBFx", {U"\uFEFFx"}},
             {"\x8A\xE1", {U"Šá"}},       // Windows-1250
             {"\x81\xA9", {U"\u0081Š"}},  // 0x81 is unassigned there: ISO-8859-2
         }) {
        write_bytes(dir.path / "t.txt", c.bytes);
        auto got = parse_txt_rich(dir.path / "t.txt");
        std::vector<std::u32string> texts;
        for (const auto& p : got) {
            // Every TXT paragraph is a single run with no bold, italic or alignment.
            ASSERT_EQ(p.runs.size(), 1u);
            EXPECT_FALSE(p.runs[0].bold || p.runs[0].italic || p.alignment);
            texts.push_back(p.runs[0].text);
        }
        EXPECT_EQ(texts, c.want);
    }
}

TEST(EditorRead, CorpusDocxJoinsToTheCorpusText) {
    // Corpus check: the DOCX must join to exactly the text of its TXT twin, apart from soft
    // hyphens.
    auto paras = parse_docx_rich(fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx");
    std::u32string want = from_utf8(read_bytes(fs::path(SKRIBON_CORPUS_DIR) / "babicka.txt"));
    std::erase(want, U'\u00AD');  // the document keeps its soft hyphens as elements
    // The paragraph count pins how the corpus document is split.
    EXPECT_EQ(paras.size(), 587u);
    EXPECT_EQ(joined(paras), want);
    EXPECT_EQ(joined(paras),
              document_parser::parse_docx(fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx"));
    size_t italic = 0;
    // At least one italic run shows that run formatting is read from a real document.
    for (const auto& p : paras)
        for (const auto& r : p.runs) italic += r.italic;
    EXPECT_GT(italic, 0u);
}

TEST(EditorRead, UnsupportedAndDamagedFiles) {
    TempDir dir;
    write_bytes(dir.path / "x.pdf", "%PDF");
    try {
        // An unsupported type raises SkribonError with the localized message below instead of
        // being parsed.
        get_rich_paragraphs(dir.path / "x.pdf", "pdf");
        FAIL();
    } catch (const SkribonError& e) {
        EXPECT_STREQ(e.what(), "Editace není podporována pro formát: pdf");
    }
    write_bytes(dir.path / "x.docx", "not a zip");
    // A file that is not a ZIP archive raises SkribonError rather than giving an empty result.
    EXPECT_THROW(parse_docx_rich(dir.path / "x.docx"), SkribonError);
    EXPECT_TRUE(is_editable("docx") && is_editable("txt"));
    // Format names are compared exactly, so upper-case "DOCX" is not editable.
    EXPECT_FALSE(is_editable("pdf") || is_editable("doc") || is_editable("DOCX"));
}

// ---- Rendering -------------------------------------------------------------------------------

TEST(EditorRender, FiveParagraphExample) {
    // Offsets: "Ahoj svete" covers 0 to 10 and the spelling finding 5 to 10 is "svete"; after two
    // separators and the blank paragraph, "Řekl " covers 14 to 19, so the quotes are at 19 and 25
    // and the ellipsis is 22 to 25.
    std::vector<RichParagraph> paras = {
        {{run(U"Ahoj "), run(U"svete", true)}, "center"},
        {{run(U"")}, std::nullopt},
        {{run(U"Řekl "), run(U"\"Ne...\"", false, true)}, std::nullopt},
        {{run(U"* * *")}, std::nullopt},
        {{run(U"Dál.")}, "justify"},
    };
    Finding spell;
    spell.shape = Finding::Shape::kSpelling;
    spell.start = 5;
    spell.end = 10;
    std::vector<Finding> spelling = {spell};
    // Typography findings are listed out of order; the rendered HTML is still in text order.
    std::vector<typography_service::TypographyFinding> typo = {
        {22, 25, "ellipsis", "trojtečka → elipsa"},
        {19, 20, "quotes", "rovné uvozovky → české"},
        {25, 26, "quotes", "rovné uvozovky → české"}};
    std::string html = render_editable_html(paras, &spelling, &typo);
    // Null finding pointers render the same as an empty mark list.
    EXPECT_EQ(render_editable_html(paras, nullptr, nullptr), render_editable_html(paras, {}));
    // The typography checker finds exactly these on the paragraphs' plain text.
    auto found = typography_service::find_typography_issues(joined(paras));
    // Both lists are sorted by start before comparing, because only their contents are fixed, not
    // their order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    auto sorted = typo;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    EXPECT_EQ(found, sorted);
    // The first paragraph and those after a blank or "* * *" paragraph get no-indent, a blank
    // paragraph becomes a blank-line placeholder, and marks go inside the strong and em tags of
    // their run.
    EXPECT_EQ(html,
              "<p class=\"no-indent\" style=\"text-align: center;\">Ahoj <strong><mark "
              "class=\"spell-error\" data-word=\"svete\">svete</mark></strong></p>"
              "<p class=\"blank-line\"><br></p>"
              "<p class=\"no-indent\">Řekl <em><mark class=\"typo-warning\" data-word=\"&quot;\" "
              "title=\"rovné uvozovky → české\">&quot;</mark>Ne<mark class=\"typo-warning\" "
              "data-word=\"...\" title=\"trojtečka → elipsa\">...</mark><mark "
              "class=\"typo-warning\" data-word=\"&quot;\" title=\"rovné uvozovky → "
              "české\">&quot;</mark></em></p>"
              "<p>* * *</p>"
              "<p class=\"no-indent\" style=\"text-align: justify;\">Dál.</p>");
}

TEST(EditorRender, MarksAreCutAtRunsAndNeverOverlap) {
    struct Case {
        std::string name;
        std::vector<RichRun> runs;
        std::vector<Mark> marks;
        std::string want;
    };
    // A spelling mark over characters 0 to 4, reused in several cases below.
    Mark s04{0, 4, "spell-error", ""};
    // A mark crossing a run boundary becomes one mark per run, each with its own piece as
    // data-word; of two overlapping marks the later one is dropped whole, not trimmed; a mark
    // reaching past the text is cut at its end.
    for (const auto& c : std::vector<Case>{
             {"finding across two runs",
              {run(U"Ah", true), run(U"oj")},
              {s04},
              "<strong><mark class=\"spell-error\" data-word=\"Ah\">Ah</mark></strong>"
              "<mark class=\"spell-error\" data-word=\"oj\">oj</mark>"},
             {"overlapping marks: the earlier wins",
              {run(U"-  Ano")},
              {{0, 2, "typo-warning", "a"}, {1, 3, "typo-warning", "b"}},
              "<mark class=\"typo-warning\" data-word=\"- \" title=\"a\">- </mark> Ano"},
             {"escaping and line breaks in a bold italic run",
              {run(U"A<b> & 'x'\ny", true, true)},
              {},
              "<strong><em>A&lt;b&gt; &amp; &#x27;x&#x27;<br>y</em></strong>"},
             {"empty runs add nothing",
              {run(U"", true), run(U"x"), run(U"", false, true)},
              {},
              "x"},
             {"escaped title",
              {run(U"ab")},
              {{0, 1, "typo-warning", "<\"&'>"}},
              "<mark class=\"typo-warning\" data-word=\"a\" "
              "title=\"&lt;&quot;&amp;&#x27;&gt;\">a</mark>b"},
             {"mark past the text is clipped",
              {run(U"ab")},
              {{1, 9, "spell-error", ""}},
              "a<mark class=\"spell-error\" data-word=\"b\">b</mark>"},
         }) {
        // A single paragraph with no alignment is the first, so it always carries no-indent.
        std::string html = render_editable_html({{c.runs, std::nullopt}}, c.marks);
        EXPECT_EQ(html, "<p class=\"no-indent\">" + c.want + "</p>") << c.name;
    }
    // A run starting at offset 2 sees the 0 to 4 mark as its first two characters; a run starting
    // at 4 lies outside it and comes out unmarked.
    EXPECT_EQ(editor_service::detail::_run_marks(U"oj", 2, {s04}),
              "<mark class=\"spell-error\" data-word=\"oj\">oj</mark>");
    EXPECT_EQ(editor_service::detail::_run_marks(U"x", 4, {s04}), "x");
}

TEST(EditorRender, BlankParagraphsAndIndentFlags) {
    // " \t" counts as blank, so its centring is not written; the empty paragraph after it gets
    // both no-indent and blank-line; "***" also counts as a separator for the next paragraph.
    std::vector<RichParagraph> paras = {
        {{run(U"A")}, std::nullopt}, {{run(U"B")}, "right"},      {{run(U" \t", true)}, "center"},
        {{}, std::nullopt},          {{run(U"C")}, std::nullopt}, {{run(U"***")}, std::nullopt},
        {{run(U"D")}, std::nullopt}};
    // "B" follows an ordinary paragraph, so it is indented and keeps its right alignment as an
    // inline style.
    EXPECT_EQ(render_editable_html(paras, {}),
              "<p class=\"no-indent\">A</p><p style=\"text-align: right;\">B</p>"
              "<p class=\"blank-line\"><br></p><p class=\"no-indent blank-line\"><br></p>"
              "<p class=\"no-indent\">C</p><p>***</p><p class=\"no-indent\">D</p>");
    // Offsets of later paragraphs count the "\n\n" between paragraphs, blank ones included.
    EXPECT_EQ(render_editable_html({{{run(U"ab")}, {}}, {{}, {}}, {{run(U"cd")}, {}}},
                                   {{7, 8, "spell-error", ""}}),
              "<p class=\"no-indent\">ab</p><p class=\"blank-line\"><br></p>"
              "<p class=\"no-indent\">c<mark class=\"spell-error\" data-word=\"d\">d</mark></p>");
}

TEST(EditorRender, KeptContentAndInheritedAlignment) {
    // Kept items at 2, 7 and 10 sit after "Ah", after "Ahoj sv" and at the very end of the text.
    RichParagraph first{{run(U"Ahoj "), run(U"světe", true)}, std::nullopt};
    first.inherited_alignment = "left";
    first.kept = {{2, KeptKind::kFootnote}, {7, KeptKind::kComment}, {10, KeptKind::kPicture}};
    first.tables_before = 1;
    // A paragraph whose only content is a picture still renders as blank-line, with the
    // placeholder before the br, and its centring is not written.
    RichParagraph picture_only{{run(U"")}, "center"};
    picture_only.kept = {{0, KeptKind::kPicture}};
    picture_only.tables_after = 1;
    // A mark across the note anchor and across the run boundary is cut at both.
    std::string html = render_editable_html({first, picture_only}, {{1, 8, "spell-error", ""}});
    // Inline kept items become non-editable spans and tables become divs placed outside the
    // paragraphs, each titled with its localized label.
    const std::string note =
        "<span class=\"kept\" contenteditable=\"false\" data-kept=\"footnote\" "
        "title=\"Poznámka pod čarou (zachová se při uložení)\"></span>";
    const std::string comment =
        "<span class=\"kept\" contenteditable=\"false\" data-kept=\"comment\" "
        "title=\"Komentář (zachová se při uložení)\"></span>";
    const std::string picture =
        "<span class=\"kept\" contenteditable=\"false\" data-kept=\"picture\" "
        "title=\"Obrázek (zachová se při uložení)\"></span>";
    const std::string table =
        "<div class=\"kept\" contenteditable=\"false\" data-kept=\"table\" "
        "title=\"Tabulka (zachová se při uložení)\"></div>";
    // The 1 to 8 mark is cut into "h", "oj " and "sv" around the footnote and the run boundary,
    // and again into "ě" after the comment; the inherited "left" is written both as a style and as
    // data-align-inherited.
    EXPECT_EQ(html, table +
                        "<p class=\"no-indent\" style=\"text-align: left;\" "
                        "data-align-inherited=\"left\">A<mark class=\"spell-error\" "
                        "data-word=\"h\">h</mark>" +
                        note +
                        "<mark class=\"spell-error\" data-word=\"oj \">oj </mark><strong><mark "
                        "class=\"spell-error\" data-word=\"sv\">sv</mark>" +
                        "</strong>" + comment +
                        "<strong><mark class=\"spell-error\" data-word=\"ě\">ě</mark>te</strong>" +
                        picture + "</p><p class=\"blank-line\">" + picture + "<br></p>" + table);

    // Back from the panel: the placeholders add nothing, an alignment only inherited is none.
    auto back = parse_editable_html(html);
    // The placeholders add no text when parsed back, and an alignment equal to the inherited one
    // comes back as none.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(paragraphs_to_plain_text(back), U"Ahoj světe\n\n");
    EXPECT_EQ(back[0], (RichParagraph{{run(U"Ahoj "), run(U"světe", true)}, std::nullopt}));
}

TEST(EditorRender, ReadOnlyRendering) {
    Finding f;
    // Offsets 5 to 10 cover "svete"; the second finding keeps its default offsets and produces no
    // mark.
    f.start = 5;
    f.end = 10;
    Finding unlocated;
    std::vector<Finding> findings = {f, unlocated};
    // In read-only rendering every paragraph gets no-indent, "* * *" included, and a single "\n"
    // stays a literal newline instead of a br.
    EXPECT_EQ(render_inline_html(U"Ahoj svete\n\n\n\n* * *\n\nDál <x>\nkonec", findings),
              "<p class=\"no-indent\">Ahoj <mark class=\"spell-error\" "
              "data-word=\"svete\">svete</mark></p><p class=\"blank-line\"><br></p>"
              "<p class=\"no-indent\">* * *</p><p class=\"no-indent\">Dál &lt;x&gt;\nkonec</p>");
    // Empty text still renders one paragraph, marked both no-indent and blank-line.
    EXPECT_EQ(render_inline_html(U"", {}), "<p class=\"no-indent blank-line\"><br></p>");
    Finding inside;
    inside.start = 1;
    inside.end = 3;
    Finding overlapping;
    overlapping.start = 2;
    overlapping.end = 4;
    // The findings are passed out of order; the one starting earlier, 1 to 3, wins and the
    // overlapping 2 to 4 is dropped.
    EXPECT_EQ(
        render_inline_html(U"abcde", {overlapping, inside}),
        "<p class=\"no-indent\">a<mark class=\"spell-error\" data-word=\"bc\">bc</mark>de</p>");
}

// ---- Edited HTML -----------------------------------------------------------------------------

TEST(EditorParse, HtmlBackToParagraphs) {
    struct Case {
        std::string html;
        std::vector<RichParagraph> want;
    };
    // Builds an expected paragraph from runs and an optional alignment.
    auto P = [](std::vector<RichRun> runs, std::optional<std::string> a = std::nullopt) {
        return RichParagraph{std::move(runs), std::move(a)};
    };
    // A blank-line paragraph reads as a run "\n"; stray text joins the paragraph next to it; div
    // splits like p; b and strong merge into one bold run; an unclosed b carries over into the
    // next paragraph; entities are decoded with the no-break space kept; marks, comments and a
    // self-closing p add nothing; empty input gives one empty paragraph.
    for (const auto& c : std::vector<Case>{
             {"<p class=\"no-indent\">Ahoj <strong>světe</strong></p><p "
              "class=\"blank-line\"><br></p>"
              "<p style=\"text-align: center;\">Konec</p>",
              {P({run(U"Ahoj "), run(U"světe", true)}), P({run(U"\n")}),
               P({run(U"Konec")}, "center")}},
             {"x<p>y</p>", {P({run(U"xy")})}},
             {"<p>a</p>b<p>c</p>", {P({run(U"ab")}), P({run(U"c")})}},
             {"<div>a</div><div>b</div>", {P({run(U"a")}), P({run(U"b")})}},
             {"<div><p>x</p></div>", {P({}), P({run(U"x")})}},
             {"<p>a<br/>b</p>", {P({run(U"a\nb")})}},
             {"<p>a<br>b</p>", {P({run(U"a\nb")})}},
             {"<p><b>a</b><strong>b</strong></p>", {P({run(U"ab", true)})}},
             {"<p><b><i>x</i></b></p>", {P({run(U"x", true, true)})}},
             {"<p></b>x</p>", {P({run(U"x")})}},
             {"<p><b>a</p><p>b</b>c</p>", {P({run(U"a", true)}), P({run(U"b", true), run(U"c")})}},
             {"<p>&lt;b&gt; a&nbsp;b</p>", {P({run(U"<b> a\u00A0b")})}},
             {"<p>a<mark class=\"spell-error\" data-word=\"x\">x</mark><p/>y</p>",
              {P({run(U"axy")})}},
             {"<p>a<!-- b -->c</p>", {P({run(U"ac")})}},
             {"", {P({})}},
         }) {
        EXPECT_EQ(parse_editable_html(c.html), c.want) << c.html;
    }
    // Invalid UTF-8 in the edited HTML raises SkribonError rather than being passed through.
    EXPECT_THROW(parse_editable_html("<p>\xC3</p>"), SkribonError);
}

TEST(EditorParse, AlignmentFromStyleAttribute) {
    struct Case {
        std::string style;
        std::optional<std::string> want;
    };
    // The property name and value match without regard to case or spaces around the colon; "start"
    // and an unrecognized value give none, even when a valid declaration follows in the same
    // attribute.
    for (const auto& c : std::vector<Case>{
             {"TEXT-ALIGN : Right", "right"},
             {"color: red; text-align: center", "center"},
             {"text-align: start", std::nullopt},
             {"text-align: foo; text-align: left", std::nullopt},
             {"text-align:justify;", "justify"},
             {"", std::nullopt},
             {"text-align", std::nullopt},
         }) {
        EXPECT_EQ(editor_service::detail::_extract_alignment({{"style", c.style}}), c.want)
            << c.style;
    }
    // With two style attributes, the later one decides.
    EXPECT_EQ(editor_service::detail::_extract_alignment(
                  {{"style", "text-align: left"}, {"style", "text-align: right"}}),
              "right");
    // The second paragraph does not take the first one's alignment. Later, text found inside a
    // kept placeholder counts as the writer's own and is kept.
    EXPECT_EQ(parse_editable_html("<p style=\"text-align:center\">a</p><p style=\"x\">b</p>")[1]
                  .alignment,
              std::nullopt);
    // A paragraph keeps no alignment of its own until the writer changes the one it inherits.
    struct Inherited {
        std::string p;
        std::optional<std::string> want;
    };
    // Only a style that differs from data-align-inherited is kept as the paragraph's own
    // alignment.
    for (const auto& c : std::vector<Inherited>{
             {"<p style=\"text-align: left;\" data-align-inherited=\"left\">", std::nullopt},
             {"<p style=\"text-align: center;\" data-align-inherited=\"left\">", "center"},
             {"<p data-align-inherited=\"left\">", std::nullopt},
             {"<p style=\"text-align: left;\" data-align-inherited=\"justify\">", "left"},
         }) {
        EXPECT_EQ(parse_editable_html(c.p + "a</p>")[0].alignment, c.want) << c.p;
    }
    // Text that somehow got into a placeholder is the writer's and stays.
    EXPECT_EQ(paragraphs_to_plain_text(parse_editable_html(
                  "<p>a<span data-kept=\"picture\">b</span></p><div data-kept=\"table\">c</div>")),
              U"abc");
}

TEST(EditorParse, PlainTextBlanksEmptyParagraphs) {
    // A paragraph holding only "\n" becomes empty, so "Ahoj světe" and "Konec" end up four
    // newlines apart.
    EXPECT_EQ(paragraphs_to_plain_text({{{run(U"Ahoj "), run(U"světe", true)}, {}},
                                        {{run(U"\n")}, {}},
                                        {{run(U"Konec")}, "center"}}),
              U"Ahoj světe\n\n\n\nKonec");
    EXPECT_EQ(paragraphs_to_plain_text({{{}, {}}}), U"");
    // Whitespace-only text, no-break space included, is blanked, while "a\n" keeps its trailing
    // newline.
    EXPECT_EQ(paragraphs_to_plain_text({{{run(U" \u00A0")}, {}}, {{run(U"a\n")}, {}}}), U"\n\na\n");
}

// ---- Writing and saving ----------------------------------------------------------------------

namespace {

// (first-line indent in twips or -1, w:jc value, number of runs) of each written paragraph.
struct WrittenParagraph {
    int indent;
    std::string jc;
    size_t runs;
    // Field-by-field equality lets whole layouts be compared in one assertion.
    bool operator==(const WrittenParagraph&) const = default;
};

std::vector<WrittenParagraph> written_layout(const fs::path& docx) {
    // Looks up the written document.xml with pugixml, whose names match only as written, so the
    // test depends on the writer using the w: prefix.
    auto pkg = docx::Package::open(docx);
    pugi::xml_document doc;
    const std::string& xml = pkg.read("word/document.xml");
    EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    std::vector<WrittenParagraph> out;
    for (auto p : doc.child("w:document").child("w:body").children("w:p")) {
        auto ppr = p.child("w:pPr");
        auto ind = ppr.child("w:ind");
        size_t runs = 0;
        // Counts only direct w:r children, so runs the writer leaves out do not count.
        for (auto r : p.children("w:r")) runs += bool(r);
        // A missing w:ind gives -1 and a missing w:jc gives an empty string, as pugixml returns ""
        // for an absent attribute.
        out.push_back({ind ? ind.attribute("w:firstLine").as_int() : -1,
                       ppr.child("w:jc").attribute("w:val").value(), runs});
    }
    return out;
}

}  // namespace

TEST(EditorWrite, DocxIndentsAlignmentAndRuns) {
    TempDir dir;
    fs::path out = dir.path / "out.docx";
    // The paragraphs cover a centred heading, a separator, a blank paragraph with an alignment, a
    // whitespace-only paragraph and mixed runs including an empty one.
    std::vector<RichParagraph> paras = {
        {{run(U"Kapitola")}, "center"},
        {{run(U"* * *")}, std::nullopt},
        {{run(U"Text")}, std::nullopt},
        {{run(U"")}, "right"},
        {{run(U"Další")}, std::nullopt},
        {{run(U"  "), run(U" ", true)}, std::nullopt},
        {{run(U"a"), run(U""), run(U"b\tc\nd", true, true)}, "left"}};
    write_docx(paras, out);
    // No first-line indent on the first paragraph and on those after a separator or a blank
    // paragraph, 397 twips on the rest; no alignment is written as "both"; blank and
    // whitespace-only paragraphs get no runs and the empty run is dropped, leaving two.
    EXPECT_EQ(written_layout(out), (std::vector<WrittenParagraph>{{-1, "center", 1},
                                                                  {397, "both", 1},
                                                                  {-1, "both", 1},
                                                                  {397, "right", 0},
                                                                  {-1, "both", 1},
                                                                  {397, "both", 0},
                                                                  {-1, "left", 2}}));
    auto back = parse_docx_rich(out);
    EXPECT_EQ(joined(back), paragraphs_to_plain_text(paras));
    // Tab and newline inside the bold italic run survive writing as one run.
    EXPECT_EQ(back[6].runs, (std::vector<RichRun>{run(U"a"), run(U"b\tc\nd", true, true)}));
    EXPECT_EQ(back[0].alignment, "center");
    // The "both" that was written for a paragraph with no alignment reads back as "justify".
    EXPECT_EQ(back[2].alignment, "justify");

    // The template's Normal style: no space around paragraphs, single spacing.
    auto pkg = docx::Package::open(out);
    pugi::xml_document styles;
    const std::string& sx = pkg.read("word/styles.xml");
    ASSERT_TRUE(styles.load_buffer(sx.data(), sx.size()));
    // The Normal style from the template must set zero space before and after and single line
    // spacing.
    auto normal = styles.select_node("//w:style[@w:styleId='Normal']/w:pPr/w:spacing").node();
    EXPECT_STREQ(normal.attribute("w:before").value(), "0");
    EXPECT_STREQ(normal.attribute("w:after").value(), "0");
    EXPECT_STREQ(normal.attribute("w:line").value(), "240");
    EXPECT_STREQ(normal.attribute("w:lineRule").value(), "auto");
}

TEST(EditorWrite, EmptyHtmlGivesOneEmptyParagraphAndAnEmptyTxt) {
    TempDir dir;
    // Empty HTML becomes one empty paragraph, which is written as one run-less, unindented
    // justified paragraph and as an empty TXT.
    auto paras = parse_editable_html("");
    write_docx(paras, dir.path / "e.docx");
    write_txt(paras, dir.path / "e.txt");
    EXPECT_EQ(written_layout(dir.path / "e.docx"),
              (std::vector<WrittenParagraph>{{-1, "both", 0}}));
    EXPECT_EQ(read_bytes(dir.path / "e.txt"), "");
    EXPECT_EQ(paragraphs_to_plain_text(paras), U"");
}

TEST(EditorWrite, TxtIsUtf8WithCrLf) {
    TempDir dir;
    // The newline inside the bold run and the paragraph separators all become CRLF, the blank
    // paragraph adds only its separator, bold is lost and text is written as UTF-8 without a BOM.
    write_txt({{{run(U"Žluťoučký"), run(U" kůň\nskákal", true)}, {}},
               {{run(U"\n")}, {}},
               {{run(U"konec")}, {}}},
              dir.path / "t.txt");
    EXPECT_EQ(read_bytes(dir.path / "t.txt"), "Žluťoučký kůň\r\nskákal\r\n\r\n\r\n\r\nkonec");
}

TEST(EditorSave, BackupKeepsTimestampsAndTheFileIsReplaced) {
    TempDir dir;
    // The stored name carries a version prefix, and the backup is expected next to it as backup_
    // plus that name.
    fs::path stored = dir.path / "v3_Kniha.txt";
    write_bytes(stored, "stary text");
    // Moving the modification time 30 hours back makes the copy of the time on the backup
    // detectable.
    auto old_time = fs::last_write_time(stored) - std::chrono::hours(30);
    fs::last_write_time(stored, old_time);
    write_bytes(dir.path / "backup_v3_Kniha.txt", "starsi zaloha");

    // The returned text is the plain text of the saved content: the br paragraph blanks to give
    // four newlines.
    std::u32string text = save_edit(stored, "txt", "<p>Nový <b>text</b></p><p><br></p><p>dál</p>");
    EXPECT_EQ(text, U"Nový text\n\n\n\ndál");
    EXPECT_EQ(read_bytes(stored), "Nový text\r\n\r\n\r\n\r\ndál");
    // The older backup is overwritten with the previous stored contents and takes over the stored
    // file's modification time.
    EXPECT_EQ(read_bytes(dir.path / "backup_v3_Kniha.txt"), "stary text");
    EXPECT_EQ(fs::last_write_time(dir.path / "backup_v3_Kniha.txt"), old_time);
    // Nothing else is left in the directory.
    size_t files = 0;
    // Only the stored file and its backup remain, so no temporary file is left behind.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 2u);
}

TEST(EditorSave, FailuresLeaveTheStoredFileIntact) {
    TempDir dir;
    fs::path stored = dir.path / "v1_a.docx";
    write_docx({{{run(U"původní")}, {}}}, stored);
    std::string before = read_bytes(stored);

    try {
        // The backup is made before the format is checked, so it exists even though the save is
        // refused.
        save_edit(stored, "pdf", "<p>x</p>");
        FAIL();
    } catch (const SkribonError& e) {
        EXPECT_STREQ(e.what(), "Editace není podporována pro formát: pdf");
    }
    EXPECT_TRUE(fs::exists(dir.path / "backup_v1_a.docx"));  // the backup comes first

    // Invalid UTF-8 in the HTML fails the save.
    EXPECT_THROW(save_edit(stored, "docx", "<p>\xFF</p>"), SkribonError);

    // A write that cannot complete: the place of the new file is taken by a directory.
    fs::create_directories(dir.path / ".v1_a.docx.novy" / "x");
    EXPECT_THROW(save_edit(stored, "docx", "<p>nový</p>"), SkribonError);
    EXPECT_EQ(read_bytes(stored), before);

    // Saving to a missing stored file fails without creating it.
    EXPECT_THROW(save_edit(dir.path / "chybi.docx", "docx", "<p>x</p>"), SkribonError);
    EXPECT_FALSE(fs::exists(dir.path / "chybi.docx"));
}

TEST(EditorSave, ControlCharactersAndCarriageReturnsStayInStep) {
    TempDir dir;
    fs::path stored = dir.path / "v1_a.docx";
    write_docx({{{run(U"x")}, {}}}, stored);
    // Character 1 is dropped and a carriage return becomes "\n", and the returned text matches
    // what the saved DOCX reads back.
    std::u32string text = save_edit(stored, "docx", "<p>a&#1;b&#13;c</p>");
    EXPECT_EQ(text, U"ab\nc");
    EXPECT_EQ(joined(parse_docx_rich(stored)), text);
}

// Render -> parse -> write -> read gives the same text, and a second save changes nothing.
TEST(EditorSave, CorpusRoundTrip) {
    TempDir dir;
    // Runs the same round trip for a DOCX and a TXT copy of the corpus text.
    for (std::string type : {"docx", "txt"}) {
        fs::path stored = dir.path / ("v1_babicka." + type);
        fs::copy_file(fs::path(SKRIBON_CORPUS_DIR) / ("babicka." + type), stored);
        auto original = get_rich_paragraphs(stored, type);
        std::u32string want = joined(original);

        // Saving the rendered, unedited document must return the text the original read as.
        std::u32string first = save_edit(stored, type, render_editable_html(original, {}));
        EXPECT_EQ(first, want) << type;
        auto reread = get_rich_paragraphs(stored, type);
        EXPECT_EQ(joined(reread), first) << type;

        std::string bytes = read_bytes(stored);
        std::u32string second = save_edit(stored, type, render_editable_html(reread, {}));
        EXPECT_EQ(second, first) << type;
        auto again = get_rich_paragraphs(stored, type);
        EXPECT_EQ(again, reread) << type;
        // The second save must give identical TXT bytes; for DOCX only document.xml is compared,
        // read from the bytes of the first save.
        if (type == "txt") {
            EXPECT_EQ(read_bytes(stored), bytes);
        } else {
            EXPECT_EQ(docx::Package::open(stored).read("word/document.xml"),
                      docx::Package::from_bytes(bytes, "x").read("word/document.xml"));
        }
    }
}

TEST(EditorSave, WrittenDocxOpensInLibreOffice) {
    // Skipped when no LibreOffice executable is available.
    SKIP_WITHOUT_SOFFICE();
    TempDir dir;
    fs::path stored = dir.path / "kniha.docx";
    write_docx(
        parse_editable_html("<p>Žluťoučký <b>kůň</b> „úpěl“</p><p><br></p>"
                            "<p style=\"text-align: center;\"><i>* * *</i></p><p>a<br>b</p>"),
        stored);
    // LibreOffice converts the written file to plain text; an empty path means it could not open
    // it.
    fs::path converted = test_support::soffice_convert(stored, dir.path / "lo", "txt:Text");
    ASSERT_FALSE(converted.empty()) << "LibreOffice did not open the file";
    std::string txt = read_bytes(converted);
    // A leading UTF-8 BOM and all carriage returns are removed so the comparison does not depend
    // on platform line endings.
    if (txt.rfind("\xEF\xBB\xBF", 0) == 0) txt.erase(0, 3);
    std::erase(txt, '\r');
    // The blank paragraph gives an empty line, the centred italic separator its own line, and the
    // br a line break inside a paragraph.
    EXPECT_EQ(txt, "Žluťoučký kůň „úpěl“\n\n* * *\na\nb\n");
}

TEST(EditorCli, HtmlCommandRendersAFile) {
    TempDir dir;
    write_bytes(dir.path / "a.txt", "Řekl \"Ne...\"\n\n\n\n* * *\n\nDál <x>");
    // Runs the html command with a project directory that has no dictionary, so only typography
    // marks appear.
    auto run = test_support::run_skribon({"--project-dir", platform::path_to_utf8(dir.path), "html",
                                          platform::path_to_utf8(dir.path / "a.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Removes carriage returns so the output compares the same on every platform.
    std::erase(run.out, '\r');
    // No dictionary in this project directory: typography marks only.
    EXPECT_EQ(run.out,
              "<p class=\"no-indent\">Řekl <mark class=\"typo-warning\" data-word=\"&quot;\" "
              "title=\"rovné uvozovky → české\">&quot;</mark>Ne<mark class=\"typo-warning\" "
              "data-word=\"...\" title=\"trojtečka → elipsa\">...</mark><mark "
              "class=\"typo-warning\" data-word=\"&quot;\" title=\"rovné uvozovky → "
              "české\">&quot;</mark></p><p class=\"blank-line\"><br></p>"
              "<p class=\"no-indent\">* * *</p><p class=\"no-indent\">Dál &lt;x&gt;</p>\n");
    // A file that does not exist must end the command with a nonzero status.
    EXPECT_NE(
        test_support::run_skribon({"html", platform::path_to_utf8(dir.path / "nic.txt")}).status,
        0);
}

TEST(EditorSave, ConcurrentSavesLeaveOneCompleteFile) {
    TempDir dir;
    fs::path stored = dir.path / "v1_a.docx";
    write_docx({{{run(U"x")}, {}}}, stored);
    // Two contents of different lengths, so a mix or a cut-off write would read back as neither.
    std::string a = "<p>" + std::string(20000, 'a') + "</p>";
    std::string b = "<p>" + std::string(30000, 'b') + "</p>";
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { save_edit(stored, "docx", i % 2 ? a : b); });
    for (auto& t : threads) t.join();
    std::u32string text = joined(parse_docx_rich(stored));
    // Whichever save finishes last, the stored file must read back as one whole content.
    EXPECT_TRUE(text == std::u32string(20000, U'a') || text == std::u32string(30000, U'b'));
}
