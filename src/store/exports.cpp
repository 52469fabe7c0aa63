/*
 * Builds the names of a version's export files in paths::exports_dir() and creates that directory
 * when needed. is_typography_name accepts exactly the names typography_path produces with a
 * ".docx" or ".txt" suffix. init_db relies on it to tell older typography versions apart.
 */
#include "store/exports.hpp"

#include <string>
#include <system_error>

#include "core/error.hpp"
#include "store/paths.hpp"

namespace skribon::exports {

fs::path typography_path(int64_t manuscript_id, int64_t version_number, std::string_view suffix) {
    fs::path dir = paths::exports_dir();
    std::error_code ec;
    // With an error_code overload, a directory that already exists is not an error; only a failed
    // creation throws.
    fs::create_directories(dir, ec);
    if (ec) throw SkribonError("Adresář „" + dir.string() + "“ nelze vytvořit: " + ec.message());
    return dir / ("manuscript_" + std::to_string(manuscript_id) + "_v" +
                  std::to_string(version_number) + "_typografie" + std::string(suffix));
}

bool is_typography_name(std::string_view name) {
    // digits requires at least one digit and advances past every consecutive digit.
    auto digits = [&](size_t& at) {
        size_t from = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
        return at > from;
    };
    auto literal = [&](size_t& at, std::string_view text) {
        if (name.substr(at, text.size()) != text) return false;
        at += text.size();
        return true;
    };
    size_t at = 0;
    // Example: "manuscript_12_v3_typografie.docx" passes each step and rest is ".docx", so the
    // result is true. "…_typografie.DOCX" fails because the comparison is case-sensitive, and
    // "manuscript_-1_…" fails because "-" is not a digit.
    if (!literal(at, "manuscript_") || !digits(at) || !literal(at, "_v") || !digits(at) ||
        !literal(at, "_typografie"))
        return false;
    std::string_view rest = name.substr(at);
    return rest == ".docx" || rest == ".txt";
}

fs::path summary_path(int64_t manuscript_id, int64_t version_number) {
    fs::path dir = paths::exports_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        auto u = dir.u8string();
        throw SkribonError("Adresář pro PDF shrnutí nelze vytvořit: " +
                           std::string(u.begin(), u.end()));
    }
    return dir / ("manuscript_" + std::to_string(manuscript_id) + "_v" +
                  std::to_string(version_number) + "_shrnuti.pdf");
}

// typography_path with an empty suffix is called only to create the exports directory and get its
// path.
fs::path editor_docx_path(int64_t manuscript_id, int64_t version_number) {
    return typography_path(manuscript_id, version_number, "").parent_path() /
           ("manuscript_" + std::to_string(manuscript_id) + "_v" + std::to_string(version_number) +
            "_pro_redaktora.docx");
}

}  // namespace skribon::exports
