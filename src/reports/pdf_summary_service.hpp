#pragma once
// The A4 summary of a manuscript's newest version: statistics, the finding groups as the page
// lists them, the possible typos by frequency and the most frequent terms, laid out with real
// fonts and line wrapping; a second page only when the content needs it.
#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/style_service.hpp"
#include "core/text_stats.hpp"

namespace skribon::pdf_summary_service {

namespace fs = std::filesystem;

inline constexpr const char* WINDOWS_FONTS_DIR = "C:\\Windows\\Fonts";
inline constexpr int TOP_WORDS_LIMIT = 20;
inline constexpr size_t SPELLING_EXAMPLES_LIMIT = 40;
inline constexpr size_t GROUP_EXAMPLES_LIMIT = 3;

// Where the three faces come from. On Windows the Arial files of the system; elsewhere the
// metric-compatible Liberation Sans files of Debian's fonts-liberation2.
struct FontSettings {
    fs::path dir;
    std::string regular;  // registered as "Arial"
    std::string bold;     // "Arial-Bold"
    std::string italic;   // "Arial-Italic"
    // When a face is missing from `dir`: the metric-compatible Liberation Sans files in this
    // folder (the Windows program carries them), if all three are there.
    fs::path fallback_dir = {};
};
FontSettings default_font_settings();
FontSettings font_settings();
// Takes effect at the next summary: the fonts are registered again from the new files.
void set_font_settings(const FontSettings& settings);

// A finding group as the manuscript page names it: its count and its most telling examples.
struct GroupRow {
    std::string title;
    long long count = 0;
    std::vector<std::string> examples;
};
struct GroupSection {
    std::string title;
    std::vector<GroupRow> rows;
};

// What the page says of the manuscript and its newest version.
struct SummaryInput {
    std::string manuscript_name;
    int64_t version_number = 0;
    std::string original_filename;
    std::string created_at;  // the version's time stamp; its date is printed
    TextStats stats;
    std::u32string_view plain_text;
    // The finding groups in the page's sections and order, under the page's names; groups the
    // writer switched off are not among them.
    std::vector<GroupSection> sections = {};
    std::string spelling_title = {};  // the page's name of the possible typos
    // Finding groups (style check keys, "spelling") the writer switched off: not printed at all,
    // neither their findings nor their counts.
    std::set<std::string> hidden_groups = {};
    // Without the dictionary no typo can be found, and the summary must not pass that off as a
    // clean text.
    bool spellcheck_available = true;
};

// Writes the summary to `path` (through a temporary file beside it) and returns the path.
fs::path build_summary_pdf(const SummaryInput& input,
                           const style_service::StyleResults& style_results,
                           const std::vector<Finding>& spelling_findings, const fs::path& path);

// ---- Steps the command line takes one by one -----------------------------------------------

// Registers the three fonts once per process; a failure leaves them unregistered for a retry.
void register_fonts();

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
// Group, count and examples: cell markup, three columns.
struct StyleTable {
    std::vector<std::array<std::string, 3>> rows;
};
using Block = std::variant<Paragraph, StatsRow, StyleTable>;

struct SummaryContent {
    std::string document_title;  // metadata, unescaped
    std::vector<Block> blocks;
};

SummaryContent summary_content(const SummaryInput& input,
                               const style_service::StyleResults& style_results,
                               const std::vector<Finding>& spelling_findings);
// Lays the content out on A4 and writes it to `path` through a temporary file in the same
// directory, so that a reader never sees a half-written summary.
void write_pdf(const SummaryContent& content, const fs::path& path);

}  // namespace skribon::pdf_summary_service
