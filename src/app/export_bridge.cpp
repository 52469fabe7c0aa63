#include "app/export_bridge.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "core/error.hpp"

namespace skribon::export_bridge {

namespace fs = std::filesystem;

std::optional<std::string> file_type_filter(const std::string& file_type) {
    if (file_type == "docx") return "Dokument Word (*.docx)";
    if (file_type == "txt") return "Textovy soubor (*.txt)";
    return std::nullopt;
}

fs::path desktop_dir() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    return fs::path(home && *home ? home : ".") / "Desktop";
}

std::string with_extension(const std::string& chosen, const std::string& file_type) {
    std::string suffix = "." + file_type;
    std::string lower = chosen;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() >= suffix.size() &&
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
        return chosen;
    return chosen + suffix;
}

namespace {

// Copies content, then the modification time and permission bits, replacing the target.
void copy_with_metadata(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        throw SkribonError("Soubor se nepodařilo zkopírovat do „" + to.string() +
                           "“: " + ec.message());
    fs::permissions(to, fs::status(from).permissions(), ec);
    if (ec) throw SkribonError("Nelze nastavit oprávnění souboru: " + ec.message());
    fs::last_write_time(to, fs::last_write_time(from), ec);
    if (ec) throw SkribonError("Nelze nastavit čas změny souboru: " + ec.message());
}

Json failure(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

}  // namespace

Json export_manuscript(long manuscript_id, const std::string& suggested_filename,
                       const VersionLookup& lookup, const SaveDialog& dialog) {
    try {
        auto version = lookup(manuscript_id);
        if (!version) return failure("not_found");
        SaveDialogRequest req{desktop_dir(), suggested_filename, {}};
        if (auto filter = file_type_filter(version->file_type)) req.filters.push_back(*filter);
        auto chosen = dialog(req);
        if (!chosen || chosen->empty()) return failure("cancelled");
        std::string target = with_extension(chosen->front(), version->file_type);
        copy_with_metadata(version->stored_path, target);
        return Json{{"ok", true}, {"path", target}};
    } catch (const std::exception& e) {
        return failure(e.what());
    } catch (...) {
        return failure("Neznámá chyba při exportu.");
    }
}

}  // namespace skribon::export_bridge
