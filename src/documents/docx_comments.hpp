#pragma once
// Comments written into a copy of a DOCX file, anchored on ranges of its plain text, the way an
// editor's word processor shows them in the margin. Nothing else in the package changes: the
// text, its formatting and every other part stay as they are.
#include <filesystem>
#include <string>
#include <vector>

namespace skribon::docx_comments {

namespace fs = std::filesystem;

// [start, end) of the file's plain text (document_parser::parse_docx), and what the margin says.
struct Comment {
    size_t start = 0;
    size_t end = 0;
    std::string text;  // UTF-8; a line feed starts a new paragraph of the comment
};

// Writes `source` with `comments` to `target` (replacing it). The comments of `author` already in
// the file (an earlier export) are taken out first, with their anchors, so that exporting again
// replaces them; comments by anyone else stay. Comments outside the text or reaching over a
// paragraph's end are cut to the paragraph they start in. Throws SkribonError (nothing written)
// when the source is not a readable DOCX.
void write_with_comments(const fs::path& source, const std::vector<Comment>& comments,
                         const std::string& author, const fs::path& target);

// The comments of a DOCX file as (author, text) pairs, in the file's order.
std::vector<std::pair<std::string, std::string>> read_comments(const fs::path& path);

}  // namespace skribon::docx_comments
