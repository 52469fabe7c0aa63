// Comments written into a DOCX: anchored on exactly their text across runs, hyperlinks and tabs,
// the text itself unchanged, an earlier export's comments replaced and other people's kept, and
// LibreOffice reading them back.
#include "documents/docx_comments.hpp"

#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>

#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::test_support;
using docx_comments::Comment;

namespace {

// The author marking comments this tool writes: an earlier comment by this author is replaced on
// export, while a comment by anyone else is kept.
constexpr const char* AUTHOR = "Beta Skribon";

// Ahoj tučný svět. / odkaz a<tab>b / (empty) / Konec., the last with a comment by the editor and
// one left by an earlier export.
const char* BODY =
    "<w:p><w:r><w:t xml:space=\"preserve\">Ahoj </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
    "<w:t>tučný</w:t></w:r><w:r><w:t xml:space=\"preserve\"> svět.</w:t></w:r></w:p>"
    "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>odkaz</w:t></w:r></w:hyperlink>"
    "<w:r><w:t xml:space=\"preserve\"> a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>"
    "<w:p/>"
    "<w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>Konec.</w:t></w:r><w:commentRangeEnd "
    "w:id=\"3\"/>"
    "<w:r><w:commentReference w:id=\"3\"/></w:r>"
    "<w:commentRangeStart w:id=\"7\"/><w:r><w:t>!</w:t></w:r><w:commentRangeEnd w:id=\"7\"/>"
    "<w:r><w:commentReference w:id=\"7\"/></w:r></w:p>";

// The comments of an earlier export: id 3 is another author's note on "Konec.", id 7 this tool's
// note on "!".
const char* OLD_COMMENTS =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:comment w:id=\"3\" "
    "w:author=\"Redaktorka\"><w:p><w:r><w:t>Škrtnout?</w:t></w:r></w:p></w:comment>"
    "<w:comment w:id=\"7\" w:author=\"Beta Skribon\"><w:p><w:r><w:t>Starý "
    "nález</w:t></w:r></w:p></w:comment>"
    "</w:comments>";

// Builds rukopis.docx from BODY and adds a comments part to it. That takes a content-type
// override, a relationships part with the hyperlink rId9 used in BODY and the comments part, and
// OLD_COMMENTS as the part itself.
fs::path fixture(const fs::path& dir) {
    auto pkg = make_package(document_xml(BODY));
    auto types = pkg.read("[Content_Types].xml");
    // The override goes in just before the closing </Types>, inside the root element.
    types.insert(types.rfind("</Types>"),
                 "<Override PartName=\"/word/comments.xml\" ContentType=\"application/vnd."
                 "openxmlformats-officedocument.wordprocessingml.comments+xml\"/>");
    pkg.write("[Content_Types].xml", types);
    pkg.write(
        "word/_rels/document.xml.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/hyperlink\" Target=\"https://example.invalid/\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/comments\" Target=\"comments.xml\"/></Relationships>");
    pkg.write("word/comments.xml", OLD_COMMENTS);
    fs::path file = dir / "rukopis.docx";
    pkg.save(file);
    return file;
}

// The text each comment range covers, by comment id, in document order.
std::map<std::string, std::string> anchored_texts(const fs::path& file) {
    // Walks the document tree in order while keeping a set of open comment ids. A range start
    // opens its id and creates its entry, so a point comment still appears with empty text; a
    // range end closes the id. The text of each w:t and each w:tab is added to every id open at
    // that point.
    auto pkg = docx::Package::open(file);
    pugi::xml_document doc;
    const auto& xml = pkg.read("word/document.xml");
    // parse_ws_pcdata keeps whitespace-only text nodes, so a w:t holding only spaces still counts.
    doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    std::map<std::string, std::string> out;
    std::set<std::string> open;
    struct Walker : pugi::xml_tree_walker {
        std::map<std::string, std::string>* out;
        std::set<std::string>* open;
        bool for_each(pugi::xml_node& n) override {
            std::string name = n.name();
            std::string id = n.attribute("w:id").value();
            // The comma operator both opens the id and creates its empty entry.
            if (name == "w:commentRangeStart") open->insert(id), (*out)[id];
            if (name == "w:commentRangeEnd") open->erase(id);
            std::string piece;
            // Only character data directly inside w:t counts, so w:delText and w:instrText add
            // nothing.
            if (n.type() == pugi::node_pcdata && std::string(n.parent().name()) == "w:t")
                piece = n.value();
            if (name == "w:tab") piece = "\t";
            for (const auto& o : *open) (*out)[o] += piece;
            return true;
        }
    } w;
    w.out = &out;
    w.open = &open;
    doc.traverse(w);
    return out;
}

}  // namespace

TEST(DocxComments, AnchorsOnTheirTextAndReplacesAnEarlierExport) {
    auto dir = make_temp_dir("komentare");
    fs::path source = fixture(dir);
    auto text = document_parser::parse_docx(source);
    // The empty paragraph gives four line feeds in a row, and the existing comment ranges add no
    // text.
    ASSERT_EQ(text, U"Ahoj tučný svět.\n\nodkaz a\tb\n\n\n\nKonec.!");
    size_t p2 = text.find(U"odkaz");
    // Offsets count UTF-32 characters of the parsed text, end excluded. {2, 12} covers "oj tučný
    // s", ten characters starting after "Ah". With p2 at the start of "odkaz", p2 + 7 is the tab.
    // The range {p2 + 7, p2 + 400} therefore stops at the paragraph end and covers only "\tb".
    std::vector<Comment> comments = {
        {2, 12, "přes hranici běhů"},                // "oj tučný s"
        {0, 0, "na začátku"},                        // a point
        {p2 + 3, p2 + 9, "přes odkaz a tabulátor"},  // "az a\tb"
        {p2 + 11, p2 + 11, "v prázdném odstavci"},
        {p2 + 7, p2 + 400, "za konec odstavce"},  // cut to "\tb"
    };
    fs::path out = dir / "pro_redaktora.docx";
    docx_comments::write_with_comments(source, comments, AUTHOR, out);

    // Writing comments must leave the parsed text exactly as before.
    EXPECT_EQ(document_parser::parse_docx(out), text);
    // The other author's comment comes first, then ours in the order given; the earlier "Starý
    // nález" is gone.
    auto read = docx_comments::read_comments(out);
    std::vector<std::pair<std::string, std::string>> expected = {{"Redaktorka", "Škrtnout?"}};
    for (const auto& c : comments) expected.emplace_back(AUTHOR, c.text);
    EXPECT_EQ(read, expected);

    auto anchored = anchored_texts(out);
    EXPECT_EQ(anchored["3"], "Konec.");
    std::vector<std::string> ours;
    for (const auto& [id, t] : anchored)
        if (id != "3") ours.push_back(t);
    // Besides id 3 there are exactly our five ranges, with the two point comments empty, and none
    // of them covers "!".
    EXPECT_EQ(ours, (std::vector<std::string>{"oj tučný s", "", "az a\tb", "", "\tb"}));
    // Bold stays on exactly the bold word after the runs were cut.
    std::string xml = docx::Package::open(out).read("word/document.xml");
    // The first comment starts and ends inside the neighbouring runs, yet "tučný" keeps one whole
    // bold run.
    EXPECT_NE(xml.find("<w:r><w:rPr><w:b/></w:rPr><w:t>tučný</w:t></w:r>"), std::string::npos)
        << xml;

    // Exporting the export again replaces our comments instead of adding to them.
    fs::path again = dir / "znovu.docx";
    // Exporting the export again leaves one comment of ours instead of adding to the five.
    docx_comments::write_with_comments(out, {{0, 4, "jen jeden"}}, AUTHOR, again);
    EXPECT_EQ(docx_comments::read_comments(again),
              (std::vector<std::pair<std::string, std::string>>{{"Redaktorka", "Škrtnout?"},
                                                                {AUTHOR, "jen jeden"}}));
    EXPECT_EQ(document_parser::parse_docx(again), text);
    fs::remove_all(dir);
}

TEST(DocxComments, FileWithoutCommentsGetsThePartAndLibreOfficeReadsThem) {
    // The test is skipped when the office converter is not available.
    SKIP_WITHOUT_SOFFICE();
    auto dir = make_temp_dir("komentare-lo");
    fs::path source = dir / "holy.docx";
    write_docx(source,
               paragraphs({"Babička měla syna a dvě dcery.", "Druhý odstavec, pěkně dlouhý."}));
    fs::path out = dir / "pro_redaktora.docx";
    // The first paragraph has 30 characters and two line feeds follow it, so offset 32 is the
    // first letter of the second paragraph.
    docx_comments::write_with_comments(
        source, {{8, 13, "Opakování slova „měla“."}, {32, 38, "Druhá poznámka"}}, AUTHOR, out);
    EXPECT_EQ(document_parser::parse_docx(out), document_parser::parse_docx(source));

    fs::path flat = soffice_convert(out, dir / "lo", "fodt");
    ASSERT_FALSE(flat.empty()) << "LibreOffice did not open the file";
    std::string odt = read_file(flat);
    size_t annotations = 0;
    // The trailing space in the search skips <office:annotation-end>, so each comment is counted
    // once.
    for (size_t at = odt.find("<office:annotation "); at != std::string::npos;
         at = odt.find("<office:annotation ", at + 1))
        ++annotations;
    EXPECT_EQ(annotations, 2u);
    EXPECT_NE(odt.find("<dc:creator>Beta Skribon</dc:creator>"), std::string::npos);
    EXPECT_NE(odt.find("Opakování slova „měla“."), std::string::npos);
    EXPECT_NE(odt.find("Druhá poznámka"), std::string::npos);

    // A plain-text export checks that both paragraphs survive in the converter's reading.
    fs::path txt = soffice_convert(out, dir / "lo-txt", "txt:Text");
    ASSERT_FALSE(txt.empty());
    std::string lo = read_file(txt);
    EXPECT_NE(lo.find("Babička měla syna a dvě dcery."), std::string::npos);
    EXPECT_NE(lo.find("Druhý odstavec, pěkně dlouhý."), std::string::npos);
    fs::remove_all(dir);
}

TEST(DocxComments, ManyCommentsInOneLongRunCutItAtEveryBorder) {
    // One run of accented text cut at many, overlapping borders in one pass: every comment
    // covers exactly its characters, and the run's properties go with every piece.
    auto dir = make_temp_dir("komentare_beh");
    // One italic run carrying an attribute, holding text, a tab and more text, so every cut must
    // copy both the attribute and the properties.
    auto pkg = make_package(
        document_xml("<w:p><w:r w:rsidR=\"00A1\"><w:rPr><w:i/></w:rPr><w:t>Žluťoučký kůň úpěl</w:t>"
                     "<w:tab/><w:t xml:space=\"preserve\"> ďábelské ódy.</w:t></w:r></w:p>"));
    fs::path source = dir / "beh.docx";
    pkg.save(source);
    const std::u32string text = document_parser::parse_docx(source);
    ASSERT_EQ(text, U"Žluťoučký kůň úpěl\t ďábelské ódy.");
    // The comments overlap, so the run is cut at every border from 0 to 33 in a single pass.
    std::vector<Comment> comments = {
        {0, 9, "a"}, {4, 13, "b"}, {10, 13, "c"}, {14, 20, "d"}, {21, 29, "e"}, {30, 33, "f"},
    };
    fs::path out = dir / "pro_redaktora.docx";
    docx_comments::write_with_comments(source, comments, AUTHOR, out);
    EXPECT_EQ(document_parser::parse_docx(out), text);
    std::vector<std::string> anchored;
    for (const auto& [id, t] : anchored_texts(out)) anchored.push_back(t);
    std::vector<std::string> expected;
    for (const auto& c : comments)
        expected.push_back(to_utf8(text.substr(c.start, c.end - c.start)));
    EXPECT_EQ(anchored, expected);
    // Every piece of the cut run is still italic.
    std::string xml = docx::Package::open(out).read("word/document.xml");
    size_t runs = 0, italic = 0;
    // Searching for "<w:r " matches only runs written with attributes, like the pieces of the
    // source run; the comment-reference runs written as "<w:r>" are not counted.
    for (size_t at = xml.find("<w:r "); at != std::string::npos; at = xml.find("<w:r ", at + 1)) {
        ++runs;
        // The run's properties must come directly after its opening tag.
        if (xml.compare(xml.find('>', at) + 1, 16, "<w:rPr><w:i/></w") == 0) ++italic;
    }
    // More than six pieces shows the run was really cut.
    EXPECT_GT(runs, 6u);
    EXPECT_EQ(italic, runs) << xml;
    fs::remove_all(dir);
}
