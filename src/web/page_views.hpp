#pragma once
// What each page's template shows, and nothing more: a version is listed by its number, file
// and statistics, never with its text or stored path.
#include <optional>
#include <string>
#include <vector>

#include "analysis/history_service.hpp"
#include "app/manuscript_view.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::page_views {

// A version without its text and stored path.
Json version_view(const manuscript_service::VersionRecord& v);
// A manuscript with its versions as version_view lists them.
Json manuscript_view(const manuscript_service::ManuscriptRecord& m);

Json library_page(const std::vector<manuscript_service::ManuscriptSummary>& manuscripts,
                  const std::optional<std::string>& error);
Json manuscript_page(manuscript_view::ManuscriptView&& view, bool show_welcome);
// Turns a manuscript page context's finding lists (accordions, grammar and the style lists) into
// what the page sends: each group's title, count and empty text as markup (finding_groups,
// more_groups) and every finding once, compactly, in findings_data_html, a JSON island the page's
// script builds the lists from. The density figures of style stay; its lists go.
void lazy_findings(Json& ctx);
Json diff_page(const manuscript_service::ManuscriptRecord& m,
               const manuscript_service::VersionRecord& a,
               const manuscript_service::VersionRecord& b, const history_service::VersionDiff& d);

}  // namespace skribon::page_views
