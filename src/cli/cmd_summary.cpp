// skribon summary FILE OUT_PDF: the one-page PDF summary of a manuscript file, taken as version 1
// of manuscript 1 named after the file, written to a chosen place.
#include <iostream>

#include "app/paths.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "services/document_parser.hpp"
#include "services/manuscript_service.hpp"
#include "services/pdf_summary_service.hpp"
#include "services/spellcheck_service.hpp"
#include "services/style_service.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace ms = skribon::manuscript_service;
namespace pdf = skribon::pdf_summary_service;

constexpr const char* kUsage = "summary SOUBOR VÝSTUP.pdf  jednostránkové PDF shrnutí rukopisu";

std::string utf8(const fs::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

int run(const Invocation& inv) {
    if (inv.args.size() != 2) {
        std::cerr << "Použití: skribon " << kUsage << "\n";
        return 2;
    }
    const fs::path file = inv.args[0];
    const fs::path out = inv.args[1];
    if (!fs::is_regular_file(file))
        throw SkribonError("Soubor „" + file.string() + "“ neexistuje.");
    auto type = document_parser::detect_file_type(file.string());
    if (!type || *type == "doc")
        throw SkribonError("Nepodporovaný formát souboru: " + file.filename().string());
    // The project directory holds the spelling dictionary.
    paths::load(inv.project_dir);
    pdf::_register_fonts();

    ms::ManuscriptRecord m;
    m.id = 1;
    m.name = utf8(file.stem());
    ms::VersionRecord v;
    v.manuscript_id = 1;
    v.version_number = 1;
    v.created_at = ms::_now();
    v.original_filename = utf8(file.filename());
    v.file_type = *type;
    v.plain_text = document_parser::parse(file, *type);
    auto stats = ms::compute_stats(v.plain_text);
    v.word_count = stats.word_count;
    v.char_count = stats.char_count;
    v.normostrana_count = stats.normostrana_count;
    m.created_at = v.created_at;

    auto style = style_service::analyze_style(v.plain_text);
    auto spelling = spellcheck_service::check_spelling(std::u32string_view(v.plain_text));
    pdf::_write_pdf(pdf::_summary_content(m, v, style, spelling), out);
    std::cout << utf8(out) << "\n";
    return 0;
}

CommandRegistrar reg("summary", kUsage, run);

}  // namespace
}  // namespace skribon::cli
