#pragma once
// What the writer does to the library, one call each: upload a manuscript, add a version, remove
// the newest version, delete one manuscript or all. Each stages, reads once, stores and makes the
// typography version itself; the front ends only ask and show the typed result.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ingest.hpp"
#include "documents/intake.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::library {

// A file as the writer sent it.
struct Upload {
    std::string filename;  // as the client named it, folders and all
    std::string content;
};

enum class Outcome {
    Stored,          // the file is a version now
    RefusedType,     // a type the program does not read: nothing stored
    SameText,        // the newest version's text again: nothing stored, the writer is asked
    ManuscriptGone,  // deleted meanwhile: nothing stored (`message` says so)
};

struct UploadResult {
    Outcome outcome = Outcome::Stored;
    int64_t manuscript_id = 0;
    int64_t version_number = 0;  // the upload's own version
    bool has_revisions = false;  // tracked changes read as written (REVISIONS_NOTICE)
    std::optional<ingest::TypographyReport> typography;  // the version the pass added
    std::string message;
};

enum class AutoTypography { Off, On };

// What the page says about an upload whose tracked changes were read as written.
using intake::REVISIONS_NOTICE;

// The text of the writer's file name without folders and extension: a new manuscript's name.
std::string name_from_filename(const std::string& filename);

// A new manuscript from an upload, named `name` (trimmed; the file's name when empty). A file
// that cannot be read or stored throws (UnreadableFileError, TooLargeError, SkribonError) and
// leaves nothing behind.
UploadResult create_manuscript(const Upload& upload, const std::string& name,
                               AutoTypography typography);
// The next version of a manuscript from an upload, always followed by the typography version.
UploadResult add_version(int64_t manuscript_id, const Upload& upload, ingest::IfSameText if_same);

bool exists(int64_t manuscript_id);
// The library, newest manuscript first.
std::vector<manuscript_service::ManuscriptSummary> list();
// The newest version's stored file, for download under the manuscript's name.
struct NewestFile {
    std::string manuscript_name;
    std::filesystem::path file;
    std::string file_type;
};
std::optional<NewestFile> newest_file(int64_t manuscript_id);
// Removes the newest version when it may go (see manuscript_service::remove_newest_version).
bool remove_newest_version(int64_t manuscript_id, int64_t version_number);
// Deletes the manuscript with everything kept for it: versions, files and its rule switches.
void delete_manuscript(int64_t manuscript_id);
void delete_all();

// Removes a staged upload's copy; a failure is only litter the next start clears.
void remove_staged(const std::filesystem::path& path);
// Runs `store` over a staged upload, whose copy goes afterwards whatever happened.
template <typename F>
auto store_staged(const ingest::Staged& staged, F&& store) {
    struct Removal {
        const std::filesystem::path& path;
        ~Removal() { remove_staged(path); }
    } removal{staged.path};
    return store();
}

// What the typography version `version_number` of the manuscript changed, with each rule's
// label for the page, when this process made it and it is still known; nothing otherwise.
struct TypographyChanges {
    int64_t version_number = 0;
    std::vector<std::pair<std::string, size_t>> changes;  // label, count
};
std::optional<TypographyChanges> typography_changes(int64_t manuscript_id, int64_t version_number);

}  // namespace skribon::library
