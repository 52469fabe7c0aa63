#pragma once
// Taking a file into the library: stage the upload, read it once, store it as a version, and
// the automatic typography pass as a further version.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/typography_service.hpp"
#include "documents/intake.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::ingest {

namespace fs = std::filesystem;

struct Staged {
    fs::path path;
    std::string type;  // "doc", "odt", "docx" or "txt"
};

// Writes an upload into the staging directory under its final name component; nothing for a
// refused type.
std::optional<Staged> stage_upload(const std::string& filename, std::string_view content);

// Creates the manuscript with version 1 from a staged file (left to the caller to delete); a
// DOC or ODT is stored converted. Returns the new manuscript id.
int64_t create_manuscript(const std::string& name, const fs::path& staged_path,
                          const std::string& original_filename, const std::string& file_type);
// Adds the next numbered version; returns the new version row's id.
int64_t add_version(int64_t manuscript_id, const fs::path& staged_path,
                    const std::string& original_filename, const std::string& file_type);

// A version stored from a file read once, and the file as it was read (its text, whether it
// holds tracked changes, a DOCX's package): the typography version is made from that without
// opening the stored copy again.
struct Taken {
    manuscript_service::StoredVersion stored;
    intake::Document read;
};

// What an upload whose plain text is already the manuscript's newest does.
enum class IfSameText { Store, Ask };
// create_manuscript, returning what the store created and what was read.
Taken create(const std::string& name, const fs::path& staged_path,
             const std::string& original_filename, const std::string& file_type);
// add_version, except that with IfSameText::Ask a file whose plain text equals the newest
// version's or the newest upload's (the same file sent again) is not stored: nothing, so the
// writer can be asked first. The file is read once either way.
std::optional<Taken> add_version_unless_same(int64_t manuscript_id, const fs::path& staged_path,
                                             const std::string& original_filename,
                                             const std::string& file_type, IfSameText if_same);

// The typography pass's corrected copy of a version's file in the exports directory; nothing
// for a type other than docx, doc or txt.
std::optional<std::pair<fs::path, typography_service::ChangeLog>> apply_typography_fixes(
    const fs::path& source_path, std::string_view file_type, long manuscript_id,
    long version_number);

// What a stored typography version changed: how many runs (DOCX) or lines (TXT) each rule
// touched, by category in the fixed order of the labels.
struct TypographyReport {
    int64_t version_number = 0;
    std::vector<std::pair<std::string, size_t>> counts;  // category, count
};

// Stores the typography pass's corrections of the newest version as a further version when it
// changed anything, and says what it changed; nothing when it changed nothing.
std::optional<TypographyReport> add_typography_version(int64_t manuscript_id);
// The same over the version `kept` just stored, from the file as it was read: a failure says
// that this version was kept and only the typography version is missing.
std::optional<TypographyReport> add_typography_version_or_explain(const Taken& kept);

}  // namespace skribon::ingest
