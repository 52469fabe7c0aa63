/*
 * Backs the desktop save-as actions. export_manuscript looks up the newest version, asks the
 * injected dialog for a destination starting in the Desktop folder, fixes the extension and copies
 * the stored file along with its time and permissions. save_download checks that it was given a
 * local server path, asks the dialog, then fetches the path and writes the body. Both write to a
 * ".skribon-part" file beside the target and rename it over the target. Both turn every exception
 * into {"ok": false, ...}, so the page always gets a JSON answer. The dialog comes before any
 * reading or fetching, so a cancel does no file work.
 */
#include "app/export_bridge.hpp"

#include <cstdlib>
#include <fstream>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"

namespace skribon::export_bridge {

namespace fs = std::filesystem;

// Only "docx" and "txt" get a filter. Any other type, including an empty one, returns nothing, and
// the dialog then shows no filter.
std::optional<std::string> file_type_filter(const std::string& file_type) {
    if (file_type == "docx") return "Dokument Word (*.docx)";
    if (file_type == "txt") return "Textovy soubor (*.txt)";
    return std::nullopt;
}

// When the home variable reads empty, the result is the relative path "./Desktop", which resolves
// against the working directory.
fs::path desktop_dir() {
#ifdef _WIN32
    std::string home = platform::env_utf8("USERPROFILE");
#else
    std::string home = platform::env_utf8("HOME");
#endif
    return platform::path_from_utf8(home.empty() ? "." : home) / "Desktop";
}

// Compares the lower-cased choice with the suffix as given, so "Kapitola.DOCX" with "docx" is kept
// unchanged, while "Kapitola" becomes "Kapitola.docx". The returned name keeps the writer's own
// case.
std::string with_extension(const std::string& chosen, const std::string& file_type) {
    std::string suffix = "." + file_type;
    std::string lower = chosen;
    // The cast to unsigned char keeps bytes above 127, such as parts of UTF-8 letters, valid input
    // for std::tolower.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() >= suffix.size() &&
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
        return chosen;
    return chosen + suffix;
}

namespace {

// Copies content, then the modification time and permission bits, into a temporary file beside
// the target that then replaces it: a full disk never leaves half a manuscript under its name.
void copy_with_metadata(const fs::path& from, const fs::path& to) {
    fs::path tmp = to;
    tmp += ".skribon-part";
    std::error_code ec;
    // Every failing step goes through this lambda, which deletes the temporary file before
    // throwing, so no partial copy outlives the call.
    auto fail = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw SkribonError(message);
    };
    files::copy_over(from, tmp, ec);
    if (ec)
        fail("Soubor se nepodařilo zkopírovat do „" + platform::path_to_utf8(to) +
             "“: " + ec.message());
    // Permissions and time are set on the temporary file before the rename, so the target appears
    // with them already in place.
    fs::permissions(tmp, fs::status(from).permissions(), ec);
    if (ec) fail("Nelze nastavit oprávnění souboru: " + ec.message());
    // The time is set after the content is copied, because writing the content would otherwise
    // overwrite it.
    fs::last_write_time(tmp, fs::last_write_time(from), ec);
    if (ec) fail("Nelze nastavit čas změny souboru: " + ec.message());
    platform::rename_over(tmp, to, ec);
    if (ec)
        fail("Soubor se nepodařilo uložit do „" + platform::path_to_utf8(to) +
             "“: " + ec.message());
}

Json failure(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

}  // namespace

Json export_manuscript(long manuscript_id, const std::string& suggested_filename,
                       const VersionLookup& lookup, const SaveDialog& dialog) {
    try {
        auto version = lookup(manuscript_id);
        // "not_found" and "cancelled" are fixed codes for the page, unlike the messages from
        // exceptions, which are meant for display.
        if (!version) return failure("not_found");
        SaveDialogRequest req{desktop_dir(), suggested_filename, {}};
        if (auto filter = file_type_filter(version->file_type)) req.filters.push_back(*filter);
        auto chosen = dialog(req);
        // A cancel arrives either as no value or as an empty list. Otherwise only the first chosen
        // path is used.
        if (!chosen || chosen->empty()) return failure("cancelled");
        std::string target = with_extension(chosen->front(), version->file_type);
        copy_with_metadata(version->stored_path, platform::path_from_utf8(target));
        return Json{{"ok", true}, {"path", target}};
    } catch (const std::exception& e) {
        return failure(e.what());
    } catch (...) {
        return failure("Neznámá chyba při exportu.");
    }
}

bool is_server_path(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.rfind("//", 0) != 0 &&
           path.find_first_of("\r\n\\") == std::string::npos;
}

namespace {

// "shrnutí.PDF" gives "pdf". A name with no dot, with a trailing dot, or with a slash, backslash
// or space after its last dot gives "", as in "a.b c".
std::string extension_of(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) return "";
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext.find_first_of("/\\ ") == std::string::npos ? ext : "";
}

// The whole body into a temporary file beside the target, then renamed over it: a failed write
// never leaves half a file under the writer's chosen name.
void write_whole(const fs::path& target, const std::string& body) {
    fs::path tmp = target;
    tmp += ".skribon-part";
    {
        // The file is opened with trunc, so a leftover ".skribon-part" from an earlier run is
        // overwritten.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        out.close();
        // The stream state is checked after close(), so a failed open, a failed write and a failed
        // final flush all land here.
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw SkribonError("Soubor „" + platform::path_to_utf8(target) +
                               "“ se nepodařilo zapsat.");
        }
    }
    std::error_code ec;
    platform::rename_over(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw SkribonError("Soubor „" + platform::path_to_utf8(target) +
                           "“ se nepodařilo uložit: " + ec.message());
    }
}

}  // namespace

Json save_download(const std::string& server_path, const std::string& proposed_name,
                   const Fetch& fetch, const SaveDialog& dialog) {
    try {
        // The path is checked before the dialog opens, so a rejected path never prompts the
        // writer.
        if (!is_server_path(server_path)) return failure("Tento soubor nelze uložit.");
        std::string ext = extension_of(proposed_name);
        SaveDialogRequest req{desktop_dir(), proposed_name, {}, "Uložit soubor"};
        // Manuscripts are never PDF files; downloads may be.
        if (ext == "pdf")
            req.filters.push_back("Dokument PDF (*.pdf)");
        else if (auto filter = file_type_filter(ext))
            req.filters.push_back(*filter);
        auto chosen = dialog(req);
        if (!chosen || chosen->empty()) return failure("cancelled");
        // With no known extension, the chosen name is kept exactly as typed.
        std::string target = ext.empty() ? chosen->front() : with_extension(chosen->front(), ext);
        Download d = fetch(server_path);
        // Status 0 means the server gave no answer; any status other than 200 is reported with its
        // code, and nothing is written in either case.
        if (d.status == 0) return failure("Soubor se nepodařilo připravit: program neodpovídá.");
        if (d.status != 200)
            return failure("Soubor se nepodařilo připravit (kód " + std::to_string(d.status) +
                           ").");
        write_whole(platform::path_from_utf8(target), d.body);
        return Json{{"ok", true}, {"path", target}};
    } catch (const std::exception& e) {
        return failure(e.what());
    } catch (...) {
        return failure("Neznámá chyba při ukládání.");
    }
}

}  // namespace skribon::export_bridge
