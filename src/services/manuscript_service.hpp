#pragma once
// The manuscript and version store: numbered versions as files in data/manuscripts/<id>/ plus a
// manuscript_version row with the version's plain text and statistics.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/finding.hpp"  // Json

namespace skribon::manuscript_service {

namespace fs = std::filesystem;

// Characters per standard manuscript page (normostrana).
inline constexpr int CHARS_PER_NORMOSTRANA = 1800;

struct Stats {
    int64_t word_count = 0;         // pieces left after splitting on whitespace runs
    int64_t char_count = 0;         // code points, line feeds included
    double normostrana_count = 0;   // char_count / 1800, one decimal
};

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
};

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

Stats compute_stats(std::u32string_view text);
// Sets a version's plain text together with its statistics.
void set_plain_text(VersionRecord& version, std::u32string text);

// Creates the manuscript with version 1 from an upload staged at `staged_path` (left to the
// caller to delete). `file_type` is the type detected from the upload's name: "doc", "docx" or
// "txt"; a DOC is stored converted. Returns the new manuscript id.
int64_t create_manuscript(const std::string& name, const fs::path& staged_path,
                          const std::string& original_filename, const std::string& file_type);
// Adds the next numbered version; returns the new version row's id.
int64_t add_version(int64_t manuscript_id, const fs::path& staged_path,
                    const std::string& original_filename, const std::string& file_type);
// Rewrites a version's text and statistics after an edit; an unknown id changes nothing.
void update_version_content(int64_t version_id, std::u32string_view plain_text);

// Newest manuscript first.
std::vector<ManuscriptSummary> list_manuscripts();
std::optional<ManuscriptRecord> get_manuscript(int64_t manuscript_id);
// Removes the rows (versions, own whitelist entries and dismissals cascade) and the files.
void delete_manuscript(int64_t manuscript_id);
// Removes every manuscript; global whitelist entries and custom style words stay.
void delete_all_manuscripts();

// Internal steps, exposed for tests.
struct Extracted {
    std::u32string plain_text;
    std::string effective_type;  // a "doc" becomes "docx"
    fs::path effective_path;     // the converted file for a "doc"
};
Extracted _extract_text(const fs::path& staged_path, const std::string& file_type);
// "v{n}_" is prefixed by the caller: the final component of the name, with ".docx" as its
// extension when the effective type is "docx" and it does not already end so.
std::string _stored_filename(std::string_view original_filename, std::string_view effective_type);
std::string _now();

}  // namespace skribon::manuscript_service
