// The lossless edit save of a DOCX: a real word-processor document (made by LibreOffice from a
// flat OpenDocument fixture) and the corpus novel keep everything the edit did not change.
#include <gtest/gtest.h>

#include <random>

#include "core/error.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/docx_package.hpp"
#include "documents/editor_detail.hpp"
#include "documents/editor_service.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::editor_service;
namespace fs = std::filesystem;
using test_support::read_file;

namespace {

// Counts every occurrence, overlapping ones too, because each search restarts one byte past the
// last hit: "aaa" holds "aa" twice.
size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// The XML of the body paragraph whose text contains `text`, as stored.
std::string paragraph_xml(const std::string& document, const std::string& text) {
    // Uses only the first occurrence of `text`, so callers pass fragments that are unique in the
    // document. The start is whichever opening lies later before the text: a bare "<w:p>" or a
    // "<w:p " with attributes. The end is the first "</w:p>" after the text, and the 6 added to it
    // is that tag's length, so the closing tag is included.
    size_t at = document.find(text);
    if (at == std::string::npos) return {};
    size_t start = document.rfind("<w:p>", at);
    size_t start_attr = document.rfind("<w:p ", at);
    if (start == std::string::npos || (start_attr != std::string::npos && start_attr > start))
        start = start_attr;
    size_t end = document.find("</w:p>", at);
    return document.substr(start, end + 6 - start);
}

// Gives a whole document's text as one UTF-8 string, so a single assertion can compare all
// paragraphs.
std::string joined_text(const std::vector<RichParagraph>& ps) {
    return to_utf8(paragraphs_to_plain_text(ps));
}

// Runs merged where their flags agree, empties dropped: what "the same formatting" means.
std::vector<RichParagraph> normal(std::vector<RichParagraph> ps) {
    // Only bold and italic decide whether two neighbouring runs merge. For example, plain "Byla "
    // followed by plain "jednou" becomes one run, "Byla jednou". Empty runs are skipped before the
    // comparison, so they never split a merge.
    for (auto& p : ps) {
        std::vector<RichRun> runs;
        for (auto& r : p.runs) {
            if (r.text.empty()) continue;
            if (!runs.empty() && runs.back().bold == r.bold && runs.back().italic == r.italic)
                runs.back().text += r.text;
            else
                runs.push_back(r);
        }
        // A paragraph whose text is blank loses all its runs, so a whitespace-only paragraph
        // compares equal to an empty one.
        if (is_blank(paragraph_text({runs, {}}))) runs.clear();
        p.runs = runs;
    }
    return ps;
}

// Each test gets its own temporary directory. TearDown removes it with the error_code overload, so
// a failed removal does not throw.
class DocxEdit : public ::testing::Test {
  protected:
    void SetUp() override { dir = test_support::make_temp_dir("skribon-docx-edit"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The fixture as LibreOffice writes it in DOCX.
    fs::path rich_fixture() {
        // The tests treat an empty returned path as a failed conversion and stop on it.
        fs::path out = test_support::soffice_convert(
            fs::path(SKRIBON_FIXTURES_DIR) / "edit_rich.fodt", dir, "docx");
        return out;
    }

    // Saves `html` over a copy of `source` and checks the read-back text and formatting.
    fs::path save(const fs::path& source, const std::string& html) {
        // The counter gives every save in a test its own target, starting at "ulozeno1.docx", so
        // earlier results stay readable. The file is checked twice. First, the text that
        // write_docx_edit reports must match what the plain parser reads back. Second, the rich
        // read-back must equal the panel's paragraphs once both are normalised, so differences in
        // how runs are split do not count.
        fs::path target = dir / ("ulozeno" + std::to_string(++saves) + ".docx");
        auto text = write_docx_edit(source, fit(html), target);
        EXPECT_EQ(to_utf8(text), to_utf8(document_parser::parse_docx(target)));
        EXPECT_EQ(normal(parse_docx_rich(target)), normal(fit(html)));
        return target;
    }
    // The same conversion from the panel's HTML serves as the input to the write and as the
    // expected read-back.
    static std::vector<RichParagraph> fit(const std::string& html) {
        return editor_service::detail::edited_paragraphs("docx", html);
    }

    fs::path dir;
    int saves = 0;
};

TEST_F(DocxEdit, WordProcessorDocumentKeepsEverythingTheEditDidNotChange) {
    SKIP_WITHOUT_SOFFICE();
    fs::path original = rich_fixture();
    ASSERT_FALSE(original.empty());
    auto before = parse_docx_rich(original);
    // Pins the fixture's text, so the later searches for fragments land in the intended
    // paragraphs.
    ASSERT_EQ(joined_text(before),
              "Kapitola první\n\nByla jednou jedna babička a ta měla modrou zástěru i vlídné "
              "oči.\n\nRedaktorka se zeptala na tuto větu.\n\nObrázek  stojí uprostřed "
              "věty.\n\nKapitola druhá\n\nPoslední odstavec rukopisu zůstane beze změny.");

    // Enter after the first title with a new paragraph, a word changed and one made bold in
    // the footnoted paragraph, the commented paragraph removed.
    std::string html =
        "<p><b>Kapitola první</b></p><p>Nový první odstavec.</p>"
        "<p style=\"text-align: justify;\">Byla jednou jedna stařenka a ta měla modrou zástěru "
        "i <i><b>vlídné</b> oči</i>.</p>"
        "<p style=\"text-align: justify;\">Obrázek  stojí uprostřed věty.</p>"
        "<p><b>Kapitola druhá</b></p>"
        "<p style=\"text-align: justify;\">Poslední odstavec rukopisu zůstane beze změny.</p>";
    fs::path saved = save(original, html);

    // The edit may touch only the body part. The list of part names and every other part must come
    // through byte for byte.
    docx::Package a = docx::Package::open(original), b = docx::Package::open(saved);
    ASSERT_EQ(a.names(), b.names());
    for (const auto& part : a.names())
        if (part != "word/document.xml") {
            EXPECT_EQ(a.read(part), b.read(part)) << part;
        }

    const std::string& old_xml = a.read("word/document.xml");
    const std::string& new_xml = b.read("word/document.xml");
    // Untouched paragraphs, the table and the section settings, byte for byte.
    for (const char* text : {"Kapitola první", "Obrázek ", "Kapitola druhá", "Poslední odstavec"}) {
        std::string p = paragraph_xml(old_xml, text);
        ASSERT_FALSE(p.empty()) << text;
        EXPECT_NE(new_xml.find(p), std::string::npos) << text;
    }
    // Returns the text from the first `from` up to, but not including, the next `to`.
    auto between = [](const std::string& s, const char* from, const char* to) {
        size_t a = s.find(from);
        return s.substr(a, s.find(to, a) - a);
    };
    EXPECT_EQ(between(old_xml, "<w:tbl>", "</w:tbl>"), between(new_xml, "<w:tbl>", "</w:tbl>"));
    EXPECT_EQ(between(old_xml, "<w:sectPr>", "</w:sectPr>"),
              between(new_xml, "<w:sectPr>", "</w:sectPr>"));
    // Nothing the panel does not show is lost: the note, the comment of the removed paragraph,
    // the picture.
    for (const char* tag : {"<w:footnoteReference", "<w:commentReference", "<w:drawing>"})
        EXPECT_EQ(count(new_xml, tag), 1u) << tag;
    // The note reference stays after "stařenka"; the colour of "modrou zástěru" stays.
    std::string edited = paragraph_xml(new_xml, "stařenka");
    // The footnote reference keeps its place after the replaced word instead of moving to the
    // paragraph's start.
    EXPECT_LT(edited.find("stařenka"), edited.find("<w:footnoteReference"));
    // The colour in the run properties stays on the same unchanged words inside an edited
    // paragraph.
    EXPECT_NE(edited.find("<w:color w:val=\"1F4E99\"/></w:rPr><w:t xml:space=\"preserve\">modrou "
                          "zástěru</w:t>"),
              std::string::npos);
    // The edited paragraph keeps its paragraph style.
    EXPECT_NE(edited.find("<w:pStyle w:val=\"TextBody\"/>"), std::string::npos);
    // Enter after a chapter title gives the title style's "next" style, not a second title.
    std::string added = paragraph_xml(new_xml, "Nový první odstavec.");
    // A count of two Heading1 values means only the two chapter titles carry it.
    EXPECT_NE(added.find("<w:pStyle w:val=\"TextBody\"/>"), std::string::npos) << added;
    EXPECT_EQ(added.find("Heading1"), std::string::npos);
    EXPECT_EQ(count(new_xml, "w:val=\"Heading1\""), 2u);

    // A second save of the same panel changes nothing.
    fs::path again = dir / "znovu.docx";
    // Saving the same panel over the already saved file must reproduce its body part exactly.
    write_docx_edit(saved, fit(html), again);
    EXPECT_EQ(docx::Package::open(again).read("word/document.xml"), new_xml);

    // LibreOffice opens the saved file and reads the edit.
    fs::path txt = test_support::soffice_convert(saved, dir / "lo", "txt:Text");
    // The removed paragraph's text must be absent when LibreOffice reads the saved file.
    ASSERT_FALSE(txt.empty());
    std::string lo = read_file(txt);
    EXPECT_NE(lo.find("stařenka"), std::string::npos);
    EXPECT_NE(lo.find("Nový první odstavec."), std::string::npos);
    EXPECT_EQ(lo.find("Redaktorka"), std::string::npos);
}

TEST_F(DocxEdit, PanelShowsKeptContentAndItsSaveKeepsIt) {
    SKIP_WITHOUT_SOFFICE();
    fs::path original = rich_fixture();
    ASSERT_FALSE(original.empty());
    const std::u32string text = document_parser::parse_docx(original);
    auto paragraphs = parse_docx_rich(original);
    // The word after the picture, marked as a finding would mark it.
    const std::u32string word = U"stojí";
    // The mark's span is given in characters of the plain text. A missing word gives npos, which
    // becomes -1 as a long, so the assertion also catches that case.
    const long at = static_cast<long>(text.find(word));
    ASSERT_GT(at, 0);
    std::string html = render_editable_html(
        paragraphs, {{at, at + static_cast<long>(word.size()), "spell-error", ""}});

    // Each kind of content the panel cannot edit appears as exactly one placeholder.
    for (const char* kind : {"table", "picture", "footnote", "comment"})
        EXPECT_EQ(count(html, std::string("data-kept=\"") + kind + "\""), 1u) << kind;
    // One "<p" opening for each parsed paragraph means the placeholders add no paragraphs of their
    // own.
    EXPECT_EQ(count(html, "<p"), paragraphs.size());
    // Placeholders stand where the file has them and add no text: the panel reads back as the
    // file's text, and the mark is still on its word.
    EXPECT_LT(html.find("babička"), html.find("data-kept=\"footnote\""));
    EXPECT_LT(html.find("data-kept=\"footnote\""), html.find(" a ta měla"));
    EXPECT_LT(html.find("Obrázek "), html.find("data-kept=\"picture\""));
    EXPECT_LT(html.find("data-kept=\"table\""), html.find("Kapitola druhá"));
    EXPECT_GT(html.find("data-kept=\"table\""), html.find("uprostřed věty."));
    EXPECT_NE(html.find("data-word=\"stojí\">stojí</mark>"), std::string::npos);
    // The panel read back through fit gives exactly the file's text.
    EXPECT_EQ(paragraphs_to_plain_text(fit(html)), text);

    // The panel saved as it is changes nothing in the file.
    fs::path same = save(original, html);
    docx::Package a = docx::Package::open(original), b = docx::Package::open(same);
    // Saving the panel without edits must leave the body part byte-identical.
    EXPECT_EQ(a.read("word/document.xml"), b.read("word/document.xml"));

    // An edit beside each placeholder keeps every element once, in its paragraph.
    std::string edited = html;
    for (auto [from, to] : {std::pair<std::string, std::string>{"stojí", "leží"},
                            {"babička", "stařenka"},
                            {"zeptala", "optala"}}) {
        // A marked word occurs twice in the HTML, first in its data-word attribute and then as
        // text, so a second find and replace is tried. For unmarked words the second find returns
        // npos and nothing more happens.
        size_t pos = edited.find(from);
        ASSERT_NE(pos, std::string::npos) << from;
        edited.replace(pos, from.size(), to);
        pos = edited.find(from);  // the mark's data-word, when there is one
        if (pos != std::string::npos) edited.replace(pos, from.size(), to);
    }
    fs::path saved = save(original, edited);
    const std::string new_xml = docx::Package::open(saved).read("word/document.xml");
    for (const char* tag :
         {"<w:footnoteReference", "<w:commentReference", "<w:drawing>", "<w:tbl>"})
        EXPECT_EQ(count(new_xml, tag), 1u) << tag;
    // Each placeholder must stay in the paragraph whose neighbouring word was edited.
    EXPECT_NE(paragraph_xml(new_xml, "leží").find("<w:drawing>"), std::string::npos);
    EXPECT_NE(paragraph_xml(new_xml, "stařenka").find("<w:footnoteReference"), std::string::npos);
    EXPECT_NE(paragraph_xml(new_xml, "optala").find("<w:commentReference"), std::string::npos);
    EXPECT_EQ(to_utf8(document_parser::parse_docx(saved)),
              to_utf8(paragraphs_to_plain_text(fit(edited))));
}

TEST_F(DocxEdit, CorpusNovelOneParagraphEditChangesOnlyThatParagraph) {
    fs::path original = fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx";
    auto paragraphs = parse_docx_rich(original);
    ASSERT_GT(paragraphs.size(), 100u);
    // Starts in the middle of the novel and moves forward to the first paragraph of at least 40
    // characters, so the prefix lands in a real prose paragraph.
    size_t k = paragraphs.size() / 2;
    while (paragraph_text(paragraphs[k]).size() < 40) ++k;
    paragraphs[k].runs.front().text = U"Zcela nový začátek. " + paragraphs[k].runs.front().text;
    fs::path saved = save(original, render_editable_html(paragraphs, {}));

    docx::Package a = docx::Package::open(original), b = docx::Package::open(saved);
    for (const auto& part : a.names())
        if (part != "word/document.xml") {
            EXPECT_EQ(a.read(part), b.read(part)) << part;
        }
    const std::string& old_xml = a.read("word/document.xml");
    const std::string& new_xml = b.read("word/document.xml");
    // `prefix` counts the leading bytes both XMLs share. `suffix` counts the shared trailing bytes
    // and is capped at the lengths minus `prefix`, so the two ranges never overlap.
    size_t prefix = 0;
    while (prefix < old_xml.size() && prefix < new_xml.size() && old_xml[prefix] == new_xml[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < old_xml.size() - prefix && suffix < new_xml.size() - prefix &&
           old_xml[old_xml.size() - 1 - suffix] == new_xml[new_xml.size() - 1 - suffix])
        ++suffix;
    // Everything outside the one paragraph is byte-identical.
    std::string changed_old = old_xml.substr(prefix, old_xml.size() - prefix - suffix);
    // For example, old "ab</w:p>" against new "aXb</w:p>" gives prefix 1 and suffix 7, which
    // leaves an empty changed range. Finding no "</w:p>" in the changed range shows the difference
    // lies inside one paragraph.
    EXPECT_EQ(changed_old.find("</w:p>"), std::string::npos) << changed_old.substr(0, 300);
}

// Small documents for the alignment rules, each built to show one fault.
TEST_F(DocxEdit, ParagraphsPairBySimilarityAndRemovedContentMoves) {
    using test_support::document_xml;
    // Each paragraph carries its own indent, 111, 222 or 333. The saved XML shows which original
    // paragraph's properties a saved paragraph kept.
    std::string body =
        "<w:p><w:pPr><w:jc w:val=\"left\"/><w:ind w:left=\"111\"/></w:pPr><w:r><w:t>Alfa odstavec "
        "první, dost dlouhý.</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:ind w:left=\"222\"/></w:pPr><w:r><w:t>Beta odstavec druhý s "
        "poznámkou</w:t></w:r><w:r><w:footnoteReference "
        "w:id=\"7\"/></w:r><w:r><w:t>.</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:ind w:left=\"333\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"30\"/></w:rPr>"
        "<w:t>Gama odstavec třetí, velkým písmem.</w:t></w:r><w:bookmarkStart w:id=\"1\" "
        "w:name=\"z\"/><w:r><w:t xml:space=\"preserve\"> Konec.</w:t></w:r><w:bookmarkEnd "
        "w:id=\"1\"/></w:p>"
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    fs::path original = dir / "maly.docx";
    test_support::make_package(document_xml(body)).save(original);

    struct Case {
        const char* what;
        std::string html;
        std::vector<std::string> in_order;  // fragments that must appear in this order
    };
    std::vector<Case> cases = {
        {"a paragraph inserted before an edited one: the edit keeps its own properties",
         "<p style=\"text-align: left;\">Alfa odstavec první, dost dlouhý.</p><p>Vložený.</p>"
         "<p>Beta odstavec druhý upravený s poznámkou.</p><p>Gama odstavec třetí, velkým písmem. "
         "Konec.</p>",
         {"w:left=\"111\"", "Vložený", "w:left=\"222\"",
          "Beta odstavec druhý upravený s "
          "poznámkou</w:t></w:r><w:r><w:footnoteReference",
          "w:left=\"333\""}},
        {"a removed paragraph's note reference moves to the end of the paragraph before",
         "<p style=\"text-align: left;\">Alfa odstavec první, dost dlouhý.</p><p>Gama odstavec "
         "třetí, velkým písmem. Konec.</p>",
         {"dost dlouhý.</w:t></w:r><w:r><w:footnoteReference w:id=\"7\"/></w:r></w:p>",
          "w:left=\"333\""}},
        {"a bookmark and run properties stay at their place in the text",
         "<p style=\"text-align: left;\">Alfa odstavec první, dost dlouhý.</p><p>Beta odstavec "
         "druhý s poznámkou.</p><p>Gama odstavec třetí, <i>velkým</i> písmem. Konec!</p>",
         {"<w:sz w:val=\"30\"/>", "<w:i/>", "velkým", "<w:bookmarkStart", "> Konec!",
          "<w:bookmarkEnd"}},
        {"the first paragraph removed: its content goes to the start of the next",
         "<p>Nový začátek.</p><p>Beta odstavec druhý s poznámkou.</p><p>Gama odstavec třetí, "
         "velkým písmem. Konec.</p>",
         {"Nový začátek.", "Beta odstavec"}},
        {"everything replaced by one paragraph: the notes and bookmarks survive",
         "<p>Jen tohle.</p>",
         {"<w:footnoteReference w:id=\"7\"/>", "<w:bookmarkStart", "<w:sectPr>"}},
    };
    // Every case saves over the same original. The fragments are searched in order, each one after
    // the end of the previous hit. A missing fragment leaves `at` where it was, so the fragments
    // after it are still checked.
    for (const auto& c : cases) {
        fs::path saved = save(original, c.html);
        std::string xml = docx::Package::open(saved).read("word/document.xml");
        size_t at = 0;
        for (const auto& f : c.in_order) {
            size_t found = xml.find(f, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << f << "\n" << xml;
            if (found != std::string::npos) at = found + f.size();
        }
        // In every case the single note reference and the single section properties element must
        // survive, and neither may be duplicated.
        EXPECT_EQ(count(xml, "<w:footnoteReference"), 1u) << c.what;
        EXPECT_EQ(count(xml, "<w:sectPr>"), 1u) << c.what;
    }
}

// Random edits of the corpus novel (seeded, a bounded number): whatever the panel holds, the
// saved file reads back as exactly that.
TEST_F(DocxEdit, RandomEditsReadBackAsThePanel) {
    fs::path original = fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx";
    auto base = parse_docx_rich(original);
    // The fixed seed makes the six rounds of twelve edits the same on every run.
    std::mt19937 rng(20261215);
    // The inserted pieces include tabs, newlines, doubled spaces, quotation marks and an ellipsis,
    // so whitespace and punctuation handling is exercised as well.
    const std::u32string words[] = {U"a", U"„Ne,“ řekla.", U"\t", U"\n", U"  ", U"Žluť", U"…"};
    for (int round = 0; round < 6; ++round) {
        auto ps = base;
        for (int e = 0; e < 12; ++e) {
            // The paragraph index is drawn before the edit kind, while `ps` is known to be
            // non-empty.
            size_t k = rng() % ps.size();
            switch (rng() % 5) {
                case 0:
                    ps.erase(ps.begin() + long(k));
                    break;
                case 1:
                    ps.insert(ps.begin() + long(k),
                              RichParagraph{{{words[rng() % 7], bool(rng() % 2), false}}, {}});
                    break;
                case 2: {
                    // An inserted paragraph with no runs gets an empty one here, so front() is
                    // valid.
                    if (ps[k].runs.empty()) ps[k].runs.push_back({});
                    auto& t = ps[k].runs.front().text;
                    // The insertion point is clamped to the text's length, so short runs take the
                    // word at their end.
                    t.insert(std::min<size_t>(t.size(), rng() % 30), words[rng() % 7]);
                    break;
                }
                case 3:
                    ps[k].runs.push_back({words[rng() % 7], true, bool(rng() % 2)});
                    break;
                default:
                    ps[k].alignment =
                        rng() % 2 ? std::optional<std::string>("center") : std::nullopt;
            }
            // After an erase empties the list, it is refilled with one empty paragraph, so the
            // next `rng() % ps.size()` never divides by zero.
            if (ps.empty()) ps.push_back({});
        }
        // The check that the read-back matches the panel happens inside save().
        save(original, render_editable_html(ps, {}));
    }
}

}  // namespace
