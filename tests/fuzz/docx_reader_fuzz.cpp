// The DOCX reader on hostile input. Mode by the first byte: odd — the bytes are the whole file
// (ZIP structure, damaged entries, bombs within the small limits below); even — the bytes are the
// main document XML inside a valid package. Either way the reader returns text or throws
// SkribonError, never anything else, and never holds more than the limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"

using namespace skribon;

namespace {

constexpr const char* RELS =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
    "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

void read_text(const docx::Package& pkg) {
    pugi::xml_document doc;
    document_parser::detail::_load_main_document(pkg, "fuzz.docx", doc);
    std::u32string text;
    for (auto p : document_parser::detail::_body_paragraphs(doc))
        text += document_parser::detail::_paragraph_text(p);
    // The streamed reading, stopped early and read whole.
    document_parser::read_docx(pkg, "fuzz.docx", 100);
    document_parser::read_docx(pkg, "fuzz.docx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const docx::UnpackLimits small{1u << 20, 2u << 20};
    try {
        if (data[0] & 1) {
            auto pkg = docx::Package::from_bytes(bytes, "fuzz.docx", small);
            for (const auto& name : pkg.names()) pkg.try_read(name);
            read_text(pkg);
        } else {
            docx::Package pkg;
            pkg.write("_rels/.rels", RELS);
            pkg.write("word/document.xml", bytes);
            read_text(pkg);
        }
    } catch (const SkribonError&) {
    }
    return 0;
}
