#include <fstream>
#include <iostream>

#include "app/page_views.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "core/platform.hpp"
#include "store/paths.hpp"
#include "web/templates.hpp"

namespace skribon::cli {
namespace {
// Renders one page template with a JSON context to standard output; used to look at pages
// and by the browser tests, which need pages without a running server.
CommandRegistrar render_page(
    "render-page", "render-page ŠABLONA KONTEXT.json  vypíše stránku vykreslenou s daty z JSON",
    [](const Invocation& inv) {
        if (inv.args.size() != 2) {
            std::cerr << "Použití: skribon render-page ŠABLONA KONTEXT.json\n";
            return 2;
        }
        paths::load(inv.project_dir);
        std::ifstream in(platform::path_from_utf8(inv.args[1]), std::ios::binary);
        if (!in) throw SkribonError("Soubor „" + inv.args[1] + "“ nelze otevřít.");
        Json context;
        try {
            context = Json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            throw SkribonError("Soubor „" + inv.args[1] + "“ není platný JSON: " + e.what());
        }
        // The manuscript page's findings are sent as the server sends them.
        if (inv.args[0] == "manuscript.html" && context.is_object())
            page_views::lazy_findings(context);
        std::cout << templates::render(inv.args[0], context);
        return 0;
    });
}  // namespace
}  // namespace skribon::cli
