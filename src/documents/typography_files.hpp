#pragma once
// The automatic typography pass over a whole DOCX or TXT file: every run or line through the
// rules, blank paragraphs collapsed, the result written to a chosen file with its change log.
#include <filesystem>
#include <string_view>
#include <utility>

#include "analysis/typography_detail.hpp"
#include "analysis/typography_service.hpp"
#include "documents/docx_package.hpp"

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
// The same over a package already read (`display_name` is its file's, for messages).
ChangeLog fix_docx_package(const docx::Package& source, const std::string& display_name,
                           const fs::path& output_path, std::u32string* plain_text = nullptr);
ChangeLog fix_txt_file(const fs::path& source_path, const fs::path& output_path,
                       std::u32string* plain_text = nullptr);
// The same over a text file's text already read.
ChangeLog fix_txt_text(std::u32string_view text, const fs::path& output_path,
                       std::u32string* plain_text = nullptr);

namespace detail {

// A place in a segment's text that must survive its correction: a zero-width point (content of a
// DOCX run without text) or one character (a tab or break element of the run).
struct Anchor {
    size_t pos;
    bool one_char;
    bool alive = true;
};

// Moves the anchors (sorted by position) through the recorded passes. A character anchor that a
// replacement swallowed dies; a point inside a replaced stretch lands inside or after its
// replacement. The edit save moves a paragraph's non-text content the same way.
void map_anchors(std::vector<Anchor>& anchors, const std::vector<PassEdits>& trace);

}  // namespace detail

}  // namespace skribon::typography_service
