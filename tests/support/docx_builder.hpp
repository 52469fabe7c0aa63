/*
 * Builds minimal DOCX packages in memory for tests. document_xml wraps body markup in a
 * w:document, and make_package adds the content-types part and the root relationship pointing at
 * the main part. write_docx then saves the result to disk, and paragraphs produces body markup,
 * one paragraph per string, that write_docx takes directly. make_package lets a test store the
 * main part under another name, since both the override and the relationship follow main_part.
 */
#pragma once
// Minimal DOCX files built in the test itself: only the parts a reader needs.
#include <filesystem>
#include <string>

#include "documents/docx_package.hpp"

namespace skribon::test_support {

// Both prefixes are declared on the root, so body markup may use w: and r: without declarations of
// its own.
inline constexpr const char* WORD_NS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

inline std::string document_xml(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
           WORD_NS + "><w:body>" + body + "</w:body></w:document>";
}

// A package whose main part is `main_part` holding `xml`.
inline docx::Package make_package(const std::string& xml,
                                  const std::string& main_part = "word/document.xml") {
    docx::Package pkg;
    // The Override gives the main part its WordprocessingML content type, keyed by its path with a
    // leading slash; the Defaults cover the .rels part and any other .xml part.
    pkg.write("[Content_Types].xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/" + main_part + "\" ContentType=\"application/"
              "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    // A reader finds the main part through this package relationship, so Target must name
    // main_part, here without the leading slash.
    pkg.write("_rels/.rels",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/officeDocument\" Target=\"" + main_part + "\"/></Relationships>");
    pkg.write(main_part, xml);
    return pkg;
}

// Writes a DOCX whose body is `body` (WordprocessingML inside w:body).
inline void write_docx(const std::filesystem::path& path, const std::string& body) {
    make_package(document_xml(body)).save(path);
}

// One paragraph per text, each a single run.
inline std::string paragraphs(std::initializer_list<std::string> texts) {
    std::string body;
    for (const auto& t : texts)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r></w:p>";
    return body;
}

}  // namespace skribon::test_support
