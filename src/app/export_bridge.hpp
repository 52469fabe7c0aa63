#pragma once
// The native bridge the page calls in the desktop window: full screen and save-as of the newest
// version. The logic is here, free of the window toolkit, so the dialog can be replaced in tests.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace skribon::export_bridge {

using Json = nlohmann::ordered_json;

// Save-dialog type filters by file type; other types get no filter.
std::optional<std::string> file_type_filter(const std::string& file_type);

struct SaveDialogRequest {
    std::filesystem::path initial_dir;
    std::string proposed_name;
    std::vector<std::string> filters;  // "Dokument Word (*.docx)"
    std::string title = "Uložit kopii rukopisu";
};
// Returns the chosen paths (the first counts) or nothing when the writer cancels.
using SaveDialog =
    std::function<std::optional<std::vector<std::string>>(const SaveDialogRequest&)>;

struct NewestVersion {
    std::filesystem::path stored_path;
    std::string file_type;
};
// The newest version of a manuscript, or nothing when no manuscript has the id.
using VersionLookup = std::function<std::optional<NewestVersion>(long manuscript_id)>;

// The "Desktop" folder in the current user's home directory.
std::filesystem::path desktop_dir();

// Appends ".{file_type}" unless the path already ends with it (case-insensitively).
std::string with_extension(const std::string& chosen, const std::string& file_type);

// {"ok": true, "path": ...} or {"ok": false, "error": "not_found" | "cancelled" | message}.
// Never throws.
Json export_manuscript(long manuscript_id, const std::string& suggested_filename,
                       const VersionLookup& lookup, const SaveDialog& dialog);

// ---- Any file the pages offer for download, saved where the writer chooses ----------------

// A download as the local server answered it.
struct Download {
    int status = 0;  // HTTP status; 0 when the server could not be reached
    std::string body;
};
// Fetches a path of the local server ("/manuscripts/1/summary.pdf").
using Fetch = std::function<Download(const std::string& server_path)>;

// Only paths of the local server: "/..." without a scheme, a host ("//") or a line break.
bool is_server_path(const std::string& path);

// Asks where to save (proposing `proposed_name`, a filter by its extension), then fetches the
// path and writes it there in full or not at all. {"ok": true, "path": ...} or
// {"ok": false, "error": "cancelled" | Czech message}. Never throws.
Json save_download(const std::string& server_path, const std::string& proposed_name,
                   const Fetch& fetch, const SaveDialog& dialog);

}  // namespace skribon::export_bridge
