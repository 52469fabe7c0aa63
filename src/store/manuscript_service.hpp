#pragma once
// The manuscript and version store: numbered versions as files in data/manuscripts/<id>/ plus a
// manuscript_version row with the version's plain text and statistics.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/text_stats.hpp"
#include "store/db.hpp"

namespace skribon::manuscript_service {

namespace fs = std::filesystem;

using skribon::CHARS_PER_NORMOSTRANA;
using Stats = TextStats;
using skribon::compute_stats;

// Whether a version is a file the writer brought or the typography pass over the one before.
enum class VersionKind { Upload, Typography };

// One manuscript_version row; the columns in table order.
struct VersionRecord {
    int64_t id = 0;
    int64_t manuscript_id = 0;
    int64_t version_number = 0;
    std::string created_at;
    std::string original_filename;  // as uploaded (UTF-8)
    std::string file_type;          // "docx" or "txt"
    std::string stored_path;        // absolute path of the stored copy (UTF-8)
    std::u32string plain_text;
    int64_t word_count = 0;
    int64_t char_count = 0;
    double normostrana_count = 0;
    VersionKind kind = VersionKind::Upload;
};

// The statistics stored with a version.
inline TextStats stats_of(const VersionRecord& v) {
    return {v.word_count, v.char_count, v.normostrana_count};
}

// A manuscript row with all its versions, newest (highest number) first.
struct ManuscriptRecord {
    int64_t id = 0;
    std::string name;
    std::string created_at;
    std::vector<VersionRecord> versions;
};

// One entry of the library list.
struct ManuscriptSummary {
    int64_t id = 0;
    std::string name;
    std::string created_at;
    int64_t version_count = 0;
    std::optional<int64_t> latest_word_count;  // none when the manuscript has no version
};

// Records as JSON with their keys in column order.
Json to_json(const Stats& s);
Json to_json(const VersionRecord& v);
Json to_json(const ManuscriptRecord& m);
Json to_json(const ManuscriptSummary& s);

// Sets a version's plain text together with its statistics.
void set_plain_text(VersionRecord& version, std::u32string text);

// The manuscript or its version was deleted before a change to it could be stored; nothing of
// the change was kept. The message says so to the writer.
struct ManuscriptGone : SkribonError {
    using SkribonError::SkribonError;
};

// The content of a new version, already read: the file to keep (copied into the manuscript's
// directory), its type ("docx" or "txt") and its plain text.
struct NewVersion {
    fs::path file;
    std::string file_type;
    std::u32string plain_text;
    VersionKind kind = VersionKind::Upload;
};

// What the store created: the version row, its number and its stored copy.
struct StoredVersion {
    int64_t manuscript_id = 0;
    int64_t id = 0;
    int64_t version_number = 0;
    fs::path stored_path;
    std::string file_type;  // of the stored copy: a DOC is stored as its DOCX
};

// Creates the manuscript with version 1 in one transaction.
StoredVersion create_manuscript(const std::string& name, const NewVersion& content,
                                const std::string& original_filename);
// Adds the next numbered version. `in_transaction` runs in the version's transaction (dismissals
// carried to its text), so a crash keeps both or neither.
StoredVersion add_version(int64_t manuscript_id, const NewVersion& content,
                          const std::string& original_filename,
                          const std::function<void(db::Connection&)>& in_transaction = {});
// Rewrites a version's text and statistics after an edit; an unknown id changes nothing.
void update_version_content(int64_t version_id, std::u32string_view plain_text);

// Newest manuscript first.
std::vector<ManuscriptSummary> list_manuscripts();
// Every version with its full text: for a few versions only (a request should take the outline).
std::optional<ManuscriptRecord> get_manuscript(int64_t manuscript_id);
// The manuscript with its versions' rows and statistics but without their texts (plain_text
// empty), newest first: what lists and choices need, at a cost independent of the texts.
std::optional<ManuscriptRecord> get_manuscript_outline(int64_t manuscript_id);
// The outline with the newest version's text loaded.
std::optional<ManuscriptRecord> get_manuscript_with_newest_text(int64_t manuscript_id);
// Fills in the text of a version taken from an outline.
void load_text(VersionRecord& version);
bool manuscript_exists(int64_t manuscript_id);
// Removes version `version_number` with its stored file when it is the manuscript's newest,
// not its only one and never edited (an edit's history would go with it). Returns whether it
// was removed.
bool remove_newest_version(int64_t manuscript_id, int64_t version_number);
// Removes the rows (versions, own whitelist entries and dismissals cascade) and the files.
void delete_manuscript(int64_t manuscript_id);
// Removes every manuscript; global whitelist entries and custom style words stay.
void delete_all_manuscripts();

// The longest stored file name without the prefixes the program puts before it ("v12_",
// "backup_", save histories, temporary names): names are shortened to this so that every
// derived name still fits the file system's 255 bytes.
inline constexpr size_t MAX_STORED_NAME_BYTES = 150;

// `name` without control characters, shortened to `max_bytes` (UTF-8, whole characters) with
// its extension kept; "rukopis" with the extension when nothing else is left.
std::string fit_filename(std::string_view name, size_t max_bytes);
// The time now as the rows store it.
std::string now();

}  // namespace skribon::manuscript_service
