/*
 * Builds download names from the manuscript's name by passing them through safe_filename, which
 * maps unsafe characters to "_" and strips surrounding spaces and dots.
 */
#include "app/download_names.hpp"

#include <algorithm>

#include "core/regex.hpp"
#include "core/unicode.hpp"

namespace skribon::download_names {

std::string safe_filename(const std::string& name) {
    // Matches the characters Windows forbids in names plus control characters 0 to 0x1f. Each
    // match becomes one "_".
    static const Regex unsafe(U"[<>:\"/\\\\|?*\\x00-\\x1f]");
    std::u32string text = from_utf8_lossy(name);
    std::u32string replaced;
    size_t last = 0;
    for (const auto& m : unsafe.find_all(text)) {
        replaced.append(text, last, m.start - last);
        replaced.push_back(U'_');
        last = m.end;
    }
    replaced.append(text, last);
    // Spaces are trimmed first, then dots: "..Kniha." becomes "Kniha", and a name of only dots
    // becomes "rukopis".
    std::u32string_view v = trim(replaced);
    while (!v.empty() && v.front() == U'.') v.remove_prefix(1);
    while (!v.empty() && v.back() == U'.') v.remove_suffix(1);
    return v.empty() ? "rukopis" : to_utf8(v);
}

std::string summary_download_name(const std::string& manuscript_name) {
    return safe_filename(manuscript_name) + " – shrnutí.pdf";
}

std::string state_download_name(const std::string& manuscript_name, const std::string& created_at,
                                const std::string& file_type) {
    std::string stamp = created_at;
    // Colons become dashes here, so 14:07:09 reads 14-07-09 instead of the underscores
    // safe_filename would put in.
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    return safe_filename(manuscript_name + " (stav " + stamp + ")") + "." + file_type;
}

}  // namespace skribon::download_names
