#pragma once
// The one-page A4 summary of a manuscript's newest version: statistics, spelling, style and the
// most frequent terms, laid out with real fonts and line wrapping.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "services/finding.hpp"
#include "services/manuscript_service.hpp"
#include "services/style_service.hpp"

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

// Writes manuscript_{id}_v{version}_shrnuti.pdf into the exports directory and returns its path.
fs::path build_summary_pdf(const manuscript_service::ManuscriptRecord& manuscript,
                           const manuscript_service::VersionRecord& latest_version,
                           const style_service::StyleResults& style_results,
                           const std::vector<Finding>& spelling_findings);

// ---- Internal steps, exposed for tests and the command line --------------------------------

// Registers the three fonts once per process; a failure leaves them unregistered for a retry.
void _register_fonts();
bool _fonts_registered();
// Creates the exports directory if needed and returns the output path.
fs::path _manuscript_summary_path(int64_t manuscript_id, int64_t version_number);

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
SummaryContent _summary_content(const manuscript_service::ManuscriptRecord& manuscript,
                                const manuscript_service::VersionRecord& latest_version,
                                const style_service::StyleResults& style_results,
                                const std::vector<Finding>& spelling_findings);
// Lays the content out on A4 and writes it to `path` through a temporary file in the same
// directory, so that a reader never sees a half-written summary.
void _write_pdf(const SummaryContent& content, const fs::path& path);

}  // namespace skribon::pdf_summary_service
