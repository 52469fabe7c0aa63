#pragma once
// What each page's template shows, and nothing more: a version is listed by its number, file
// and statistics, never with its text or stored path. The server renders these as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/history_service.hpp"
#include "analysis/word_diff.hpp"
#include "app/chapter_view.hpp"
#include "app/manuscript_page.hpp"
#include "app/manuscript_view.hpp"
#include "app/settings.hpp"
#include "store/manuscript_service.hpp"
#include "store/rule_profile.hpp"

namespace skribon::page_views {

// A version without its text and stored path.
Json version_view(const manuscript_service::VersionRecord& v);
// A manuscript with its versions as version_view lists them.
Json manuscript_view(const manuscript_service::ManuscriptRecord& m);

Json library_page(const std::vector<manuscript_service::ManuscriptSummary>& manuscripts,
                  const std::optional<std::string>& error);
// The manuscript page, its finding groups written straight into the page's JSON island.
Json manuscript_page(manuscript_page::PageView&& page, bool show_welcome);
// What the address of the manuscript page asks for besides the manuscript.
struct ManuscriptPageRequest {
    bool revisions_notice = false;   // the upload read tracked changes as written
    std::string typography_version;  // the upload's typography version, as the address names it
};
// The whole manuscript page of the newest version: the page above, the notice of tracked
// changes, what the upload's typography version changed while it is still the newest, the names
// its downloads are offered under and the editing panel's data. Nothing when no manuscript has
// the id or it has no version.
std::optional<Json> manuscript_page(int64_t manuscript_id, const ManuscriptPageRequest& request);
// The same for a page context saved as JSON (the command line's render-page, tests): its finding
// lists (accordions, grammar and the style lists; a group's count is its list's length unless the
// context gives the whole group's: a third member of an accordion, or group_counts by the group's
// key) become each group's title, count and empty text as markup (finding_groups, more_groups)
// and every finding once, compactly, in findings_data_html, the island the page's script builds
// the lists from. The density figures of style stay; its lists go. Given the text the findings
// were made from, a context the script can make again from its paragraph is sent as the window's
// radius (-1: the whole paragraph).
void lazy_findings(Json& ctx, std::optional<std::u32string_view> text = std::nullopt);
// The rule profile's switches with their state: "on" globally, and for a manuscript its own
// setting ("own": "", "on" or "off") and whether the switch is on there in the end.
Json profile_view(const rule_profile::Profile& profile, std::optional<int64_t> manuscript_id);
// The settings page; `error` and `notice` are the outcome of the form sent before (or null).
Json settings_page(const settings::View& view, Json error, Json notice);
// The manuscript page's editing data: the revision token its panel saves with, the newest
// version's save history, whether the file can hold formatting. Null when it cannot be edited.
Json edit_context(const manuscript_service::VersionRecord& latest);
// The chapter navigator's and table's rows; "several" when the text has two chapters or more.
Json chapters_view(const std::vector<chapter_view::ChapterRow>& rows);
Json diff_page(const manuscript_service::ManuscriptRecord& m,
               const manuscript_service::VersionRecord& a,
               const manuscript_service::VersionRecord& b, const history_service::VersionDiff& d,
               const std::vector<word_diff::ChangeBlock>& changes = {});
// The paragraph changes as the comparison page lists them: a heading per block, then each
// paragraph as pieces with their mark's opening and closing tags (made here, never from text).
Json changes_view(const std::vector<word_diff::ChangeBlock>& changes);

}  // namespace skribon::page_views
