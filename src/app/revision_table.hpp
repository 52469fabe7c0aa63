#pragma once
// How a manuscript moved from version to version: one row per version and per earlier saved
// state of a version's file, each with the figures the manuscript page shows of a text (words,
// findings per normostrana by group, spelling errors, lexical diversity, pace), and each row's
// change against the one before.
//
// A row's figures come from one run of the page's analyses over that row's text. They are kept
// in memory only, in a small least-recently-used cache keyed by a hash of the text and of
// everything else the figures depend on (whitelist, the writer's own words, dismissals, rule
// profile), so a table seen again costs no analysis and a changed setting is never served stale.
// The manuscript page never reads this cache.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/text_stats.hpp"
#include "store/rule_profile.hpp"

namespace skribon::revision_table {

// Entries of the figures' cache: a row's figures are a few hundred bytes, so this bounds it well
// under a megabyte while holding every row of a long revision history.
inline constexpr size_t CACHE_ENTRIES = 256;

// One row's origin: a version as it stands now, or an earlier state of a version's file.
struct RowSource {
    std::string key;  // "v3" for version 3, "s17" for saved state 17
    int64_t version_id = 0;
    int64_t version_number = 0;
    std::optional<int64_t> state_id;
    bool is_original = false;  // the state as uploaded
    bool has_states = false;   // a version row whose file was edited after upload
    std::string created_at;
    std::string file_type;
    std::string stored_path;
    int64_t word_count = 0;  // as stored, before any analysis
    std::string label;       // Czech, e.g. "verze 3 – nahraný soubor"
};

struct GroupRate {
    std::string key;
    std::string title;
    long count = 0;
    double per_normostrana = 0;  // one decimal
    bool operator==(const GroupRate&) const = default;
};

// What one analysis of a row's text gives.
struct Figures {
    TextStats stats;
    std::vector<GroupRate> groups;  // the groups the rule profile shows, in the groups' order
    long findings = 0;              // of those groups
    double findings_per_normostrana = 0;
    bool spelling_shown = false;  // the profile shows spelling and the dictionary is there
    long spelling_errors = 0;
    double lexical_diversity = 0;
    double sentence_length = 0;  // mean words per sentence over the text's tenths, one decimal
    std::string pace_assessment;
    bool operator==(const Figures& other) const;
};

// The change of a row's shown (rounded) figures against the previous row.
struct Change {
    long long words = 0;
    double findings_per_normostrana = 0;
    std::optional<long long> spelling_errors;  // when both rows show spelling
    double lexical_diversity = 0;
    double sentence_length = 0;
    // Per group shown in both rows, in the row's groups' order.
    std::vector<std::pair<std::string, double>> groups;
};

struct Row {
    RowSource source;
    std::optional<Figures> figures;  // none when the row's file could not be read
    std::string error;               // Czech, when figures are missing
    std::optional<Change> change;    // none for the first row or next to an unreadable one
};

// Everything besides the text that a row's figures depend on, read once per table.
struct Context {
    int64_t manuscript_id = 0;
    rule_profile::Profile profile;
    uint64_t settings_hash = 0;
};
Context context_of(int64_t manuscript_id);

// The rows' origins, oldest first: each version's saved states (upload first), then the version
// as it stands. No text is read. Empty for an unknown manuscript.
std::vector<RowSource> row_sources(int64_t manuscript_id);

// What the progress page lists at once: the manuscript's name and its rows' origins. Nothing for
// an unknown manuscript or one without a version.
struct Listing {
    int64_t manuscript_id = 0;
    std::string manuscript_name;
    std::vector<RowSource> rows;
};
std::optional<Listing> listing(int64_t manuscript_id);

// Row `index` of `sources` with its change against the previous row; both through the cache.
Row row_at(const Context& context, const std::vector<RowSource>& sources, size_t index);

// The whole table, oldest row first: at most one analysis per row, none for rows cached.
std::vector<Row> table(int64_t manuscript_id);

// The figures of a text under the context, from the cache or by one analysis.
Figures figures_of(const Context& context, const std::u32string& text);

struct CacheStats {
    size_t hits = 0;
    size_t misses = 0;
    size_t entries = 0;
};
CacheStats cache_stats();
void clear_cache();

}  // namespace skribon::revision_table
