/*
 * Reads a manuscript file through the intake and packs its plain text, detected file type and file
 * name into a version record that has no manuscript or version number yet.
 */
#include "cli/version_file.hpp"

#include "documents/intake.hpp"

namespace skribon::cli {

namespace ms = skribon::manuscript_service;

ms::VersionRecord read_version_file(const std::filesystem::path& file) {
    intake::Document doc = intake::read_file(file);
    ms::VersionRecord v;
    auto name = file.filename().u8string();
    v.original_filename = std::string(name.begin(), name.end());
    ms::set_plain_text(v, std::move(doc.plain_text));
    v.file_type = doc.file_type;
    return v;
}

}  // namespace skribon::cli
