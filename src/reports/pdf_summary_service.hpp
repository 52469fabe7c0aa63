#pragma once
// The one-page A4 summary of a manuscript's newest version: statistics, spelling, style and the
// most frequent terms, laid out with real fonts and line wrapping.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "analysis/finding.hpp"
#include "core/text_stats.hpp"
#include "analysis/style_service.hpp"

namespace skribon::pdf_summary_service {

namespace fs = std::filesystem;

inline constexpr const char* WINDOWS_FONTS_DIR = "C:\\Windows\\Fonts";
inline constexpr int TOP_WORDS_LIMIT = 12;
inline constexpr size_t SPELLING_EXAMPLES_LIMIT = 10;

// Where the three faces come from. On Windows the Arial files of the system; elsewhere the
// metric-compatible Liberation Sans files of Debian's fonts-liberation2.
struct FontSettings {
    fs::path dir;
    std::string regular;  // registered as "Arial"
    std::string bold;     // "Arial-Bold"
    std::string italic;   // "Arial-Italic"
};
FontSettings default_font_settings();
FontSettings font_settings();
// Takes effect at the next summary: the fonts are registered again from the new files.
void set_font_settings(const FontSettings& settings);

// What the page says of the manuscript and its newest version.
struct SummaryInput {
    std::string manuscript_name;
    int64_t version_number = 0;
    std::string original_filename;
    std::string created_at;  // the version's time stamp; its date is printed
    TextStats stats;
    std::u32string_view plain_text;
    // The grammar findings left after dismissals; no row in the style table when not given.
    std::optional<long> grammar_count;
    // Finding groups (style check keys, "spelling", "grammar") the writer switched off: not
    // printed at all, neither their findings nor their counts.
    std::set<std::string> hidden_groups = {};
};

// Writes the summary to `path` (through a temporary file beside it) and returns the path.
fs::path build_summary_pdf(const SummaryInput& input,
                           const style_service::StyleResults& style_results,
                           const std::vector<Finding>& spelling_findings, const fs::path& path);

// ---- Internal steps, exposed for tests and the command line --------------------------------

// Registers the three fonts once per process; a failure leaves them unregistered for a retry.
void _register_fonts();
bool _fonts_registered();

// The page content before layout. Paragraph texts are markup: "<b>"/"</b>" and the entities
// "&amp;", "&lt;", "&gt;".
struct Paragraph {
    std::string style;  // title, subtitle, heading, body, small, empty
    std::string markup;
    bool operator==(const Paragraph&) const = default;
};
struct StatsRow {
    std::vector<std::string> cells;  // plain one-line texts
};
struct StyleTable {
    std::vector<std::pair<std::string, std::string>> rows;  // cell markup, two columns
};
using Block = std::variant<Paragraph, StatsRow, StyleTable>;

struct SummaryContent {
    std::string document_title;  // metadata, unescaped
    std::vector<Block> blocks;
};

std::string _escape(std::string_view text);
SummaryContent _summary_content(const SummaryInput& input,
                                const style_service::StyleResults& style_results,
                                const std::vector<Finding>& spelling_findings);
// Lays the content out on A4 and writes it to `path` through a temporary file in the same
// directory, so that a reader never sees a half-written summary.
void _write_pdf(const SummaryContent& content, const fs::path& path);

}  // namespace skribon::pdf_summary_service
