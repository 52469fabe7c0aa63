#pragma once
// Steps of the panel's rendering and saving, exposed for their tests and benchmarks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/editor_service.hpp"

namespace skribon::editor_service::detail {

// One run's text as escaped HTML with the parts of the marks that fall inside it.
std::string _run_marks(std::u32string_view run_text, long run_start,
                       const std::vector<Mark>& marks);
// A block's alignment from its style attribute (the last one given), if it names one.
std::optional<std::string> _extract_alignment(const std::vector<html::Attribute>& attrs);
// The panel's paragraphs as the file will hold them; fails (Czech message) on a type that
// cannot be edited or HTML that is not UTF-8.
std::vector<RichParagraph> edited_paragraphs(std::string_view file_type,
                                             std::string_view edited_html);

}  // namespace skribon::editor_service::detail
