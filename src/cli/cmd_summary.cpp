// skribon summary FILE OUT_PDF: the one-page PDF summary of a manuscript file, taken as version 1
// of manuscript 1 named after the file, written to a chosen place.
#include <iostream>

#include "analysis/style_service.hpp"
#include "app/finding_groups.hpp"
#include "app/spelling.hpp"
#include "app/summary.hpp"
#include "cli/command.hpp"
#include "cli/version_file.hpp"
#include "core/error.hpp"
#include "core/platform.hpp"
#include "reports/pdf_summary_service.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace ms = skribon::manuscript_service;
namespace pdf = skribon::pdf_summary_service;

constexpr const char* USAGE = "summary SOUBOR VÝSTUP.pdf  jednostránkové PDF shrnutí rukopisu";

int run(const Invocation& inv) {
    if (inv.args.size() != 2) {
        std::cerr << "Použití: skribon " << USAGE << "\n";
        return 2;
    }
    const fs::path file = platform::path_from_utf8(inv.args[0]);
    const fs::path out = platform::path_from_utf8(inv.args[1]);
    ms::VersionRecord v = read_version_file(file);
    std::error_code ec;
    if (fs::equivalent(file, out, ec))
        throw SkribonError("Výstupní soubor musí být jiný než vstupní, rukopis se nepřepisuje.");
    // The project directory holds the spelling dictionary.
    paths::load(inv.project_dir);
    summary::register_fonts();

    ms::ManuscriptRecord m;
    m.id = 1;
    m.name = skribon::platform::path_to_utf8(file.stem());
    v.manuscript_id = 1;
    v.version_number = 1;
    v.created_at = ms::now();
    m.created_at = v.created_at;

    auto style =
        style_service::analyze_style(v.plain_text, {}, {}, spelling::dictionary_if_available());
    auto spelling = spelling::check_spelling(std::u32string_view(v.plain_text));
    std::vector<Finding> no_grammar;  // the summary of a file counts no grammar row
    finding_groups::one_per_place(style, no_grammar, spelling, {});
    auto input = summary::summary_input(m, v);
    input.spellcheck_available = spelling::is_available();
    summary::add_groups(input, style, nullptr);
    pdf::write_pdf(pdf::summary_content(input, style, spelling), out);
    std::cout << skribon::platform::path_to_utf8(out) << "\n";
    return 0;
}

CommandRegistrar reg("summary", USAGE, run);

}  // namespace
}  // namespace skribon::cli
