#pragma once
// Czech typography: the mechanical corrections applied to one run or line, the warnings located in
// a version's plain text, and the automatic pass that writes a corrected copy of a DOCX or TXT file.
#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/finding.hpp"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace skribon::typography_service {

namespace fs = std::filesystem;

inline constexpr char32_t NBSP = U'\u00A0';
inline constexpr char32_t STRAIGHT_QUOTE = U'"';

struct ChangeLabel {
    std::string_view category;
    std::string_view label;
};

// Categories in their fixed order with the labels the writer sees.
inline constexpr std::array<ChangeLabel, 8> CHANGE_LABELS{{
    {"spaces", "dvojité mezery"},
    {"ellipsis", "trojtečka → elipsa"},
    {"dash", "pomlčka"},
    {"line_dash", "pomlčka na začátku řádku (dialog)"},
    {"preposition", "nezlomitelná mezera u jednopísmenné předložky"},
    {"unit", "nezlomitelná mezera před jednotkou"},
    {"quotes", "rovné uvozovky → české"},
    {"blank_lines", "sloučení vícenásobných prázdných řádků na jeden"},
}};

// Label of a category; throws SkribonError for an unknown one.
std::string_view label_of(std::string_view category);

struct TypographyFinding {
    size_t start = 0;
    size_t end = 0;
    std::string category;
    std::string label;
    bool operator==(const TypographyFinding&) const = default;
};

struct TypographyChange {
    std::string location;
    std::string before;
    std::string after;
    std::vector<std::string> changes;  // labels, sorted by code point
    bool operator==(const TypographyChange&) const = default;
};

struct SegmentFix {
    std::u32string text;
    bool quote_open = false;
    std::set<std::string> changes;  // category names
};

// One segment (a DOCX run or a TXT line) through all seven passes in their fixed order.
SegmentFix fix_text_segment(std::u32string_view text, bool is_segment_start, bool quote_open);

struct QuoteFix {
    std::u32string text;
    bool quote_open = false;
    bool changed = false;
};
QuoteFix _fix_quotes(std::u32string_view text, bool quote_open);

// The warnings shown on the page, grouped by sweep, by position within a sweep.
std::vector<TypographyFinding> find_typography_issues(std::u32string_view text);

using ChangeLog = std::vector<TypographyChange>;

// Corrected copy in the exports directory; nullopt for a type other than docx, doc or txt.
std::optional<std::pair<fs::path, ChangeLog>> apply_typography_fixes(const fs::path& source_path,
                                                                     std::string_view file_type,
                                                                     long manuscript_id,
                                                                     long version_number);
std::pair<fs::path, ChangeLog> apply_to_docx(const fs::path& source_path, long manuscript_id,
                                             long version_number);
std::pair<fs::path, ChangeLog> apply_to_txt(const fs::path& source_path, long manuscript_id,
                                            long version_number);

// The same passes writing to a chosen file (the command line uses these).
ChangeLog fix_docx_file(const fs::path& source_path, const fs::path& output_path);
ChangeLog fix_txt_file(const fs::path& source_path, const fs::path& output_path);

// Removes the blank body paragraphs that follow a blank one; returns how many went.
size_t _collapse_blank_paragraphs(pugi::xml_document& document);
bool _is_blank_paragraph(const pugi::xml_node& paragraph);
std::pair<std::u32string, size_t> _collapse_blank_paragraphs_txt(std::u32string_view text);
fs::path _manuscript_export_path(long manuscript_id, long version_number, std::string_view suffix);

Json to_json(const TypographyFinding& f);
Json to_json(const std::vector<TypographyFinding>& findings);
Json to_json(const TypographyChange& c);
Json to_json(const ChangeLog& log);

}  // namespace skribon::typography_service
