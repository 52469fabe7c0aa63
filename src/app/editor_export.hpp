#pragma once
// The manuscript for its editor: the newest version as a DOCX whose findings are comments in the
// margin, anchored on their text, with the finding's note as the comment. The file is otherwise
// the stored one (a TXT manuscript is first written with the program's DOCX template).
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/manuscript_view.hpp"
#include "documents/docx_comments.hpp"

namespace skribon::editor_export {

namespace fs = std::filesystem;

inline constexpr const char* COMMENT_AUTHOR = "Beta Skribon";

// The findings of the chosen groups (finding_groups keys) as comments on the view's text, in
// text order.
std::vector<docx_comments::Comment> comments_of(const manuscript_view::ManuscriptView& view,
                                                const std::set<std::string>& groups);

// Writes the editor's DOCX of the view's newest version into the exports directory and returns
// its path. Throws SkribonError (Czech) when the stored file cannot be read or written.
fs::path build_editor_docx(const manuscript_view::ManuscriptView& view,
                           const std::set<std::string>& groups);

}  // namespace skribon::editor_export
