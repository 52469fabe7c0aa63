// libFuzzer target: any panel HTML saved into a DOCX holding notes, a hyperlink, a bookmark, a
// picture-like run, tabs and a heading style reads back as exactly the panel's text, bold, italic
// and alignment, and the save never refuses its own result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/docx_package.hpp"
#include "documents/editor_detail.hpp"
#include "documents/editor_service.hpp"

namespace fs = std::filesystem;
using namespace skribon;
namespace es = skribon::editor_service;

namespace {

// The WordprocessingML main namespace, spliced into both XML parts below as the w: prefix.
constexpr const char* W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

fs::path base_document() {
    // Built once per process by the function-local static, so every call returns the same file;
    // the process id in the folder name keeps parallel fuzzing processes from sharing it.
    static fs::path path = [] {
        fs::path dir =
            fs::temp_directory_path() / ("skribon_edit_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        docx::Package pkg;
        // Style chain for the round trip: H1 is bold with Body as its next style, Body is italic,
        // and the character style Em sets bold off and italic on.
        pkg.write("word/styles.xml",
                  std::string("<?xml version=\"1.0\"?><w:styles xmlns:w=\"") + W +
                      "\"><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
                      "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:next w:val=\"Body\"/>"
                      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
                      "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:rPr><w:i/></w:rPr>"
                      "</w:style><w:style w:type=\"character\" w:styleId=\"Em\"><w:rPr><w:b "
                      "w:val=\"0\"/><w:i/></w:rPr></w:style></w:styles>");
        // Each run starts from this body: a heading, a centred paragraph using Em with a tab and a
        // preserved leading space, a bookmark around a footnote reference and a hyperlink, a
        // no-break hyphen with line and page breaks, an empty paragraph, a paragraph holding its
        // own sectPr, and the body's final sectPr.
        pkg.write("word/document.xml",
                  std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + W +
                      "\"><w:body><w:p><w:pPr><w:pStyle w:val=\"H1\"/></w:pPr><w:r><w:t>Kapitola"
                      "</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Body\"/><w:jc "
                      "w:val=\"center\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"Em\"/></w:rPr>"
                      "<w:t>Ahoj</w:t><w:tab/><w:t xml:space=\"preserve\"> světe</w:t></w:r>"
                      "<w:bookmarkStart w:id=\"1\" w:name=\"a\"/><w:r><w:footnoteReference "
                      "w:id=\"2\"/></w:r><w:hyperlink><w:r><w:t>odkaz</w:t></w:r></w:hyperlink>"
                      "<w:bookmarkEnd w:id=\"1\"/><w:r><w:noBreakHyphen/><w:br/><w:br "
                      "w:type=\"page\"/></w:r></w:p><w:p/><w:p><w:pPr><w:sectPr/></w:pPr><w:r>"
                      "<w:t>Konec.</w:t></w:r></w:p><w:sectPr/></w:body></w:document>");
        // Only read as the edit's source; the save writes to ulozeno.docx beside it, so this file
        // stays the same for every input.
        fs::path p = dir / "zaklad.docx";
        pkg.save(p);
        return p;
    }();
    return path;
}

// Runs merged where their flags agree, empties dropped; blank paragraphs hold nothing.
std::vector<es::RichParagraph> normal(std::vector<es::RichParagraph> ps) {
    for (auto& p : ps) {
        std::vector<es::RichRun> runs;
        for (auto& r : p.runs) {
            if (r.text.empty()) continue;
            if (!runs.empty() && runs.back().bold == r.bold && runs.back().italic == r.italic)
                runs.back().text += r.text;
            else
                runs.push_back(r);
        }
        // The blank test runs on a temporary paragraph built from the merged runs only.
        if (is_blank(es::paragraph_text({runs, {}}))) runs.clear();
        p.runs = runs;
    }
    return ps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    std::vector<es::RichParagraph> panel;
    try {
        // Parses the fuzz bytes as the edit panel's HTML for a DOCX manuscript.
        panel = editor_service::detail::edited_paragraphs("docx", html);
    } catch (const SkribonError&) {
        return 0;  // not UTF-8: refused before anything is written
    }
    // Overwritten on every run.
    fs::path out = base_document().parent_path() / "ulozeno.docx";
    std::u32string text = es::write_docx_edit(base_document(), panel, out);
    // The text the save reports must equal what the plain reader gets from the saved file.
    if (text != document_parser::parse_docx(out)) std::abort();
    // Both sides are normalized because the saved file may split or join runs differently from the
    // panel while keeping the same text and flags.
    if (normal(es::parse_docx_rich(out)) != normal(panel)) std::abort();
    return 0;
}
