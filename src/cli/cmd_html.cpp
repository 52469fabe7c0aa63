// skribon html FILE: the manuscript panel's HTML for a file, with the spelling and typography
// marks the manuscript page would show (without any whitelist).
#include <iostream>

#include "analysis/typography_service.hpp"
#include "app/spelling.hpp"
#include "cli/command.hpp"
#include "core/platform.hpp"
#include "documents/editor_service.hpp"
#include "documents/intake.hpp"
#include "store/paths.hpp"

namespace skribon::cli {
namespace {

namespace fs = std::filesystem;
namespace es = skribon::editor_service;

constexpr const char* USAGE = "html SOUBOR  HTML rukopisu se značkami pravopisu a typografie";

int run(const Invocation& inv) {
    if (inv.args.size() != 1) {
        std::cerr << "Použití: skribon " << USAGE << "\n";
        return 2;
    }
    intake::Document doc = intake::read_file(platform::path_from_utf8(inv.args[0]));
    paths::load(inv.project_dir);  // the dictionary lives under the project directory

    const std::u32string& text = doc.plain_text;
    std::vector<Finding> spelling = spelling::check_spelling(text);
    if (es::is_editable(doc.file_type)) {
        std::vector<typography_service::TypographyFinding> typo =
            typography_service::find_typography_issues(text);
        std::cout << es::render_editable_html(es::get_rich_paragraphs(doc.file, doc.file_type),
                                              &spelling, &typo);
    } else {
        std::cout << es::render_inline_html(text, spelling);
    }
    std::cout << "\n";
    return 0;
}

CommandRegistrar reg("html", USAGE, run);

}  // namespace
}  // namespace skribon::cli
