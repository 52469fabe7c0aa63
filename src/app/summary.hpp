#pragma once
// The one-page PDF summary of a stored version, written under its name in the exports directory.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reports/pdf_summary_service.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::summary {

// What the summary prints of a manuscript and one of its versions (the text is viewed, not copied).
pdf_summary_service::SummaryInput summary_input(
    const manuscript_service::ManuscriptRecord& manuscript,
    const manuscript_service::VersionRecord& version);

// Adds the finding groups as the manuscript page lists them (its sections, order and names, without
// the groups in `input.hidden_groups`), each with its count and most telling examples. Grammar has
// its row only when its findings are given.
void add_groups(pdf_summary_service::SummaryInput& input, style_service::StyleResults style,
                const std::vector<Finding>* grammar);

// The summary's fonts, the program's own copies beside it standing in for a system font that
// is missing; throws with the writer's message when neither is there.
void register_fonts();

// Writes manuscript_{id}_v{version}_shrnuti.pdf into the exports directory and returns its path.
// The grammar findings, when not given, are found here; a place two groups report counts once.
std::filesystem::path build_summary_pdf(const manuscript_service::ManuscriptRecord& manuscript,
                                        const manuscript_service::VersionRecord& latest_version,
                                        const style_service::StyleResults& style_results,
                                        const std::vector<Finding>& spelling_findings,
                                        const std::vector<Finding>* grammar_findings = nullptr);

// The summary of a manuscript's newest version as the writer downloads it: the newest version
// analysed with the writer's feedback applied. Nothing for an unknown or empty manuscript.
struct NewestSummary {
    std::filesystem::path pdf;
    std::string manuscript_name;
};
std::optional<NewestSummary> summarise_newest(int64_t manuscript_id);

}  // namespace skribon::summary
