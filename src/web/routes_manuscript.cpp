#include <filesystem>

#include "analysis/typography_service.hpp"
#include "app/manuscript_page.hpp"
#include "documents/intake.hpp"
#include "store/paths.hpp"
#include "web/page_views.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;

namespace {

// What the upload's typography version changed, while that version is still the newest.
void add_typography_report(const httplib::Request& req, Json& ctx) {
    const std::string number = req.get_param_value("typografie");
    if (number.empty() ||
        number != std::to_string(ctx["latest_version"]["version_number"].get<int64_t>()))
        return;
    Json items = Json::array();
    const std::string changes = req.get_param_value("zmeny");
    std::string_view rest = changes;
    while (!rest.empty()) {
        std::string_view item = rest.substr(0, rest.find('-'));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        size_t dot = item.find('.');
        std::string_view count = dot == std::string_view::npos ? "" : item.substr(dot + 1);
        if (count.empty() || count.size() > 9 ||
            count.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        for (const auto& rule : typography_service::TYPOGRAPHY_RULES)
            if (rule.key == item.substr(0, dot))
                items.push_back(
                    Json{{"label", std::string(rule.page_title)}, {"count", std::string(count)}});
    }
    if (items.empty()) return;
    ctx["typography_report"] = Json{{"version_number", number}, {"changes", std::move(items)}};
}

void manuscript_detail(const httplib::Request& req, httplib::Response& res) {
    auto page = manuscript_page::view(path_id(req, 1, "manuscript_id"));
    if (!page) return redirect(res, "/");
    const auto* view = &page->view;
    bool show_welcome = !fs::exists(paths::data_dir() / "welcome_shown.flag");
    Json editing;
    add_edit_context(editing, view->latest());
    // The names the page's downloads are offered under (the window's save dialog proposes them).
    std::string name = view->manuscript.name;
    std::string file_type = view->latest().file_type;
    if (editing.contains("save_history"))
        for (auto& state : editing["save_history"])
            state["download_name"] =
                state_download_name(name, state["created_at"].get<std::string>(), file_type);
    Json ctx = page_views::manuscript_page(std::move(*page), show_welcome);
    if (req.get_param_value("upozorneni") == "revize") ctx["notice"] = intake::REVISIONS_NOTICE;
    add_typography_report(req, ctx);
    ctx["summary_download_name"] = summary_download_name(name);
    if (editing.is_object())
        for (auto& [key, value] : editing.items()) ctx[key] = std::move(value);
    send_page(res, "manuscript.html", ctx);
}

}  // namespace

void register_manuscript_routes(httplib::Server& server) {
    server.Get(R"(/manuscripts/([^/]+))", checked(manuscript_detail));
    // The versions' progress belongs to the manuscript's pages.
    register_revision_routes(server);
}

}  // namespace skribon::routes
