#pragma once
// The DOCX reading rules, shared with every other reader of DOCX text in the documents layer.
#include <optional>
#include <string>
#include <vector>

#include "documents/document_parser.hpp"

namespace skribon::document_parser::detail {

// The main document part of a package (where its relationships point, else word/document.xml),
// parsed with whitespace-only text kept; returns the part's size in bytes. Throws SkribonError
// naming `display_name` on failure.
size_t _load_main_document(const docx::Package& package, const std::string& display_name,
                           pugi::xml_document& out);
// Paragraphs standing directly in the document body, in order.
std::vector<pugi::xml_node> _body_paragraphs(const pugi::xml_document& doc);
// The runs whose text a paragraph shows: its own runs and those directly in its hyperlinks.
std::vector<pugi::xml_node> _paragraph_runs(pugi::xml_node paragraph);
// A run's text: w:t as stored, tabs "\t", text-wrapping breaks and w:cr "\n", no-break hyphens
// "-", nothing for page and column breaks and everything else.
std::u32string _run_text(pugi::xml_node run);
// The one character a run's child element stands for (tab, line break, no-break hyphen), if any.
std::optional<char32_t> _run_element_char(pugi::xml_node element);
std::u32string _paragraph_text(pugi::xml_node paragraph);

}  // namespace skribon::document_parser::detail
