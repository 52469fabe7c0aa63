// skribon typography IN_FILE OUT_FILE: the automatic typography pass on one file, written to a
// chosen place; prints the change log as JSON.
#include <iostream>
#include <optional>

#include "cli/command.hpp"
#include "core/error.hpp"
#include "documents/document_parser.hpp"
#include "documents/typography_files.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace ts = skribon::typography_service;

constexpr const char* kUsage = "typography VSTUP VÝSTUP  typografická úprava souboru DOCX nebo TXT";

int run(const Invocation& inv) {
    if (inv.args.size() != 2) {
        std::cerr << "Použití: skribon " << kUsage << "\n";
        return 2;
    }
    fs::path in = inv.args[0];
    fs::path out = inv.args[1];
    std::optional<std::string> type = document_parser::detect_file_type(in.string());
    if (!fs::is_regular_file(in))
        throw SkribonError("Soubor „" + in.string() + "“ neexistuje.");
    std::error_code ec;
    if (fs::equivalent(in, out, ec))
        throw SkribonError("Výstupní soubor musí být jiný než vstupní, zdroj se nemění.");

    ts::ChangeLog log;
    if (!type)
        throw SkribonError("Nepodporovaný formát souboru: " + in.filename().string());
    // A "doc" here is read as DOCX, as the pass does for stored versions.
    log = *type == "txt" ? ts::fix_txt_file(in, out) : ts::fix_docx_file(in, out);
    std::cout << ts::to_json(log).dump(2) << "\n";
    return 0;
}

CommandRegistrar reg("typography", kUsage, run);

}  // namespace
}  // namespace skribon::cli
