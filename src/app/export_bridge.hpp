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

}  // namespace skribon::export_bridge
