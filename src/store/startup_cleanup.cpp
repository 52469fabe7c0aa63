/*
 * Clears what an interrupted run left in the data directory: every staged upload, typography
 * exports, and dot-prefixed temporary files beside stored versions. It then checks version files
 * named "v" plus a digit against the manuscript_version rows. A file no row names is deleted when
 * its number exceeds its manuscript's highest, otherwise only listed in Report::orphans. Errors go
 * into error codes, so a missing directory yields no entries.
 */
#include "store/startup_cleanup.hpp"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/platform.hpp"
#include "store/db.hpp"
#include "store/paths.hpp"

namespace skribon::startup_cleanup {

namespace {

bool remove_entry(const fs::path& p) {
    std::error_code ec;
    // True only when at least one entry went and no error occurred, so a failed or absent path
    // does not raise the removed count.
    return fs::remove_all(p, ec) > 0 && !ec;
}

// A file being written beside a stored one: ".{name}.novy" or ".{name}.novy.XXXXXX".
bool is_temporary(const std::string& name) {
    // For example ".v3.docx.novy" and ".v3.docx.novy.a1b2c3" match; "v3.docx" does not, lacking
    // the dot.
    return name.size() > 1 && name[0] == '.' &&
           (name.size() >= 5 && (name.compare(name.size() - 5, 5, ".novy") == 0 ||
                                 name.find(".novy.") != std::string::npos));
}

}  // namespace

Report clean_data_dir() {
    Report report;
    std::error_code ec;
    // Nothing is staged between runs: every upload is read and stored or refused in one request.
    for (const auto& e : fs::directory_iterator(paths::upload_staging_dir(), ec))
        if (remove_entry(e.path())) ++report.removed;
    // Typography copies live only while their version is being added.
    for (const auto& e : fs::directory_iterator(paths::exports_dir(), ec)) {
        std::string name = platform::path_to_utf8(e.path().filename());
        if (name.find("_typografie") != std::string::npos && remove_entry(e.path()))
            ++report.removed;
    }
    std::set<std::string> known;
    std::map<std::string, int64_t> highest;  // manuscript directory name -> top version number
    {
        db::Connection conn;
        db::Statement st(conn, "SELECT stored_path FROM manuscript_version");
        while (st.step()) known.insert(st.get_text("stored_path"));
        db::Statement top(conn,
                          "SELECT manuscript_id, MAX(version_number) AS top FROM "
                          "manuscript_version GROUP BY manuscript_id");
        while (top.step())
            highest[std::to_string(top.get_int("manuscript_id"))] = top.get_int("top");
    }
    for (const auto& dir : fs::directory_iterator(paths::manuscripts_dir(), ec)) {
        if (!dir.is_directory(ec)) continue;
        std::error_code inner;
        for (const auto& e : fs::directory_iterator(dir.path(), inner)) {
            std::string name = platform::path_to_utf8(e.path().filename());
            if (is_temporary(name)) {
                if (remove_entry(e.path())) ++report.removed;
            } else if (name.size() > 1 && name[0] == 'v' &&
                       std::isdigit(static_cast<unsigned char>(name[1])) &&
                       !known.count(platform::path_to_utf8(e.path()))) {
                auto top = highest.find(platform::path_to_utf8(dir.path().filename()));
                // highest is keyed by manuscript id as a decimal string, matching the directory
                // name. With highest 5, an unnamed "v7.docx" gives atoll 7 > 5 and is removed,
                // while "v3.docx" becomes an orphan, as does any file in a directory with no rows.
                if (top != highest.end() && std::atoll(name.c_str() + 1) > top->second) {
                    if (remove_entry(e.path())) ++report.removed;
                } else {
                    report.orphans.push_back(e.path());
                }
            }
        }
    }
    return report;
}

}  // namespace skribon::startup_cleanup
