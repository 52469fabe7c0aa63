/*
 * Tests the document parser and the intake layer. It covers file-type detection from a name, text
 * decoding with UTF-8, Windows-1250 and ISO-8859-2 fallbacks, and reading TXT, DOCX and PDF files
 * into UTF-32 text. DOCX files are built on the fly with the docx_builder helpers and PDFs with
 * cairo, inside a folder the DocumentParserFiles fixture creates and removes for each test.
 * Paragraphs and pages are joined with "\n\n", so an empty paragraph or a blank page adds two more
 * line feeds between its neighbours. The intake cases check that a file whose bytes do not match
 * its suffix is refused with an UnreadableFileError that names the file.
 */
#include "documents/document_parser.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/limits.hpp"
#include "core/unicode.hpp"
#include "documents/intake.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::document_parser;
using skribon::test_support::make_temp_dir;
using skribon::test_support::write_file;

namespace {

class DocumentParserFiles : public ::testing::Test {
protected:
    // Each test gets a new folder, so files written by one test never reach another.
    void SetUp() override { dir = make_temp_dir("skribon-parser"); }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

// Turns parsed UTF-32 text into UTF-8, so tests compare and report ordinary strings.
std::string u8(const std::u32string& s) { return to_utf8(s); }

}  // namespace

// Only a suffix after the last dot of the last component counts, with either slash or backslash as
// the separator. The result is lower-cased, and pdf is not one of the types returned. A name with
// nothing before or after the dot, such as ".docx" or "kniha.", has no type.
TEST(DetectFileType, TakesTheSuffixOfTheFinalComponentOnly) {
    struct Case {
        const char* name;
        std::optional<std::string> want;
    };
    for (const auto& c : std::vector<Case>{
             {"ROMAN.DOCX", "docx"},
             {"kniha.tar.txt", "txt"},
             {"Kapitola.Doc", "doc"},
             {"C:\\texty\\Povídka.TxT", "txt"},
             {"a/b/Román.docx", "docx"},
             {"notes.pdf", std::nullopt},
             {"Kniha.ODT", "odt"},
             {"kniha", std::nullopt},
             {"kniha.", std::nullopt},
             {".docx", std::nullopt},
             {"a.b/kniha", std::nullopt},
             {"a.docx\\kniha", std::nullopt},
             {"", std::nullopt},
         })
        EXPECT_EQ(detect_file_type(c.name), c.want) << c.name;
}

// Valid UTF-8 is taken as is, keeping a byte-order mark as U+FEFF. An overlong form, an encoded
// surrogate or a cut-off sequence makes the bytes fall back to a single-byte table. Any byte
// unassigned in Windows-1250, such as 0x81, switches the whole text to ISO-8859-2. A UTF-16 mark
// makes the rest read as UTF-16 with the mark dropped. CR LF and a lone CR each become one LF, so
// CR CR LF gives two.
TEST(DecodeText, TriesUtf8ThenWindows1250ThenLatin2) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string want;
    };
    for (const auto& c : std::vector<Case>{
             {"empty", "", U""},
             {"utf-8", "P\xC5\x99\xC3\xADli\xC5\xA1", U"Příliš"},
             {"byte-order mark stays",
              "\xEF\xBB\xBF"
              "A",
              U"\uFEFFA"},
             {"windows-1250", "P\xF8\xED\x6Ci\x9A \x9Elu\x9Dou\xE8k\xFD", U"Příliš žluťoučký"},
             {"0xA9 is a copyright sign in windows-1250", "\xA9", U"©"},
             {"0x81 forces latin-2", "\x81\xA9\xF8", U"\u0081Šř"},
             {"each unassigned byte forces latin-2", "\x83\x88\x90\x98\xB9",
              U"\u0083\u0088\u0090\u0098š"},
             {"overlong utf-8 is not utf-8", "\xC0\xAF", U"ŔŻ"},
             {"encoded surrogate is not utf-8", "\xED\xA0\x80", U"í\u00A0€"},
             {"truncated sequence is not utf-8", "a\xC3", U"aĂ"},
             // UTF-16 with a byte-order mark is read as such (not as Windows-1250 garbage)
             {"utf-16 le with its mark",
              std::string("\xFF\xFE"
                          "A\0",
                          4),
              U"A"},
             {"utf-16 le with 0x81", std::string("\xFF\xFE\x81\0", 4), U"\u0081"},
             {"CR LF and lone CR", "A\r\nB\rC", U"A\nB\nC"},
             {"CR CR LF is two line feeds", "\r\r\n", U"\n\n"},
             {"LF CR is two line feeds", "\n\r", U"\n\n"},
         })
        EXPECT_EQ(decode_text(c.bytes), c.want) << c.what;
}

// The code tables against the C library's converters, byte by byte.
TEST(DecodeText, SingleByteTablesAgreeWithIconv) {
    // Converts one byte to UTF-32LE with iconv. An unknown charset or an unmappable byte gives
    // nullopt, which for CP1250 marks the byte as unassigned.
    auto iconv_one = [](const char* charset, unsigned char b) -> std::optional<std::u32string> {
        iconv_t cd = iconv_open("UTF-32LE", charset);
        if (cd == (iconv_t)-1) return std::nullopt;
        char in = static_cast<char>(b);
        char32_t out[4] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 1, ol = sizeof out;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        iconv_close(cd);
        if (r == static_cast<size_t>(-1)) return std::nullopt;
        // The output length is the bytes iconv wrote, divided by four bytes per character.
        return std::u32string(out, (sizeof out - ol) / 4);
    };
    // Only the high half is checked; below 0x80 all three encodings agree with ASCII.
    for (int b = 0x80; b <= 0xFF; ++b) {
        auto byte = static_cast<unsigned char>(b);
        auto cp1250 = iconv_one("CP1250", byte);
        std::u32string alone = decode_text(std::string(1, static_cast<char>(byte)));
        // A leading 0x81, unassigned in Windows-1250, forces the latin-2 table for the whole
        // string; substr(1) then drops the character it became.
        std::u32string latin2 = decode_text(std::string("\x81") + static_cast<char>(byte));
        auto want_latin2 = iconv_one("ISO-8859-2", byte);
        ASSERT_TRUE(want_latin2) << b;
        EXPECT_EQ(latin2.substr(1), *want_latin2) << "ISO-8859-2 byte " << b;
        // Where Windows-1250 has no character for the byte, a lone byte must decode as latin-2,
        // the same rule the 0x81 prefix relies on.
        if (cp1250)
            EXPECT_EQ(alone, *cp1250) << "windows-1250 byte " << b;
        else
            EXPECT_EQ(alone, *want_latin2) << "unassigned windows-1250 byte " << b;
    }
}

TEST_F(DocumentParserFiles, ParseTxtReadsTheFileAndFailsClearlyWhenMissing) {
    // A UTF-8 file keeps its mark as U+FEFF and has its CR LF turned into LF.
    write_file(dir / "a.txt", "\xEF\xBB\xBF\xC5\xA0um\r\n\r\nKonec");
    EXPECT_EQ(parse_txt(dir / "a.txt"), U"\uFEFFŠum\n\nKonec");
    write_file(dir / "empty.txt", "");
    // An empty file read through parse gives empty text rather than an error.
    EXPECT_EQ(parse(dir / "empty.txt", "txt"), U"");
    // A missing file is reported as a SkribonError, not as empty text.
    EXPECT_THROW(parse_txt(dir / "chybi.txt"), SkribonError);
}

TEST_F(DocumentParserFiles, ParseRefusesUnknownTypesWithTheirName) {
    write_file(dir / "a.odt", "x");
    try {
        parse(dir / "a.odt", "odt");
        FAIL();
    } catch (const SkribonError& e) {
        // The refusal names the unsupported type given by the caller.
        EXPECT_STREQ(e.what(), "Nepodporovaný formát souboru: odt");
    }
}

TEST_F(DocumentParserFiles, DocxTextFollowsTheRunAndParagraphRules) {
    using test_support::paragraphs;
    // Small builders for runs, paragraphs and text elements; xml:space="preserve" keeps leading
    // and trailing spaces in the text.
    auto r = [](const std::string& inner) { return "<w:r>" + inner + "</w:r>"; };
    auto p = [](const std::string& inner) { return "<w:p>" + inner + "</w:p>"; };
    auto t = [](const std::string& s) { return "<w:t xml:space=\"preserve\">" + s + "</w:t>"; };
    struct Case {
        const char* what;
        std::string body;
        std::u32string want;
    };
    // A line break or carriage return inside a run gives one LF, while a column break gives
    // nothing. Both kinds of tab give a tab, and a no-break hyphen gives a plain hyphen. Only runs
    // directly in a paragraph or a hyperlink are read. Insertions, content controls, simple
    // fields, smart tags and table paragraphs are skipped whole, and only the first w:body counts.
    for (const auto& c : std::vector<Case>{
             {"no paragraphs", "<w:sectPr/>", U""},
             {"empty paragraph between two", paragraphs({"A", "", "B"}), U"A\n\n\n\nB"},
             {"page break run is an empty paragraph",
              paragraphs({"A"}) + p(r("<w:br w:type=\"page\"/>")) + paragraphs({"B"}),
              U"A\n\n\n\nB"},
             {"line break inside a run", p(r(t("A") + "<w:br/>" + t("B"))), U"A\nB"},
             {"text-wrapping break and carriage return",
              p(r(t("A") + "<w:br w:type=\"textWrapping\"/>" + t("B") + "<w:cr/>" + t("C"))),
              U"A\nB\nC"},
             {"column break gives nothing", p(r(t("A") + "<w:br w:type=\"column\"/>" + t("B"))),
              U"AB"},
             {"tabs and no-break hyphen",
              p(r(t("a") + "<w:tab/>" + t("b") +
                  "<w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/>" +
                  t("c") + "<w:noBreakHyphen/>" + t("d"))),
              U"a\tb\tc-d"},
             {"soft hyphen, symbol, deleted text and field code give nothing",
              p(r(t("ne") + "<w:softHyphen/>" + t("bo") +
                  "<w:sym w:font=\"Symbol\" w:char=\"F0B7\"/>" +
                  "<w:delText>pryč</w:delText><w:instrText> PAGE </w:instrText>")),
              U"nebo"},
             {"space-only run is kept", p(r(t("a")) + r(t(" ")) + r(t("b"))), U"a b"},
             {"hyperlink runs are read in order",
              p(r(t("Viz ")) + "<w:hyperlink r:id=\"rId9\">" + r(t("odkaz")) + r(t(" zde")) +
                "</w:hyperlink>" + r(t("."))),
              U"Viz odkaz zde."},
             {"table paragraphs give nothing, not even a separator",
              paragraphs({"A"}) + "<w:tbl><w:tr><w:tc>" + paragraphs({"T"}) +
                  "</w:tc></w:tr></w:tbl>" + paragraphs({"B"}),
              U"A\n\nB"},
             {"runs in other wrappers are not read",
              p(r(t("a")) + "<w:ins w:id=\"1\" w:author=\"x\">" + r(t("X")) + "</w:ins>" +
                "<w:sdt><w:sdtContent>" + r(t("Y")) + "</w:sdtContent></w:sdt>" +
                "<w:fldSimple w:instr=\"PAGE\">" + r(t("1")) + "</w:fldSimple>" + "<w:smartTag>" +
                r(t("Z")) + "</w:smartTag>" + r(t("b"))),
              U"ab"},
             {"text of an element inside w:t is not the run's", p(r("<w:t>a<w:x>b</w:x>c</w:t>")),
              U"ac"},
             {"only the first body is read",
              paragraphs({"A"}) + "</w:body><w:body>" + paragraphs({"B"}), U"A"},
             {"paragraph properties and bookmarks are no text",
              p("<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:bookmarkStart w:id=\"0\" "
                "w:name=\"x\"/>" +
                r("<w:rPr><w:b/></w:rPr>" + t("Tučně &amp; &lt;jasně&gt;"))),
              U"Tučně & <jasně>"},
         }) {
        // Every case rewrites the same file and parses it afresh.
        test_support::write_docx(dir / "t.docx", c.body);
        EXPECT_EQ(u8(parse_docx(dir / "t.docx")), u8(c.want)) << c.what;
    }
}

TEST_F(DocumentParserFiles, DocxMainPartIsFoundThroughThePackageRelationships) {
    // The main part is stored as word/hlavni.xml rather than word/document.xml, so the parser can
    // only find it by following the package relationships.
    test_support::make_package(test_support::document_xml(test_support::paragraphs({"Jinde"})), "word/hlavni.xml")
        .save(dir / "jinde.docx");
    EXPECT_EQ(parse(dir / "jinde.docx", "docx"), U"Jinde");
    // A converted DOC is passed on as "doc" by older callers; it reads as DOCX.
    EXPECT_EQ(parse(dir / "jinde.docx", "doc"), U"Jinde");
}

TEST_F(DocumentParserFiles, BrokenDocxFailsNamingTheFileAndTheProblem) {
    write_file(dir / "Text.docx", "Toto je obyčejný text, ne dokument.");
    // A package holding only a content-types part has no main document to find.
    docx::Package no_main;
    no_main.write("[Content_Types].xml", "<Types/>");
    no_main.save(dir / "Prazdny.docx");
    // The XML stops in the middle of a paragraph, so the document part cannot be parsed.
    test_support::make_package("<w:document><w:body><w:p>").save(dir / "Useknuty.docx");
    // Entities expanded by the reader would let a few kilobytes stand for gigabytes of text.
    test_support::make_package("<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">]>" +
                               test_support::document_xml(test_support::paragraphs({"&a;"}))
                                   .substr(test_support::document_xml("").find("<w:document")))
        .save(dir / "Entity.docx");
    // Each broken file must throw a SkribonError whose message holds both the file name and the
    // words saying it is no valid DOCX.
    for (const char* name : {"Text.docx", "Prazdny.docx", "Useknuty.docx", "Entity.docx"}) {
        try {
            parse_docx(dir / name);
            ADD_FAILURE() << name;
        } catch (const SkribonError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(name), std::string::npos) << msg;
            EXPECT_NE(msg.find("není platný dokument DOCX"), std::string::npos) << msg;
        }
    }
}

// A part of text is read only until the text passes the limit: the damage at its end is never
// reached, and intake refuses the file as too long rather than as damaged.
TEST_F(DocumentParserFiles, DocxReadingStopsOnceTheTextPassesTheLimit) {
    // The last paragraph holds MAX_TEXT_CHARS + 100,000 letters and is never closed, so the part
    // is damaged only after the text has passed any limit.
    std::string xml = test_support::document_xml(test_support::paragraphs({"Začátek."}));
    xml = xml.substr(0, xml.find("</w:body>")) + "<w:p><w:r><w:t>" +
          std::string(limits::MAX_TEXT_CHARS + 100'000, 'a');  // cut short: never closed
    test_support::make_package(xml).save(dir / "dlouhy.docx");

    // With a limit of 1000, reading stops soon after the limit is passed. The text is longer than
    // 1000 yet far shorter than the letters left in the file, so the broken end is never parsed.
    DocxText cut = read_docx(dir / "dlouhy.docx", 1000);
    EXPECT_GT(cut.text.size(), 1000u);
    EXPECT_LT(cut.text.size(), 200'000u);
    // "Začátek." is 8 characters; the paragraph separator and the first two letters of the long
    // paragraph make 12.
    EXPECT_EQ(u8(cut.text.substr(0, 12)), "Začátek.\n\naa");
    // Without a limit argument, this file makes read_docx throw.
    EXPECT_THROW(read_docx(dir / "dlouhy.docx"), SkribonError);
    try {
        // Intake refuses the file with TooLargeError, whose message speaks of the length, before
        // the damage could be reported.
        intake::read_file(dir / "dlouhy.docx");
        ADD_FAILURE() << "a text over the limit was read";
    } catch (const TooLargeError& e) {
        EXPECT_NE(std::string(e.what()).find("delší než"), std::string::npos) << e.what();
    }
}

// The corpus novel: its body paragraphs are the text file without the soft hyphens the document
// stores as elements.
TEST(ParseDocx, CorpusDocumentMatchesItsTextEdition) {
    std::filesystem::path corpus = SKRIBON_CORPUS_DIR;
    std::u32string docx = parse_docx(corpus / "babicka.docx");
    std::u32string txt = parse_txt(corpus / "babicka.txt");
    // The text edition holds soft hyphens as U+00AD characters, while the DOCX parser drops
    // w:softHyphen elements, so they are removed before comparing.
    std::erase(txt, U'\u00AD');
    // Pinning the length keeps the equality below from passing when both readings are equally
    // short.
    EXPECT_EQ(docx.size(), 423984u);
    EXPECT_TRUE(docx == txt);
}

namespace {
// A PDF whose pages hold the given texts (an empty text leaves the page blank).
void write_pdf(const std::filesystem::path& path, const std::vector<std::string>& pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(platform::path_to_utf8(path).c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    for (const auto& text : pages) {
        // An empty text draws nothing, but show_page still emits the page, so it stays blank.
        if (!text.empty()) {
            cairo_move_to(cr, 72, 100);
            cairo_show_text(cr, text.c_str());
        }
        cairo_show_page(cr);
    }
    // The context is destroyed first; destroying the surface then finishes the PDF and writes the
    // file.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
}  // namespace

TEST_F(DocumentParserFiles, PdfPagesAreJoinedWithBlankPagesKept) {
    write_pdf(dir / "tri.pdf", {"first", "", "third"});
    // The blank middle page adds an empty paragraph: "first" + "\n\n" + "" + "\n\n" + "third".
    EXPECT_EQ(u8(parse(dir / "tri.pdf", "pdf")), "first\n\n\n\nthird");
    // A file with only a PDF header and no pages must fail with a SkribonError.
    write_file(dir / "zly.pdf", "%PDF-1.4 nic");
    EXPECT_THROW(parse_pdf(dir / "zly.pdf"), SkribonError);
}

TEST_F(DocumentParserFiles, IntakeRefusesWhatIsNotWhatItsNameSaysAndDecodesUtf16) {
    // The eight-byte signature that doc.txt and word.docx begin with.
    const std::string ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    struct Case {
        std::string name;
        std::string bytes;
        // An empty refusal means the file must be read and its text compared with text.
        std::string refusal;  // a part of the message; empty: read
        std::u32string text = U"";
    };
    // Every refusal is judged by the bytes, not by the suffix: each message names what the file
    // really is, or that it is empty.
    const std::vector<Case> cases = {
        {"fake.doc", std::string(3000, '\x9C'), "není dokument Word 97–2003 (DOC)"},
        {"zip.doc", "PK\x03\x04rest", "je to balík ZIP"},
        {"prazdny.doc", "", "je prázdný"},
        {"prazdny.docx", "", "je prázdný"},
        {"prazdny.txt", "", "je prázdný"},
        {"text.docx", "Obyčejný text", "není dokument DOCX"},
        {"word.docx", ole2 + "rest", "je to dokument Word 97–2003 (DOC)"},
        {"text.odt", "Obyčejný text", "není dokument ODT"},
        {"docx.txt", "PK\x03\x04rest", "je to balík ZIP"},
        {"pdf.txt", "%PDF-1.4\n", "je to dokument PDF"},
        {"doc.txt", ole2 + "rest", "je to dokument Word 97–2003 (DOC)"},
        // UTF-16 without a byte-order mark: binary, with the hint to save it as UTF-8
        {"utf16.txt", std::string("A\0h\0o\0j\0", 8), "uložte ho v textovém editoru jako UTF-8"},
        // with the mark, in either byte order; the mark goes, line ends are normalised
        {"le.txt", std::string("\xFF\xFE\x60\x01\x0D\x00\x0A\x00\x61\x00", 10), "", U"Š\na"},
        {"be.txt", std::string("\xFE\xFF\x01\x60\x00\x0D\x00\x61\xD8\x3D\xDE\x00", 12), "",
         U"Š\na😀"},
        // a lone surrogate and an odd last byte cannot be lost silently
        {"broken.txt", std::string("\xFF\xFE\x00\xD8\x61\x00\x62", 7), "", U"\uFFFDa\uFFFD"},
        {"cp1250.txt", "\x8Aum", "", U"Šum"},
    };
    for (const auto& c : cases) {
        write_file(dir / c.name, c.bytes);
        if (c.refusal.empty()) {
            // A readable file's plain_text is compared with the expected text through UTF-8.
            EXPECT_EQ(u8(intake::read_file(dir / c.name).plain_text), u8(c.text)) << c.name;
            continue;
        }
        try {
            intake::read_file(dir / c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const UnreadableFileError& e) {
            // The message must hold the expected wording and, on the next line, the file's own
            // name.
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos)
                << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

// Only what changes the read text earns the notice: a comment on its own does not.
TEST_F(DocumentParserFiles, IntakeNoticesTrackedChangesButNotComments) {
    struct Case {
        std::string body;
        bool revisions;
    };
    // Insertions, deletions and moves set has_revisions, because they change what is read; a
    // comment range and its reference alone do not.
    for (const auto& c : std::vector<Case>{
             {"<w:p><w:r><w:t>Hotovo.</w:t></w:r></w:p>", false},
             {"<w:p><w:ins w:id=\"1\" w:author=\"A\"><w:r><w:t>Nové</w:t></w:r></w:ins></w:p>",
              true},
             {"<w:p><w:del w:id=\"1\" "
              "w:author=\"A\"><w:r><w:delText>Staré</w:delText></w:r></w:del></w:p>",
              true},
             {"<w:p><w:moveTo w:id=\"2\" "
              "w:author=\"A\"><w:r><w:t>Jinde</w:t></w:r></w:moveTo></w:p>",
              true},
             {"<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Hotovo.</w:t></w:r>"
              "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>",
              false},
         }) {
        // Each case rewrites the same file and reads it through intake.
        test_support::write_docx(dir / "k.docx", c.body);
        EXPECT_EQ(intake::read_file(dir / "k.docx").has_revisions, c.revisions) << c.body;
    }
}
