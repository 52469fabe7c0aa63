#include "cli/version_file.hpp"

#include <stdlib.h>

#include "core/error.hpp"
#include "services/document_parser.hpp"
#include "services/legacy_converter.hpp"

namespace skribon::cli {

namespace fs = std::filesystem;
namespace ms = skribon::manuscript_service;

namespace {

std::string utf8(const fs::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// Removed with everything in it when the reading is done, also on failure.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "skribon-version-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw SkribonError("Nelze vytvořit dočasný adresář pro převod dokumentu.");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::u32string read_file_text(const fs::path& file, const std::string& type) {
    if (type != "doc") return document_parser::parse(file, type);
    // The converter writes beside its source: a copy keeps the writer's folder untouched.
    TempDir dir;
    fs::path copy = dir.path() / file.filename();
    fs::copy_file(file, copy);
    return document_parser::parse(legacy_converter::convert_doc_to_docx(copy), "docx");
}

ms::VersionRecord read_version_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw SkribonError("Soubor „" + utf8(file) + "“ neexistuje nebo to není soubor.");
    auto type = document_parser::detect_file_type(utf8(file));
    if (!type)
        throw SkribonError("Nepodporovaný formát souboru: „" + utf8(file) +
                           "“ (podporované jsou docx, txt a doc).");
    ms::VersionRecord v;
    v.original_filename = utf8(file.filename());
    ms::set_plain_text(v, read_file_text(file, *type));
    v.file_type = *type == "doc" ? "docx" : *type;
    return v;
}

}  // namespace skribon::cli
