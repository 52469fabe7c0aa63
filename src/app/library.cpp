/*
 * The actions the pages call to take in uploads and remove manuscripts. Each upload is staged,
 * read and stored through ingest, with failures turned into messages for the writer, and then the
 * typography pass runs. Its report is kept in memory, only the newest per manuscript, so that the
 * page after the upload can show it by version number. Deleting a manuscript also drops its report
 * and its rule-profile switches. The reports live only in memory, so they are lost when the
 * program ends.
 */
#include "app/library.hpp"

#include <map>
#include <mutex>

#include "analysis/typography_service.hpp"
#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "store/rule_profile.hpp"

namespace skribon::library {

namespace ms = manuscript_service;

namespace {

// The reports of the typography versions made while the program runs, the newest per manuscript:
// the page that follows an upload shows it, the address only names the version.
std::mutex reports_lock;
// Every read or write of this map holds reports_lock.
std::map<int64_t, ingest::TypographyReport> reports;

// Nothing is kept without a report, or when the version number is still the default 0. A newer
// report replaces the manuscript's earlier one.
void remember(int64_t manuscript_id, const std::optional<ingest::TypographyReport>& report) {
    if (!report || report->version_number == 0) return;
    std::lock_guard guard(reports_lock);
    reports[manuscript_id] = *report;
}

// Without an id, every manuscript's report is dropped.
void forget(std::optional<int64_t> manuscript_id) {
    std::lock_guard guard(reports_lock);
    if (manuscript_id)
        reports.erase(*manuscript_id);
    else
        reports.clear();
}

// Reads and stores the staged copy. Failures reach the writer as what they are: a file that
// could not be read, or one that was read but could not be stored (a full disk, say).
template <typename F>
auto read_and_store(const ingest::Staged& staged, F&& f) {
    // Catch clauses are tried in order, so the specific ones must stay above std::exception. Too
    // large and gone pass as they are, so callers can tell them apart. An unreadable file keeps
    // its type and gains a prefix; any other failure becomes a storing error.
    try {
        return store_staged(staged, std::forward<F>(f));
    } catch (const TooLargeError&) {
        throw;
    } catch (const ms::ManuscriptGone&) {
        throw;
    } catch (const UnreadableFileError& e) {
        throw UnreadableFileError(std::string("Soubor se nepodařilo načíst: ") + e.what());
    } catch (const std::exception& e) {
        throw SkribonError(std::string("Rukopis se nepodařilo uložit: ") + e.what());
    }
}

// Only the outcome is set; every other field keeps its default.
UploadResult refused() {
    UploadResult result;
    result.outcome = Outcome::RefusedType;
    return result;
}

}  // namespace

void remove_staged(const std::filesystem::path& path) { files::remove_quietly(path); }

// "dir/Kniha.final.docx" gives "Kniha.final". ".docx" stays whole, because a dot at position 0 is
// not taken as an extension; a name without a dot stays whole.
std::string name_from_filename(const std::string& filename) {
    auto cut = filename.find_last_of("/\\");
    std::string name = cut == std::string::npos ? filename : filename.substr(cut + 1);
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

UploadResult create_manuscript(const Upload& upload, const std::string& name,
                               AutoTypography typography) {
    auto staged = ingest::stage_upload(upload.filename, upload.content);
    if (!staged) return refused();
    // A name that is blank after trimming falls back to the file's name without its extension.
    std::string shown = trim_utf8(name);
    if (shown.empty()) shown = name_from_filename(upload.filename);
    UploadResult result;
    auto taken = read_and_store(*staged, [&] {
        return ingest::create(shown, staged->path, upload.filename, staged->type);
    });
    crash_point("nahrání: dočasná kopie odstraněna");
    result.manuscript_id = taken.stored.manuscript_id;
    result.version_number = taken.stored.version_number;
    result.has_revisions = taken.read.has_revisions;
    // The typography pass runs only when switched on. If it fails, the error says the manuscript
    // was already stored.
    if (typography == AutoTypography::On) {
        result.typography = ingest::add_typography_version_or_explain(taken);
        remember(taken.stored.manuscript_id, result.typography);
    }
    return result;
}

// The typography pass always runs here; there is no switch for new versions.
UploadResult add_version(int64_t manuscript_id, const Upload& upload, ingest::IfSameText if_same) {
    auto staged = ingest::stage_upload(upload.filename, upload.content);
    if (!staged) return refused();
    UploadResult result;
    result.manuscript_id = manuscript_id;
    std::optional<ingest::Taken> taken;
    try {
        taken = read_and_store(*staged, [&] {
            return ingest::add_version_unless_same(manuscript_id, staged->path, upload.filename,
                                                   staged->type, if_same);
        });
    } catch (const ms::ManuscriptGone& e) {
        result.outcome = Outcome::ManuscriptGone;
        result.message = e.what();
        return result;
    }
    // Nothing taken means the Ask check found the same text, so nothing was stored.
    if (!taken) {
        result.outcome = Outcome::SameText;
        return result;
    }
    result.version_number = taken->stored.version_number;
    result.has_revisions = taken->read.has_revisions;
    result.typography = ingest::add_typography_version_or_explain(*taken);
    remember(manuscript_id, result.typography);
    return result;
}

bool exists(int64_t manuscript_id) { return ms::manuscript_exists(manuscript_id); }

std::vector<ms::ManuscriptSummary> list() { return ms::list_manuscripts(); }

// Nothing for a missing manuscript or one without versions; versions.front() is taken as the
// newest.
std::optional<NewestFile> newest_file(int64_t manuscript_id) {
    auto manuscript = ms::get_manuscript_outline(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    const auto& newest = manuscript->versions.front();
    return NewestFile{manuscript->name, platform::path_from_utf8(newest.stored_path),
                      newest.file_type};
}

bool remove_newest_version(int64_t manuscript_id, int64_t version_number) {
    return ms::remove_newest_version(manuscript_id, version_number);
}

void delete_manuscript(int64_t manuscript_id) {
    // Removed from the store first; the in-memory report and the profile entries follow.
    ms::delete_manuscript(manuscript_id);
    forget(manuscript_id);
    // Its switches would otherwise stay in the profile for good.
    rule_profile::forget_manuscript(manuscript_id);
}

void delete_all() {
    ms::delete_all_manuscripts();
    forget(std::nullopt);
    rule_profile::forget_all_manuscripts();
}

// The report is copied under the lock and the lock is released before building the result. Only a
// report for exactly this version counts. Each category is matched to its rule's page title in the
// report's order; categories with no matching rule drop out, and an empty result gives nothing.
std::optional<TypographyChanges> typography_changes(int64_t manuscript_id, int64_t version_number) {
    ingest::TypographyReport report;
    {
        std::lock_guard guard(reports_lock);
        auto it = reports.find(manuscript_id);
        if (it == reports.end() || it->second.version_number != version_number) return std::nullopt;
        report = it->second;
    }
    TypographyChanges out{version_number, {}};
    for (const auto& [category, count] : report.counts)
        for (const auto& rule : typography_service::TYPOGRAPHY_RULES)
            if (rule.key == category) out.changes.emplace_back(std::string(rule.page_title), count);
    if (out.changes.empty()) return std::nullopt;
    return out;
}

}  // namespace skribon::library
