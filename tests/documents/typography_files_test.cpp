/*
 * Tests the typography fixer, which reads a DOCX or TXT source, writes a corrected copy to a
 * separate output path and returns a ChangeLog whose entries carry a location, the text before and
 * after, and the names of the rules applied. Most tests start from the typo_formatting.docx
 * fixture and replace only word/document.xml, so every other part of the package comes along
 * unchanged. Each test then reads the written file back through document_parser, which is how
 * intake sees it, and for DOCX also inspects document.xml with pugixml to confirm that runs,
 * properties and non-text elements survive. The randomized test uses a fixed seed, so its runs are
 * the same on every execution.
 */
#include "documents/typography_files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <random>

#include "analysis/typography_detail.hpp"
#include "app/ingest.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"
#include "store/paths.hpp"

using namespace skribon::typography_service;
using namespace skribon::typography_service::detail;
using skribon::ingest::apply_typography_fixes;
using skribon::from_utf8;
using skribon::to_utf8;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode, so CR LF line ends and encoded bytes are compared exactly as written.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps "\n" from being translated on Windows, so each case feeds the fixer exactly
// the bytes it lists.
void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A fresh directory per instance, removed on destruction; the loops below create one per case, so
// no case sees another's output.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id separates parallel test processes, and this shared counter separates
        // instances within one process.
        static std::atomic<int> n{0};
        path = fs::temp_directory_path() /
               ("skribon_typo_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The plain text of a DOCX as the intake reads it.
std::string docx_plain_text(const fs::path& p) {
    // The parser returns UTF-32; converting to UTF-8 lets the expectations be plain string
    // literals and gives readable failure output.
    return to_utf8(skribon::document_parser::parse_docx(p));
}

const fs::path FIXTURES = SKRIBON_FIXTURES_DIR;

}  // namespace

// One pass over the fixture checks the source, the plain text, the log and the XML structure of
// the result together.
TEST(TypographyFiles, DocxKeepsFormattingLinksBreaksAndPageSetup) {
    TempDir dir;
    fs::path source = FIXTURES / "typo_formatting.docx";
    std::string source_bytes = read_bytes(source);
    fs::path out = dir.path / "out.docx";
    ChangeLog log = fix_docx_file(source, out);

    // The source is read again after the call to prove that the fixer writes only to the output
    // path.
    EXPECT_EQ(read_bytes(source), source_bytes) << "the source must stay as it was";

    // Paragraphs are joined with "\n\n", so each blank paragraph shows up as an empty stretch
    // between separators; the ten paragraphs here match the ten w:p elements asserted below.
    const std::string want_text =
        "Řekl „Ahoj“ a\u00A0šel…\n\n"
        "– Ano\tv\u00A0lese\n10\u00A0kg\n\n"
        "Viz \"odkaz\" tam – zde\n\n"
        "\n\n"                 // the first blank paragraph of the series
        "\n\n"                 // the page break paragraph
        "Konec…„Nová\n\n"
        "\n\n"                 // blank, kept: it follows text
        "\n\n"                 // the section's paragraph
        "- Ne.\n\n"
        "Hotovo.";
    EXPECT_EQ(docx_plain_text(out), want_text);

    // Locations number the source's paragraphs, counted before blank lines are collapsed: "Konec"
    // is paragraph 8 in the source, and with 2 blank paragraphs removed it becomes the sixth,
    // ps[5], in the output. Paragraph 1 yields two entries because its fixes fall in two different
    // runs.
    const std::vector<TypographyChange> want_log = {
        {"odstavec 1", "\"Ahoj", "„Ahoj", {"quotes"}},
        {"odstavec 1",
         "\" a  šel...",
         "“ a\u00A0šel…",
         {"spaces", "preposition", "quotes", "ellipsis"}},
        {"odstavec 2",
         "- Ano\tv  lese\n10 kg",
         "– Ano\tv\u00A0lese\n10\u00A0kg",
         {"spaces", "unit", "preposition", "line_dash"}},
        {"odstavec 3", "Viz  ", "Viz ", {"spaces"}},
        {"odstavec 3", " tam - zde", " tam – zde", {"dash"}},
        {"odstavec 8", "Konec...\"Nová", "Konec…„Nová", {"quotes", "ellipsis"}},
        {"prázdné řádky",
         "2 nadbytečných prázdných odstavců za sebou",
         "sloučeno na jeden prázdný odstavec",
         {"blank_lines"}},
    };
    // Comparing pretty-printed JSON checks the order of entries as well and shows the whole log as
    // a readable diff on failure.
    EXPECT_EQ(to_json(log).dump(2), to_json(want_log).dump(2));

    auto pkg = skribon::docx::Package::open(out);
    std::string xml = pkg.read("word/document.xml");
    // rfind at position 0 is a prefix test: the XML declaration must still open the rewritten
    // part.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u);
    pugi::xml_document doc;
    // parse_ws_pcdata keeps whitespace-only text nodes, which would otherwise be dropped from runs
    // holding only spaces.
    ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    auto body = doc.child("w:document").child("w:body");
    std::vector<pugi::xml_node> ps;
    for (auto p : body.children("w:p")) ps.push_back(p);
    // Ten paragraphs, fewer than the source holds, because the series of blank paragraphs was
    // collapsed.
    ASSERT_EQ(ps.size(), 10u);

    // Paragraph 1: alignment and the bold and italic runs stay, with the fixed text in them.
    EXPECT_STREQ(ps[0].child("w:pPr").child("w:jc").attribute("w:val").value(), "both");
    // r1 is the paragraph's second run; the run before it is not checked.
    auto r1 = ps[0].child("w:r").next_sibling("w:r");
    EXPECT_TRUE(r1.child("w:rPr").child("w:b"));
    EXPECT_EQ(std::string(r1.child("w:t").text().get()), "„Ahoj");
    auto r2 = r1.next_sibling("w:r");
    EXPECT_TRUE(r2.child("w:rPr").child("w:i"));
    EXPECT_EQ(std::string(r2.child("w:t").text().get()), "“ a\u00A0šel…");
    EXPECT_EQ(std::string_view(r2.first_child().name()), "w:rPr") << "properties come first";

    // Paragraph 2: the run keeps its tab and its break as elements, in order.
    std::vector<std::string> names;
    for (auto e : ps[1].child("w:r").children()) names.emplace_back(e.name());
    // The source text "Ano\tv lese\n10 kg" stays split into three w:t elements around a w:tab and
    // a w:br.
    EXPECT_EQ(names, (std::vector<std::string>{"w:rPr", "w:t", "w:tab", "w:t", "w:br", "w:t"}));

    // Paragraph 3: the hyperlink with its relationship and its untouched run.
    auto link = ps[2].child("w:hyperlink");
    // The relationship id has to match the rels part, which is copied unchanged; the link's own
    // text keeps its straight quotes, as the expected plain text shows.
    EXPECT_STREQ(link.attribute("r:id").value(), "rId9");
    EXPECT_STREQ(link.child("w:r").child("w:t").text().get(), "\"odkaz\"");

    // Paragraph 5 holds the page break; paragraph "Konec" keeps its break between the fixed texts.
    EXPECT_STREQ(ps[4].child("w:r").child("w:br").attribute("w:type").value(), "page");
    names.clear();
    std::vector<std::string> texts;
    // Element names and texts are collected separately, so the order check and the text check fail
    // independently.
    for (auto e : ps[5].child("w:r").children()) {
        names.emplace_back(e.name());
        if (names.back() == "w:t") texts.emplace_back(e.text().get());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"w:rPr", "w:t", "w:br", "w:t"}));
    // The ellipsis and the opening quotation mark are each fixed inside their own w:t, on either
    // side of the break.
    EXPECT_EQ(texts, (std::vector<std::string>{"Konec…", "„Nová"}));
    EXPECT_TRUE(ps[5].child("w:r").child("w:rPr").child("w:b"));

    // Both sections keep their page setup.
    auto landscape = ps[7].child("w:pPr").child("w:sectPr");
    // The eighth output paragraph ends the landscape section, so its sectPr sits in its paragraph
    // properties.
    ASSERT_TRUE(landscape);
    EXPECT_STREQ(landscape.child("w:pgSz").attribute("w:orient").value(), "landscape");
    EXPECT_STREQ(body.child("w:sectPr").child("w:pgSz").attribute("w:w").value(), "11906");

    // The other parts are copied as they were.
    auto src = skribon::docx::Package::open(source);
    // The same part names and byte-identical relationships show that only document.xml was
    // rewritten.
    EXPECT_EQ(pkg.names(), src.names());
    EXPECT_EQ(pkg.read("word/_rels/document.xml.rels"), src.read("word/_rels/document.xml.rels"));
}

// When nothing needs fixing, the log is empty and document.xml must equal the input string byte
// for byte, declaration and self-closing elements included, so an unchanged document is not
// reformatted.
TEST(TypographyFiles, DocxNeedingNoFixIsCopiedUnchanged) {
    TempDir dir;
    // Build a package whose only paragraphs need nothing.
    skribon::docx::Package src = skribon::docx::Package::open(FIXTURES / "typo_formatting.docx");
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>Dobrý den.</w:t></w:r></w:p><w:p/><w:sectPr/></w:body>"
        "</w:document>";
    src.write("word/document.xml", xml);
    fs::path in = dir.path / "in.docx";
    src.save(in);
    fs::path out = dir.path / "out.docx";
    EXPECT_TRUE(fix_docx_file(in, out).empty());
    EXPECT_EQ(skribon::docx::Package::open(out).read("word/document.xml"), xml);
}

// Between A and B there are three blank paragraphs, one holding only a space; a single empty one
// is kept. The closing empty paragraph goes as well, while the tab-and-break paragraph stays
// because it reads as "\t\n". The one log entry reports 3, which is the two extra paragraphs of
// the middle series plus the trailing one.
TEST(TypographyFiles, DocxBlankSeriesCollapsesToOne) {
    TempDir dir;
    skribon::docx::Package src = skribon::docx::Package::open(FIXTURES / "typo_formatting.docx");
    auto para = [](const std::string& t) {
        return "<w:p><w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r></w:p>";
    };
    src.write("word/document.xml",
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
              "<w:body>" + para("A") + para("") + para("") + para(" ") + para("B") +
              "<w:p><w:r><w:tab/><w:br/></w:r></w:p><w:p/></w:body></w:document>");
    fs::path in = dir.path / "in.docx";
    src.save(in);
    fs::path out = dir.path / "out.docx";
    ChangeLog log = fix_docx_file(in, out);
    EXPECT_EQ(docx_plain_text(out), "A\n\n\n\nB\n\n\t\n");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (TypographyChange{"prázdné řádky",
                                        "3 nadbytečných prázdných odstavců za sebou",
                                        "sloučeno na jeden prázdný odstavec",
                                        {"blank_lines"}}));
}

// A source that is no ZIP package raises SkribonError before any output file exists.
TEST(TypographyFiles, DocxThatIsNoPackageFailsWithoutOutput) {
    TempDir dir;
    fs::path in = dir.path / "kniha.docx";
    write_bytes(in, "toto není zip");
    fs::path out = dir.path / "out.docx";
    EXPECT_THROW(fix_docx_file(in, out), skribon::SkribonError);
    EXPECT_FALSE(fs::exists(out));
}

// Output is always UTF-8 with CR LF. "A" followed by six newlines and "B" holds two blank
// paragraphs, which collapse to one; with five newlines there is only one blank paragraph, so
// nothing is reported and only the line ends change. Line-level fixes are located as "řádek N",
// and empty input gives empty output and an empty log.
TEST(TypographyFiles, TxtLinesAndBlankParagraphs) {
    struct Case {
        std::string in;
        std::string want;  // as written: UTF-8 with CR LF
        std::vector<std::string> locations;
    };
    const std::vector<Case> cases = {
        {"A\n\n\n\n\n\nB", "A\r\n\r\n\r\n\r\nB", {"prázdné řádky"}},
        {"A\n\n\n\n\nB", "A\r\n\r\n\r\n\r\n\r\nB", {}},
        {"A\n\n\n\n", "A\r\n\r\n", {"prázdné řádky"}},
        {"\n\n", "", {"prázdné řádky"}},
        {"- Ahoj\r\n- Nazdar", "– Ahoj\r\n– Nazdar", {"řádek 1", "řádek 2"}},
        // an odd quotation mark does not carry over to the next line
        {"\"A\n\"B\"", "„A\r\n„B“", {"řádek 1", "řádek 2"}},
        {"A\rB\r\n", "A\r\nB\r\n", {}},
        {"\xEF\xBB\xBFText", "\xEF\xBB\xBFText", {}},
        {"", "", {}},
    };
    // Each case gets its own directory, so an output from an earlier case cannot satisfy a later
    // one.
    for (const auto& c : cases) {
        TempDir dir;
        fs::path in = dir.path / "in.txt";
        write_bytes(in, c.in);
        fs::path out = dir.path / "out.txt";
        ChangeLog log = fix_txt_file(in, out);
        EXPECT_EQ(read_bytes(out), c.want) << c.in;
        std::vector<std::string> locations;
        for (const auto& e : log) locations.push_back(e.location);
        EXPECT_EQ(locations, c.locations) << c.in;
    }
}

// The fixture is in Windows-1250; the result is written as UTF-8, and each log entry quotes the
// decoded text before the fix.
TEST(TypographyFiles, TxtInWindows1250ComesOutAsUtf8) {
    TempDir dir;
    fs::path out = dir.path / "out.txt";
    ChangeLog log = fix_txt_file(FIXTURES / "typo_cp1250.txt", out);
    EXPECT_EQ(read_bytes(out),
              "Příliš žluťoučký kůň úpěl „ďábelské“ ódy…\r\n"
              "Šárka a\u00A0Ťuk – 5 %.\r\n");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].before, "Šárka a  Ťuk - 5 %.");
    EXPECT_EQ(log[1].changes, (std::vector<std::string>{"spaces", "preposition", "dash"}));
}

// paths::load points the store at the temporary directory; removing the exports directory first
// makes the call create it again.
TEST(TypographyFiles, ApplyWritesToExportsAndDispatchesOnType) {
    TempDir dir;
    skribon::paths::load(dir.path);
    fs::remove_all(skribon::paths::exports_dir());  // created again when needed
    fs::path txt = dir.path / "in.txt";
    write_bytes(txt, "Bez chyby.");

    // The export is named manuscript_<id>_v<version>_typografie.<ext>; a text needing no fix still
    // gets a file and an empty log.
    auto r = apply_typography_fixes(txt, "txt", 7, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, skribon::paths::exports_dir() / "manuscript_7_v3_typografie.txt");
    EXPECT_TRUE(r->second.empty());
    EXPECT_EQ(read_bytes(r->first), "Bez chyby.");

    // Type "doc" is processed as DOCX, so the export takes the .docx extension.
    auto d = apply_typography_fixes(FIXTURES / "typo_formatting.docx", "doc", 7, 4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->first.filename(), "manuscript_7_v4_typografie.docx");
    EXPECT_FALSE(d->second.empty());

    // An unsupported type returns an empty result and writes no export.
    EXPECT_FALSE(apply_typography_fixes(txt, "pdf", 7, 5));
    EXPECT_FALSE(fs::exists(skribon::paths::exports_dir() / "manuscript_7_v5_typografie.pdf"));
}

// The helper returns the collapsed text and the number removed. Whitespace-only paragraphs count
// as blank: in "A\n\n \n\n\t\n\nB" the " " and "\t" paragraphs form a series of two, the first is
// kept and 1 is removed; "\n\n" is two empty paragraphs that collapse to "".
TEST(TypographyFiles, CollapseTxtParagraphs) {
    struct Case {
        std::u32string in, want;
        size_t removed;
    };
    for (const auto& c : std::vector<Case>{{U"A\n\n\n\n\n\nB", U"A\n\n\n\nB", 1},
                                           {U"A\n\n \n\n\t\n\nB", U"A\n\n \n\nB", 1},
                                           {U"\n\n", U"", 1},
                                           {U"A\n\nB", U"A\n\nB", 0},
                                           {U"", U"", 0}}) {
        // The collapsed text and the removed count come back as a pair.
        auto [text, removed] = _collapse_blank_paragraphs_txt(c.in);
        EXPECT_EQ(to_utf8(text), to_utf8(c.want));
        EXPECT_EQ(removed, c.removed);
    }
}

TEST(TypographyFiles, RunRewriteKeepsNonTextContentInPlace) {
    struct Case {
        std::string run;   // run content after its properties
        std::string want;  // the rewritten run, element by element
    };
    const std::vector<Case> cases = {
        // a tab that the preposition rule consumes goes; the new text carries the no-break space
        {"<w:t>v</w:t><w:tab/><w:t>domě</w:t>", "t[v\u00A0domě]"},
        // a field mark inside a collapsed double space lands after the remaining space
        {"<w:t xml:space=\"preserve\">a </w:t><w:fldChar w:fldCharType=\"begin\"/>"
         "<w:t xml:space=\"preserve\"> b...</w:t>",
         "t[a\u00A0]|fldChar|t[b…]"},
        // a note reference right before a replaced stretch stays before it
        {"<w:t>Ahoj</w:t><w:footnoteReference w:id=\"1\"/><w:t>...</w:t>",
         "t[Ahoj]|footnoteReference|t[…]"},
        // a non-breaking hyphen outside any fix is kept as an element
        {"<w:t>pět</w:t><w:noBreakHyphen/><w:t xml:space=\"preserve\">šest \"x\"</w:t>",
         "t[pět]|noBreakHyphen|t[šest „x“]"},
        // one that a dash replaces becomes part of the text
        {"<w:t xml:space=\"preserve\">x </w:t><w:noBreakHyphen/><w:t xml:space=\"preserve\"> b</w:t>",
         "t[x – b]"},
        // a column break and a drawing-like element around fixed text, a line break kept
        {"<w:br w:type=\"column\"/><w:t xml:space=\"preserve\">- A  b</w:t><w:br/><w:t>c</w:t>"
         "<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>",
         "br|t[– A\u00A0b]|br|t[c]|sym"},
    };
    // Each case is a single italic run; the check that w:i survives shows that the run's
    // properties are kept through the rewrite.
    for (const auto& c : cases) {
        TempDir dir;
        skribon::docx::Package src =
            skribon::docx::Package::open(FIXTURES / "typo_formatting.docx");
        src.write("word/document.xml",
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                  "<w:body><w:p><w:r><w:rPr><w:i/></w:rPr>" + c.run +
                  "</w:r></w:p></w:body></w:document>");
        src.save(dir.path / "in.docx");
        fix_docx_file(dir.path / "in.docx", dir.path / "out.docx");
        pugi::xml_document doc;
        doc.load_string(
            skribon::docx::Package::open(dir.path / "out.docx").read("word/document.xml").c_str(),
            pugi::parse_default | pugi::parse_ws_pcdata);
        auto run = doc.child("w:document").child("w:body").child("w:p").child("w:r");
        ASSERT_TRUE(run.child("w:rPr").child("w:i")) << c.run;
        std::string got;
        for (auto e : run.children()) {
            // substr(2) drops the "w:" prefix; text elements print as t[...] and the parts are
            // joined with "|", matching the notation of the cases.
            std::string name = std::string(e.name()).substr(2);
            if (name == "rPr") continue;
            if (!got.empty()) got += "|";
            got += name;
            if (name == "t") got += "[" + std::string(e.text().get()) + "]";
        }
        EXPECT_EQ(got, c.want) << c.run;
    }
}

// Random runs built from corpus text with typewriter habits and non-text content mixed in: every
// rewritten run must read as the fixed text of the original, and keep all its non-text elements
// in their order.
TEST(TypographyFiles, RewrittenRunsReadAsTheirFixedText) {
    // The slice taken below starts 20000 characters in, so the corpus must be longer than that.
    std::ifstream in(fs::path(SKRIBON_CORPUS_DIR) / "babicka.txt", std::ios::binary);
    std::string corpus((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string text = from_utf8(corpus).substr(20000, 20000);

    // A fixed seed makes the generated runs, and any failure, repeat exactly.
    std::mt19937 rng(12345);
    const std::vector<std::string> habits = {"  ", "...", " - ", "\"", "- ", " a ", "5 kg", "\t"};
    const std::vector<std::string> marks = {"<w:fldChar w:fldCharType=\"begin\"/>",
                                            "<w:br w:type=\"page\"/>", "<w:softHyphen/>",
                                            "<w:footnoteReference w:id=\"2\"/>"};
    std::string body;
    std::vector<std::u32string> before;  // each run's text
    std::vector<std::vector<std::string>> kept;  // each run's non-text elements, in order
    size_t pos = 0;
    for (int p = 0; p < 60; ++p) {
        body += "<w:p>";
        for (int r = 0; r < 3; ++r) {
            std::string xml = "<w:r><w:rPr><w:b/></w:rPr>";
            std::u32string run_text;
            std::vector<std::string> run_marks;
            for (int piece = 0; piece < 6; ++piece) {
                // Each piece takes 0 to 11 characters of the corpus; pos wraps before the last 20
                // characters, so reading continues from the start of the slice.
                size_t len = rng() % 12;
                std::u32string chunk = text.substr(pos, len);
                pos = (pos + len) % (text.size() - 20);
                std::string add = to_utf8(chunk);
                if (rng() % 2) add += habits[rng() % habits.size()];
                // A third of the pieces end with a w:tab or w:br, which the parser reads as "\t"
                // or "\n"; run_text records that character so it matches the run.
                if (rng() % 3 == 0) {
                    // a tab or break as an element
                    xml += "<w:t xml:space=\"preserve\">" + add + "</w:t>";
                    run_text += from_utf8(add);
                    bool tab = rng() % 2;
                    xml += tab ? "<w:tab/>" : "<w:br/>";
                    run_text += tab ? U'\t' : U'\n';
                    continue;
                }
                // Escaping & and < keeps the corpus text well formed inside w:t.
                std::string escaped;
                for (char ch : add) escaped += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : std::string(1, ch);
                xml += "<w:t xml:space=\"preserve\">" + escaped + "</w:t>";
                run_text += from_utf8(add);
                if (rng() % 3 == 0) {
                    const std::string& m = marks[rng() % marks.size()];
                    xml += m;
                    // Keeps the element name: for "<w:softHyphen/>" the first space or slash is at
                    // 13, so substr(1, 12) gives "w:softHyphen".
                    run_marks.push_back(m.substr(1, m.find_first_of(" /") - 1));
                }
            }
            xml += "</w:r>";
            body += xml;
            before.push_back(run_text);
            kept.push_back(run_marks);
        }
        body += "</w:p>";
    }

    TempDir dir;
    skribon::docx::Package src = skribon::docx::Package::open(FIXTURES / "typo_formatting.docx");
    src.write("word/document.xml",
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
              "<w:body>" + body + "</w:body></w:document>");
    src.save(dir.path / "in.docx");
    ChangeLog log = fix_docx_file(dir.path / "in.docx", dir.path / "out.docx");
    // More than 20 entries shows that the habits were actually fixed, not merely passed through.
    EXPECT_GT(log.size(), 20u);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        skribon::docx::Package::open(dir.path / "out.docx").read("word/document.xml").c_str(),
        pugi::parse_default | pugi::parse_ws_pcdata));
    // i walks the runs of all paragraphs in document order, indexing before and kept.
    size_t i = 0;
    for (auto p : doc.child("w:document").child("w:body").children("w:p")) {
        // The expected texts: each run through its own passes, the quotation marks over the
        // paragraph.
        std::vector<std::u32string> expected;
        std::u32string paragraph;
        size_t runs = 0;
        for (auto r = p.child("w:r"); r; r = r.next_sibling("w:r")) ++runs;
        ASSERT_LE(i + runs, before.size());
        // Each run is fixed on its own, the first run flagged as the paragraph's start; the
        // quotation marks are then set over the joined paragraph, as the fixer does.
        for (size_t k = 0; k < runs; ++k) {
            expected.push_back(
                detail::fix_segment_before_quotes(before[i + k], k == 0, nullptr).text);
            paragraph += expected.back();
        }
        fix_paragraph_quotes(paragraph, false);
        // Cutting the paragraph back at the earlier run lengths relies on the quotation pass
        // keeping the paragraph's length.
        for (size_t k = 0, at = 0; k < runs; at += expected[k].size(), ++k)
            expected[k] = paragraph.substr(at, expected[k].size());
        size_t index = 0;
        for (auto r : p.children("w:r")) {
            ASSERT_LT(i, before.size());
            const std::u32string& want = expected[index++];
            // _run_text reads the run as the parser does, tabs and breaks included, so this
            // compares exactly what intake would see.
            EXPECT_EQ(to_utf8(skribon::document_parser::detail::_run_text(r)), to_utf8(want)) << i;
            std::vector<std::string> marks_after;
            for (auto e : r.children()) {
                std::string n = e.name();
                // Plain w:br elements are left out, since tab and line breaks may be consumed by
                // fixes; only the marks placed from the list are compared.
                if (n == "w:fldChar" || n == "w:softHyphen" || n == "w:footnoteReference" ||
                    (n == "w:br" && std::string_view(e.attribute("w:type").value()) == "page"))
                    marks_after.push_back(n);
            }
            EXPECT_EQ(marks_after, kept[i]) << i;
            EXPECT_STREQ(r.first_child().name(), "w:rPr") << i;
            ++i;
        }
    }
    // Every generated run must be found again, with none added or lost.
    EXPECT_EQ(i, before.size());
}

// The pass hands back the corrected text, so an upload need not read the file it wrote again:
// it must be exactly what the reader finds in that file.
TEST(TypographyFiles, HandedBackTextIsWhatTheWrittenFileReads) {
    TempDir dir;
    std::u32string docx_text, txt_text;
    fix_docx_file(FIXTURES / "typo_formatting.docx", dir.path / "out.docx", &docx_text);
    EXPECT_EQ(docx_text, skribon::document_parser::parse_docx(dir.path / "out.docx"));
    // The input carries CR LF line ends, a run of blank lines and a doubled space, so the text
    // handed back differs from the source in several ways.
    write_bytes(dir.path / "in.txt", "\xEF\xBB\xBF\"Ahoj\" - rekl...\r\n\r\n\r\n\r\nKonec  tady.");
    fix_txt_file(dir.path / "in.txt", dir.path / "out.txt", &txt_text);
    EXPECT_EQ(txt_text, skribon::document_parser::parse_txt(dir.path / "out.txt"));
}

// Quotation marks are decided over the whole paragraph, even when runs split the text right at the
// marks.
TEST(TypographyFiles, DocxQuotesLookAcrossTheRunsOfTheirParagraph) {
    TempDir dir;
    skribon::docx::Package src = skribon::docx::Package::open(FIXTURES / "typo_formatting.docx");
    auto run = [](const std::string& t) {
        return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>";
    };
    src.write(
        "word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>"
        // a quotation over two paragraphs: each paragraph opens, the last one closes
        "<w:p>" +
            run("\"Byl jednou ") + run("jeden král,") +
            "</w:p>"
            "<w:p>" +
            run("\"měl tři dcery.") + run("\"") +
            "</w:p>"
            // runs split right at the marks
            "<w:p>" +
            run("Řekl \"ahoj") + run("\" jen 'tak") + run("'.") +
            "</w:p>"
            "</w:body></w:document>");
    fs::path in = dir.path / "in.docx";
    src.save(in);
    fs::path out = dir.path / "out.docx";
    // Log entries come per run: "jeden král," needs nothing and gets none, while the run "\" jen
    // 'tak" both closes the double quotation and opens the nested one, so it carries both rule
    // names.
    ChangeLog log = fix_docx_file(in, out);
    EXPECT_EQ(docx_plain_text(out),
              "„Byl jednou jeden král,\n\n„měl tři dcery.“\n\nŘekl „ahoj“ jen ‚tak‘.");
    std::vector<std::pair<std::string, std::vector<std::string>>> got;
    for (const auto& c : log) got.emplace_back(c.after, c.changes);
    const std::string quotes = "quotes", nested = "nested_quotes";
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                       {"„Byl jednou ", {quotes}},
                       {"„měl tři dcery.", {quotes}},
                       {"“", {quotes}},
                       {"Řekl „ahoj", {quotes}},
                       {"“ jen ‚tak", {quotes, nested}},
                       {"‘.", {nested}},
                   }));
}

// Every curly mark in the novel is straightened, the text is fixed, and the marks come back line
// by line.
TEST(TypographyFiles, StraightenedNovelGetsEveryQuotationMarkBack) {
    std::u32string original =
        skribon::document_parser::parse_txt(fs::path(SKRIBON_CORPUS_DIR) / "babicka.txt");
    std::u32string straight = original;
    for (char32_t& c : straight) {
        if (c == U'„' || c == U'“') c = U'"';
        if (c == U'‚' || c == U'‘') c = U'\'';
    }
    TempDir dir;
    write_bytes(dir.path / "in.txt", to_utf8(straight));
    fix_txt_file(dir.path / "in.txt", dir.path / "out.txt");
    std::u32string fixed = skribon::document_parser::parse_txt(dir.path / "out.txt");

    // The other rules change lengths, never quotation marks: compare the marks line by line.
    auto marks = [](std::u32string_view text) {
        // Starting with one line counts the marks before the first newline too; the size assertion
        // below requires the fixer to keep this text's line count.
        std::vector<std::u32string> lines(1);
        for (char32_t c : text) {
            if (c == U'\n') lines.emplace_back();
            if (std::u32string_view(U"„“‚‘\"'").find(c) != std::u32string_view::npos)
                lines.back().push_back(c);
        }
        return lines;
    };
    std::vector<std::u32string> want = marks(original), have = marks(fixed);
    ASSERT_EQ(have.size(), want.size());
    size_t wrong = 0, total = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        total += want[i].size();
        if (have[i] != want[i]) {
            ++wrong;
            ADD_FAILURE() << "line " << i + 1 << ": " << to_utf8(have[i]) << " instead of "
                          << to_utf8(want[i]);
            // After 11 differing lines the loop stops, which bounds the failure output.
            if (wrong > 10) break;
        }
    }
    EXPECT_EQ(wrong, 0u);
    // More than 3000 marks in total ensures that the comparison covers a substantial amount of
    // quotation.
    EXPECT_GT(total, 3000u);
}
