#include "app/ingest.hpp"

#include <fstream>

#include "core/error.hpp"
#include "documents/document_parser.hpp"
#include "documents/intake.hpp"
#include "documents/typography_files.hpp"
#include "store/exports.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

namespace skribon::ingest {

namespace ms = manuscript_service;

namespace {

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

std::string final_component(const std::string& filename) {
    size_t slash = filename.find_last_of("/\\");
    return slash == std::string::npos ? filename : filename.substr(slash + 1);
}

ms::NewVersion new_version(const intake::Document& d) {
    return {d.file, d.file_type, d.plain_text};
}

}  // namespace

std::optional<Staged> stage_upload(const std::string& filename, std::string_view content) {
    std::string name = final_component(filename);
    auto type = document_parser::detect_file_type(name);
    if (!type) return std::nullopt;
    fs::create_directories(paths::upload_staging_dir());
    fs::path staged = paths::upload_staging_dir() / fs::u8path(name);
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) throw SkribonError("Nahraný soubor „" + name + "“ se nepodařilo uložit.");
    return Staged{staged, *type};
}

int64_t create_manuscript(const std::string& name, const fs::path& staged_path,
                          const std::string& original_filename, const std::string& file_type,
                          bool* has_revisions) {
    intake::Document d = intake::read_document(staged_path, file_type);
    if (has_revisions) *has_revisions = d.has_revisions;
    return ms::create_manuscript(name, new_version(d), original_filename);
}

int64_t add_version(int64_t manuscript_id, const fs::path& staged_path,
                    const std::string& original_filename, const std::string& file_type,
                    bool* has_revisions) {
    intake::Document d = intake::read_document(staged_path, file_type);
    if (has_revisions) *has_revisions = d.has_revisions;
    return ms::add_version(manuscript_id, new_version(d), original_filename);
}

std::optional<std::pair<fs::path, typography_service::ChangeLog>> apply_typography_fixes(
    const fs::path& source_path, std::string_view file_type, long manuscript_id,
    long version_number) {
    if (file_type == "docx" || file_type == "doc") {
        fs::path out = exports::typography_path(manuscript_id, version_number, ".docx");
        return std::pair{out, typography_service::fix_docx_file(source_path, out)};
    }
    if (file_type == "txt") {
        fs::path out = exports::typography_path(manuscript_id, version_number, ".txt");
        return std::pair{out, typography_service::fix_txt_file(source_path, out)};
    }
    return std::nullopt;
}

void add_typography_version(int64_t manuscript_id) {
    auto manuscript = ms::get_manuscript(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return;
    const auto& newest = manuscript->versions.front();
    auto result = apply_typography_fixes(fs::u8path(newest.stored_path), newest.file_type,
                                         static_cast<long>(manuscript_id),
                                         static_cast<long>(newest.version_number));
    if (!result) return;
    auto& [corrected, changes] = *result;
    try {
        if (!changes.empty())
            add_version(manuscript_id, corrected, newest.original_filename, newest.file_type);
    } catch (...) {
        remove_quietly(corrected);
        throw;
    }
    remove_quietly(corrected);
}

}  // namespace skribon::ingest
