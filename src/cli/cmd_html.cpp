// skribon html FILE: the manuscript panel's HTML for a file, with the spelling and typography
// marks the manuscript page would show (without any whitelist).
#include <iostream>

#include "app/paths.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"
#include "services/document_parser.hpp"
#include "services/editor_service.hpp"
#include "services/spellcheck_service.hpp"
#include "services/typography_service.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace es = skribon::editor_service;

constexpr const char* kUsage = "html SOUBOR  HTML rukopisu se značkami pravopisu a typografie";

int run(const Invocation& inv) {
    if (inv.args.size() != 1) {
        std::cerr << "Použití: skribon " << kUsage << "\n";
        return 2;
    }
    fs::path file = inv.args[0];
    if (!fs::is_regular_file(file)) throw SkribonError("Soubor „" + file.string() + "“ neexistuje.");
    std::string type = to_lower_utf8(file.extension().string());
    if (!type.empty()) type.erase(0, 1);
    paths::load(inv.project_dir);  // the dictionary lives under the project directory

    std::u32string text = document_parser::parse(file, type);
    std::vector<Finding> spelling = spellcheck_service::check_spelling(text);
    if (es::is_editable(type)) {
        std::vector<typography_service::TypographyFinding> typo =
            typography_service::find_typography_issues(text);
        std::cout << es::render_editable_html(es::get_rich_paragraphs(file, type), &spelling,
                                              &typo);
    } else {
        std::cout << es::render_inline_html(text, spelling);
    }
    std::cout << "\n";
    return 0;
}

CommandRegistrar reg("html", kUsage, run);

}  // namespace
}  // namespace skribon::cli
