#pragma once
// Formatted reading of single DOCX body paragraphs, shared by the panel's reader and the edit
// save (which reads back what it writes to set bold and italic exactly).
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"
#include "documents/editor_service.hpp"

namespace skribon::editor_service {

namespace detail {
class StyleSheet;
}

class DocxRichReader {
  public:
    // Reads the package's style sheet (none when it is missing or unreadable).
    explicit DocxRichReader(const docx::Package& package);
    ~DocxRichReader();

    // One run per run node of document_parser::detail::_paragraph_runs (one empty run when it has
    // none).
    RichParagraph read(pugi::xml_node paragraph) const;
    // The paragraph style a new paragraph typed after one of `style_id` takes: its "next" style,
    // "" (the default style) after a heading whose "next" is itself or missing, no value when the
    // style is kept.
    std::optional<std::string> style_after(std::string_view style_id) const;

  private:
    std::unique_ptr<detail::StyleSheet> sheet_;
};

}  // namespace skribon::editor_service
