#include "app/summary.hpp"

#include "store/exports.hpp"

namespace skribon::summary {

pdf_summary_service::SummaryInput summary_input(const manuscript_service::ManuscriptRecord& m,
                                                const manuscript_service::VersionRecord& v) {
    return {m.name,
            v.version_number,
            v.original_filename,
            v.created_at,
            manuscript_service::stats_of(v),
            v.plain_text};
}

std::filesystem::path build_summary_pdf(const manuscript_service::ManuscriptRecord& manuscript,
                                        const manuscript_service::VersionRecord& latest_version,
                                        const style_service::StyleResults& style_results,
                                        const std::vector<Finding>& spelling_findings) {
    // Fonts first: without them nothing touches the disk.
    pdf_summary_service::_register_fonts();
    return pdf_summary_service::build_summary_pdf(
        summary_input(manuscript, latest_version), style_results, spelling_findings,
        exports::summary_path(manuscript.id, latest_version.version_number));
}

}  // namespace skribon::summary
