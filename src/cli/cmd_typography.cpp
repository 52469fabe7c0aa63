// skribon typography IN_FILE OUT_FILE: the automatic typography pass on one file, written to a
// chosen place; prints the change log as JSON.
#include <iostream>
#include <optional>

#include "cli/command.hpp"
#include "core/error.hpp"
#include "core/platform.hpp"
#include "documents/intake.hpp"
#include "documents/typography_files.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace ts = skribon::typography_service;

constexpr const char* USAGE = "typography VSTUP VÝSTUP  typografická úprava souboru DOCX nebo TXT";

int run(const Invocation& inv) {
    if (inv.args.size() != 2) {
        std::cerr << "Použití: skribon " << USAGE << "\n";
        return 2;
    }
    fs::path in = platform::path_from_utf8(inv.args[0]);
    fs::path out = platform::path_from_utf8(inv.args[1]);
    if (!fs::is_regular_file(in)) throw SkribonError("Soubor „" + inv.args[0] + "“ neexistuje.");
    std::error_code ec;
    if (fs::equivalent(in, out, ec))
        throw SkribonError("Výstupní soubor musí být jiný než vstupní, zdroj se nemění.");

    // Read the way every front end reads a file: a DOC is converted on a private copy first.
    intake::Document doc = intake::read_file(in);
    ts::ChangeLog log =
        doc.package
            ? ts::fix_docx_package(*doc.package, platform::path_to_utf8(doc.file.filename()), out)
            : ts::fix_txt_text(doc.plain_text, out);
    std::cout << ts::to_json(log).dump(2) << "\n";
    return 0;
}

CommandRegistrar reg("typography", USAGE, run);

}  // namespace
}  // namespace skribon::cli
