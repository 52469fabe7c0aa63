// skribon diff OLD_FILE NEW_FILE: compares two manuscript files as an older and a newer version
// and prints the comparison as JSON.
#include <iostream>

#include "cli/command.hpp"
#include "core/error.hpp"
#include "services/document_parser.hpp"
#include "services/history_service.hpp"
#include "services/manuscript_service.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace ms = skribon::manuscript_service;

constexpr const char* kUsage = "diff STARÝ NOVÝ  porovnání dvou verzí rukopisu (DOCX nebo TXT)";

ms::VersionRecord read_version(const fs::path& file) {
    if (!fs::is_regular_file(file))
        throw SkribonError("Soubor „" + file.string() + "“ neexistuje.");
    auto type = document_parser::detect_file_type(file.string());
    if (!type || *type == "doc")
        throw SkribonError("Nepodporovaný formát souboru: " + file.filename().string());
    ms::VersionRecord v;
    v.plain_text = document_parser::parse(file, *type);
    auto stats = ms::compute_stats(v.plain_text);
    v.word_count = stats.word_count;
    v.char_count = stats.char_count;
    v.normostrana_count = stats.normostrana_count;
    return v;
}

int run(const Invocation& inv) {
    if (inv.args.size() != 2) {
        std::cerr << "Použití: skribon " << kUsage << "\n";
        return 2;
    }
    auto a = read_version(inv.args[0]);
    auto b = read_version(inv.args[1]);
    std::cout << history_service::to_json(history_service::diff_versions(a, b)).dump(2) << "\n";
    return 0;
}

CommandRegistrar reg("diff", kUsage, run);

}  // namespace
}  // namespace skribon::cli
