/*
 * Takes an upload from its raw bytes to stored versions. stage_upload writes the bytes into the
 * staging directory, then create or add_version_unless_same reads that staged file once into an
 * intake::Document and hands its text to the manuscript store. When a version follows an earlier
 * one, the hidden findings are carried over inside the store's own call, under a savepoint, so a
 * failed carry does not cost the version. The typography pass then works from the stored version,
 * reusing the Document already read where it can, and stores its corrected copy as a further
 * version only when it changed something.
 */
#include "app/ingest.hpp"

#include <fstream>
#include <iostream>

#include "app/dismissal_carry.hpp"
#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/io_error.hpp"
#include "core/platform.hpp"
#include "documents/document_parser.hpp"
#include "documents/intake.hpp"
#include "documents/typography_files.hpp"
#include "store/exports.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

namespace skribon::ingest {

namespace ms = manuscript_service;

namespace {

// Drops any directory part, with either separator: "a/b\\c.txt" gives "c.txt", and a name that
// ends in a separator gives an empty string.
std::string final_component(const std::string& filename) {
    size_t slash = filename.find_last_of("/\\");
    return slash == std::string::npos ? filename : filename.substr(slash + 1);
}

// The version kind is not given here, so it is left at the struct's default.
ms::NewVersion new_version(const intake::Document& d) {
    return {d.file, d.file_type, d.plain_text};
}

}  // namespace

// The type is judged from the name alone, so a refused extension returns nothing before any byte
// is written, and the size check comes before the directory and the file are touched.
std::optional<Staged> stage_upload(const std::string& filename, std::string_view content) {
    std::string name = final_component(filename);
    auto type = document_parser::detect_file_type(name);
    if (!type) return std::nullopt;
    intake::check_upload_size(content.size(), name);
    fs::create_directories(paths::upload_staging_dir());
    // The staged copy's name must fit the file system whatever the upload was called.
    fs::path staged = paths::upload_staging_dir() /
                      platform::path_from_utf8(ms::fit_filename(name, ms::MAX_STORED_NAME_BYTES));
    // trunc: an earlier staged file under the same fitted name is overwritten.
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // Checking after close also catches a failed final flush. errno is saved at once because the
    // removal may change it. The I/O reason is added only for a full disk; other errors give the
    // bare message.
    if (!out) {
        int err = errno;
        files::remove_quietly(staged);
        throw SkribonError("Nahraný soubor „" + name + "“ se nepodařilo uložit" +
                           (is_disk_full(err) ? ": " + describe_io_error(err) : std::string()) +
                           ".");
    }
    crash_point("nahrání: soubor přijat");
    return Staged{staged, *type};
}

// Returns the Document as it was read, next to what was stored, so the typography pass need not
// open the file again.
Taken create(const std::string& name, const fs::path& staged_path,
             const std::string& original_filename, const std::string& file_type) {
    intake::Document d = intake::read_document(staged_path, file_type);
    auto stored = ms::create_manuscript(name, new_version(d), original_filename);
    return {std::move(stored), std::move(d)};
}

// Only the manuscript id is kept; the read Document is dropped.
int64_t create_manuscript(const std::string& name, const fs::path& staged_path,
                          const std::string& original_filename, const std::string& file_type) {
    return create(name, staged_path, original_filename, file_type).stored.manuscript_id;
}

// With Store the optional is always filled, because add_version_unless_same returns nothing only
// under Ask.
int64_t add_version(int64_t manuscript_id, const fs::path& staged_path,
                    const std::string& original_filename, const std::string& file_type) {
    return add_version_unless_same(manuscript_id, staged_path, original_filename, file_type,
                                   IfSameText::Store)
        ->stored.id;
}

std::optional<Taken> add_version_unless_same(int64_t manuscript_id, const fs::path& staged_path,
                                             const std::string& original_filename,
                                             const std::string& file_type, IfSameText if_same) {
    // The file is read before the store is consulted, so an unreadable file fails before anything
    // is stored.
    intake::Document d = intake::read_document(staged_path, file_type);
    // Only the texts compared are loaded, not every version's.
    std::optional<std::u32string> previous;
    // versions.front() is taken as the newest. Its text is loaded both to compare it and to carry
    // dismissals from it; with no versions, previous stays empty and nothing is carried.
    if (auto m = ms::get_manuscript_outline(manuscript_id); m && !m->versions.empty()) {
        ms::load_text(m->versions.front());
        previous = std::move(m->versions.front().plain_text);
        // Example: v1 is an upload of file A, v2 is its typography version A'. Sending A again
        // differs from A' at the front, but the loop reaches v1 and finds A, so nothing is stored.
        // Only the newest upload is checked.
        if (if_same == IfSameText::Ask) {
            if (*previous == d.plain_text) return std::nullopt;
            // After a typography version the same file again matches the upload before it.
            for (auto& v : m->versions)
                if (v.kind == ms::VersionKind::Upload) {
                    if (&v == &m->versions.front()) break;  // compared above
                    ms::load_text(v);
                    if (v.plain_text == d.plain_text) return std::nullopt;
                    break;
                }
        }
    }
    // Kept as a named value because the callback below reads its plain text while the version is
    // being stored.
    ms::NewVersion content = new_version(d);
    auto stored =
        ms::add_version(manuscript_id, content, original_filename, [&](db::Connection& conn) {
            // The first version has nothing to carry from.
            if (!previous) return;
            // Carried with the version, so a crash cannot store one without the other; dismissals
            // that cannot follow it stay where they were and the version is still stored.
            conn.exec("SAVEPOINT prenos");
            try {
                dismissal_carry::carry(conn, manuscript_id, *previous, content.plain_text);
                conn.exec("RELEASE prenos");
            } catch (const std::exception& e) {
                // ROLLBACK TO undoes only the carry's partial writes. The RELEASE that follows
                // closes the savepoint, so the enclosing work goes on and stores the version. The
                // failure is reported on stderr only.
                conn.exec("ROLLBACK TO prenos");
                conn.exec("RELEASE prenos");
                std::cerr << "Skrytá zjištění se nepodařilo přenést do nové verze: " << e.what()
                          << std::endl;
            }
        });
    return Taken{std::move(stored), std::move(d)};
}

namespace {

// The corrected file written to the exports directory, the pass's change log, and the corrected
// plain text the pass returns.
struct Corrected {
    fs::path file;
    typography_service::ChangeLog log;
    std::u32string plain_text;
};

// The pass over `source_path`, or over `read` when the file is at hand as it was read.
std::optional<Corrected> correct(const fs::path& source_path, std::string_view file_type,
                                 long manuscript_id, long version_number,
                                 const intake::Document* read = nullptr) {
    namespace ts = typography_service;
    Corrected c;
    // A DOC goes through the DOCX path and is written as .docx. A read package is used when there
    // is one; otherwise the source file is opened.
    if (file_type == "docx" || file_type == "doc") {
        c.file = exports::typography_path(manuscript_id, version_number, ".docx");
        c.log = read && read->package
                    ? ts::fix_docx_package(*read->package,
                                           platform::path_to_utf8(source_path.filename()), c.file,
                                           &c.plain_text)
                    : ts::fix_docx_file(source_path, c.file, &c.plain_text);
    } else if (file_type == "txt") {
        c.file = exports::typography_path(manuscript_id, version_number, ".txt");
        // The read text stands in for the file only if it was itself read as TXT. Any other type,
        // ODT among them, gets no pass.
        c.log = read && read->file_type == "txt"
                    ? ts::fix_txt_text(read->plain_text, c.file, &c.plain_text)
                    : ts::fix_txt_file(source_path, c.file, &c.plain_text);
    } else {
        return std::nullopt;
    }
    return c;
}

}  // namespace

// This form never has a read Document, so it always opens the source file; the corrected text is
// dropped.
std::optional<std::pair<fs::path, typography_service::ChangeLog>> apply_typography_fixes(
    const fs::path& source_path, std::string_view file_type, long manuscript_id,
    long version_number) {
    auto c = correct(source_path, file_type, manuscript_id, version_number);
    if (!c) return std::nullopt;
    return std::pair{c->file, std::move(c->log)};
}

namespace {

// The typography version over the stored version `source`, read as `read` when given.
std::optional<TypographyReport> typography_version_of(const ms::StoredVersion& source,
                                                      const intake::Document* read = nullptr) {
    // The corrected file is removed on every path: after add_version returns, or before the
    // exception is rethrown. An empty log stores no version and returns nothing.
    const std::string& file_type = source.file_type;
    auto c = correct(source.stored_path, file_type, static_cast<long>(source.manuscript_id),
                     static_cast<long>(source.version_number), read);
    if (!c) return std::nullopt;
    crash_point("typografie: opravený soubor zapsán");
    std::optional<TypographyReport> report;
    try {
        // The pass gives the corrected text too: the file it wrote is not read again.
        if (!c->log.empty()) {
            auto stored = ms::add_version(
                source.manuscript_id,
                {c->file, file_type, std::move(c->plain_text), ms::VersionKind::Typography},
                platform::path_to_utf8(c->file.filename()));
            report = TypographyReport{};
            report->version_number = stored.version_number;
            // For each rule in the table's order, counts how many entries across all changes carry
            // its key; the bool adds 0 or 1. Example: changes {quotes, dash} and {quotes} give
            // quotes 2 and dash 1, listed in the table's order, not the log's. A rule that was
            // never used is left out.
            for (const auto& rule : typography_service::TYPOGRAPHY_RULES) {
                size_t n = 0;
                for (const auto& change : c->log)
                    for (const auto& key : change.changes) n += key == rule.key;
                if (n) report->counts.emplace_back(rule.key, n);
            }
        }
    } catch (...) {
        files::remove_quietly(c->file);
        throw;
    }
    files::remove_quietly(c->file);
    return report;
}

}  // namespace

// Rebuilds a StoredVersion from the outline's newest entry. With no read Document, the stored file
// is opened.
std::optional<TypographyReport> add_typography_version(int64_t manuscript_id) {
    auto manuscript = ms::get_manuscript_outline(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    const auto& newest = manuscript->versions.front();
    return typography_version_of({manuscript_id, newest.id, newest.version_number,
                                  platform::path_from_utf8(newest.stored_path), newest.file_type});
}

std::optional<TypographyReport> add_typography_version_or_explain(const Taken& kept) {
    const int64_t kept_version_number = kept.stored.version_number;
    // Any std::exception from the pass is rewrapped with the kept version's number; other
    // exceptions pass through unchanged.
    try {
        return typography_version_of(kept.stored, &kept.read);
    } catch (const std::exception& e) {
        // The upload itself is stored; saying so keeps the writer from uploading it twice.
        throw SkribonError("Rukopis byl uložen jako verze " + std::to_string(kept_version_number) +
                           ", ale automatickou typografickou úpravu se nepodařilo uložit: " +
                           e.what() + " Verzi " + std::to_string(kept_version_number) +
                           " znovu nenahrávejte, je už v knihovně.");
    }
}

}  // namespace skribon::ingest
