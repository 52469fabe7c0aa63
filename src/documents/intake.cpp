#include "documents/intake.hpp"

#include <stdlib.h>

#include "core/error.hpp"
#include "documents/document_parser.hpp"
#include "documents/legacy_converter.hpp"

namespace skribon::intake {

namespace {

std::string utf8(const fs::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::shared_ptr<const fs::path> make_work_dir() {
    std::string pattern = (fs::temp_directory_path() / "skribon-version-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw SkribonError("Nelze vytvořit dočasný adresář pro převod dokumentu.");
    return std::shared_ptr<const fs::path>(new fs::path(pattern), [](const fs::path* p) {
        std::error_code ec;
        fs::remove_all(*p, ec);
        delete p;
    });
}

}  // namespace

Document read_document(const fs::path& file, const std::string& type) {
    Document d;
    if (type != "pdf") document_parser::check_signature(file, type);
    try {
        if (type != "doc" && type != "odt") {
            d.file = file;
            d.file_type = type;
            d.plain_text = document_parser::parse(file, type);
        } else {
            // The converter writes beside its source: a copy keeps the writer's folder untouched.
            d.work_dir = make_work_dir();
            fs::path copy = *d.work_dir / file.filename();
            fs::copy_file(file, copy);
            d.file = legacy_converter::convert_doc_to_docx(copy);
            d.file_type = "docx";
            d.plain_text = document_parser::parse(d.file, d.file_type);
        }
        if (d.file_type == "docx") d.has_revisions = document_parser::has_revisions(d.file);
    } catch (const UnreadableFileError&) {
        throw;
    } catch (const SkribonError& e) {
        // The readers' messages name the damage; only a missing converter is the program's.
        if (std::string_view(e.what()).find("není nainstalován") != std::string_view::npos) throw;
        throw UnreadableFileError(e.what());
    }
    return d;
}

Document read_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw SkribonError("Soubor „" + utf8(file) + "“ neexistuje nebo to není soubor.");
    auto type = document_parser::detect_file_type(utf8(file));
    if (!type)
        throw SkribonError("Nepodporovaný formát souboru: „" + utf8(file) +
                           "“ (podporované jsou docx, txt, doc a odt).");
    return read_document(file, *type);
}

}  // namespace skribon::intake
