#pragma once
// The manuscript as formatted paragraphs: reading DOCX/TXT with bold, italic and alignment,
// rendering them as the editable HTML of the manuscript panel with findings marked, and the way
// back from edited HTML to a rewritten DOCX or TXT file.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/spellcheck_service.hpp"
#include "analysis/typography_service.hpp"
#include "core/unicode.hpp"
#include "documents/docx_package.hpp"
#include "html/escape.hpp"
#include "html/tokenizer.hpp"

namespace skribon::editor_service {

namespace fs = std::filesystem;

struct RichRun {
    std::u32string text;  // may be empty; "\n" is a line break, "\t" a tab
    bool bold = false;
    bool italic = false;
    bool operator==(const RichRun& o) const {
        return bold == o.bold && italic == o.italic && same_text(text, o.text);
    }
};

// Content of a DOCX the panel cannot edit but shows where it stands; saving keeps it.
enum class KeptKind { kTable, kPicture, kFootnote, kEndnote, kComment };

struct KeptItem {
    size_t pos = 0;  // in the paragraph's text
    KeptKind kind = KeptKind::kPicture;
    bool operator==(const KeptItem&) const = default;
};

struct RichParagraph {
    std::vector<RichRun> runs;
    std::optional<std::string> alignment;  // "left", "center", "right", "justify"
    // Shown only, never compared or saved: the alignment the paragraph takes from its style or
    // the document's default when it has none of its own, what it holds besides text, and the
    // tables standing before it (after it, for the last paragraph).
    std::optional<std::string> inherited_alignment = std::nullopt;
    std::vector<KeptItem> kept = {};
    size_t tables_before = 0;
    size_t tables_after = 0;
    bool operator==(const RichParagraph& o) const {
        return alignment == o.alignment && runs == o.runs;
    }
};

// DOCX paragraph alignment (w:jc value) to its name, and back.
extern const std::map<std::string, std::string> ALIGNMENT_TO_STR;
extern const std::map<std::string, std::string> STR_TO_ALIGNMENT;

// The run texts of a paragraph, concatenated.
std::u32string paragraph_text(const RichParagraph& p);

// ---- Reading -------------------------------------------------------------------------------

// Body paragraphs of a DOCX file with effective bold/italic (run, then its character style
// chain, then the paragraph style chain), the paragraph's own alignment (else the one it
// inherits), its pictures, note and comment anchors and the tables between paragraphs. Their
// texts joined with "\n\n" are the flat text of the file.
std::vector<RichParagraph> parse_docx_rich(const fs::path& path);
// The same from a package already read (`display_name` is its file's, for messages).
std::vector<RichParagraph> parse_docx_rich(const docx::Package& package,
                                           const std::string& display_name);
// A TXT file cut at "\n\n"; one plain run per paragraph.
std::vector<RichParagraph> parse_txt_rich(const fs::path& path);
// The same from the file's bytes already read; refuses what parse_txt refuses.
std::vector<RichParagraph> parse_txt_rich(std::string_view bytes, const std::string& display_name);

inline constexpr std::array<std::string_view, 2> EDITABLE_TYPES = {"docx", "txt"};
bool is_editable(std::string_view file_type);
// "docx" or "txt"; other types fail with a Czech message.
std::vector<RichParagraph> get_rich_paragraphs(const fs::path& stored_path,
                                               std::string_view file_type);

// ---- Rendering -----------------------------------------------------------------------------

// One marked range of the plain text.
struct Mark {
    long start = 0;
    long end = 0;
    std::string css_class;
    std::string title;  // empty: no title attribute
};

// Spelling marks (findings with a start) in their order, then typography marks in theirs.
// `Typo` is any record with start, end and label (the typography finding).
template <class Typo>
std::vector<Mark> build_marks(const std::vector<Finding>* spelling, const std::vector<Typo>* typo) {
    std::vector<Mark> marks;
    if (spelling)
        for (const auto& f : *spelling)
            if (f.start) {
                // A foreign passage is one mark the page offers to whitelist word by word.
                bool passage = f.category == spellcheck_service::FOREIGN_RUN_CATEGORY;
                marks.push_back({*f.start, f.end.value_or(*f.start),
                                 passage ? "spell-error spell-foreign" : "spell-error",
                                 passage ? "Cizojazyčný úsek" : ""});
            }
    if (typo)
        for (const auto& t : *typo)
            marks.push_back({static_cast<long>(t.start), static_cast<long>(t.end), "typo-warning",
                             std::string(t.label)});
    return marks;
}
std::vector<Mark> build_marks(const std::vector<Finding>* spelling);

// The editable panel: one <p> per paragraph with bold, italic, alignment and marks.
std::string render_editable_html(const std::vector<RichParagraph>& paragraphs,
                                 const std::vector<Mark>& marks);
// The same with the marks built from spelling findings and typography findings (either absent).
std::string render_editable_html(
    const std::vector<RichParagraph>& paragraphs, const std::vector<Finding>* spelling_findings,
    const std::vector<typography_service::TypographyFinding>* typo_findings);
// The read-only panel of a plain text with its spelling findings marked.
std::string render_inline_html(std::u32string_view text, const std::vector<Finding>& findings);

// ---- Edited HTML back to a file ------------------------------------------------------------

// A placeholder of kept content carries KEPT_ATTR; the save passes over the element itself.
// A paragraph showing an alignment it only inherits carries it in INHERITED_ALIGN_ATTR, so that
// it is saved without one of its own while the writer leaves it so.
inline constexpr std::string_view KEPT_ATTR = "data-kept";
inline constexpr std::string_view INHERITED_ALIGN_ATTR = "data-align-inherited";

extern const std::vector<std::string> BLOCK_TAGS;
extern const std::vector<std::string> BOLD_TAGS;
extern const std::vector<std::string> ITALIC_TAGS;
extern const std::vector<std::string> ALIGNMENT_VALUES;
constexpr int FIRST_LINE_INDENT_TWIPS = 397;  // 7 mm

// Builds paragraphs from the tokens of the edited panel: blocks open paragraphs, bold and
// italic elements set the run flags, <br> is a line break, every other tag is ignored.
class EditableHtmlParser : public html::TokenHandler {
  public:
    EditableHtmlParser();
    void start_tag(std::string_view name, const std::vector<html::Attribute>& attrs) override;
    void self_closing_tag(std::string_view name,
                          const std::vector<html::Attribute>& attrs) override;
    void end_tag(std::string_view name) override;
    void text(std::string_view text) override;

    std::vector<RichParagraph> paragraphs;

  private:
    void append_run(std::u32string_view text);
    bool seen_block_ = false;
    int bold_depth_ = 0;
    int italic_depth_ = 0;
};

// Never empty. Fails (Czech message) only on input that is not UTF-8.
std::vector<RichParagraph> parse_editable_html(std::string_view edited_html);
// Paragraph texts joined with "\n\n"; a blank paragraph counts as empty.
std::u32string paragraphs_to_plain_text(const std::vector<RichParagraph>& paragraphs);
// A new DOCX from the program's own template: justified unless aligned otherwise, first-line
// indent except after a blank or scene-break paragraph, bold/italic runs, tabs and breaks.
void write_docx(const std::vector<RichParagraph>& paragraphs, const fs::path& target_path);
// UTF-8 without BOM, CR LF line ends.
void write_txt(const std::vector<RichParagraph>& paragraphs, const fs::path& target_path);
// The edit written losslessly into a copy of the stored DOCX at `target_path`: only paragraphs
// the edit changed change, and they keep their properties and the content the panel does not
// show; every other part of the package is copied as it is. Returns the new plain text, which
// is exactly what reading the written file gives. Throws (nothing written) on failure.
std::u32string write_docx_edit(const fs::path& stored_path,
                               const std::vector<RichParagraph>& paragraphs,
                               const fs::path& target_path);
// The edited content of the stored file written (and flushed to the disk) at `target_path`,
// DOCX losslessly, TXT whole; returns the new plain text. The stored file is not touched.
std::u32string write_edit(const fs::path& stored_path, std::string_view file_type,
                          std::string_view edited_html, const fs::path& target_path);
// "backup_" copy with the original's timestamps; flushing a written file to the disk.
void backup_copy(const fs::path& from, const fs::path& to);
void sync_file(const fs::path& path);
// Backs the stored file up as "backup_{name}" (timestamps kept), then replaces it with the
// edited content; the new file is written beside it and renamed over it only when complete.
// Returns the new plain text.
std::u32string save_edit(const fs::path& stored_path, std::string_view file_type,
                         std::string_view edited_html);

}  // namespace skribon::editor_service
