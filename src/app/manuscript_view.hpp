#pragma once
// Everything the manuscript page shows of the newest version, analysed once per view: style with
// the writer's words and dismissals, spelling after the whitelist, typography warnings, the
// panel's HTML with its marks and the lexical diversity.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/chapters.hpp"
#include "analysis/finding.hpp"
#include "analysis/repetition_hits.hpp"
#include "analysis/style_service.hpp"
#include "analysis/typography_service.hpp"
#include "store/manuscript_service.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::manuscript_view {

struct ManuscriptView {
    manuscript_service::ManuscriptRecord manuscript;  // versions newest first
    style_service::StyleResults style;
    std::vector<Finding> spelling;
    std::vector<typography_service::TypographyFinding> typography;
    std::vector<Finding> grammar;  // with keys, dismissed ones dropped
    bool editable = false;
    std::string panel_html;  // the text with its marks, editable or read-only
    double lexical_diversity = 0;
    // The chapters' headings and each chapter's lexical diversity, measured from the same words
    // as the whole text's (the chapter table's costliest figure).
    std::vector<chapters::Heading> headings;
    std::vector<double> chapter_diversity;
    bool spellcheck_available = false;
    std::vector<whitelist_service::WhitelistEntry> whitelist_entries;  // valid for this manuscript
    // Finding groups the writer's rule profile switches off here: their findings are already
    // taken out of the lists above, and nothing of them is to be shown.
    std::set<std::string> hidden_groups;
    // Composed for the page: the two repetition groups as hits (their lists above empty), one
    // per place, dismissed and switched-off ones taken out as from the lists.
    std::optional<style_service::RepetitionHits> repetition_hits;

    const manuscript_service::VersionRecord& latest() const { return manuscript.versions.front(); }
};

// Nothing when no manuscript has the id or it has no version.
std::optional<ManuscriptView> compose(int64_t manuscript_id);
// The same for a manuscript already read with its newest text (it has at least one version).
// With `repetition_hits`, the repetition groups come as hits.
ManuscriptView compose(manuscript_service::ManuscriptRecord manuscript,
                       bool repetition_hits = false);

}  // namespace skribon::manuscript_view
