#pragma once
// The automatic typography pass over a whole DOCX or TXT file: every run or line through the
// rules, blank paragraphs collapsed, the result written to a chosen file with its change log.
#include <filesystem>
#include <string_view>
#include <utility>

#include "analysis/typography_service.hpp"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace skribon::typography_service {

namespace fs = std::filesystem;

// The source file is never changed; the output is written whole. With `plain_text` set, it
// receives the output's plain text as the document reader would read it, so the caller need not
// read the file again.
ChangeLog fix_docx_file(const fs::path& source_path, const fs::path& output_path,
                        std::u32string* plain_text = nullptr);
ChangeLog fix_txt_file(const fs::path& source_path, const fs::path& output_path,
                       std::u32string* plain_text = nullptr);

// Removes the blank body paragraphs that follow a blank one; returns how many went.
size_t _collapse_blank_paragraphs(pugi::xml_document& document);
bool _is_blank_paragraph(const pugi::xml_node& paragraph);

}  // namespace skribon::typography_service
