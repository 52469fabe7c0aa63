#include "app/library.hpp"
#include "app/manuscript_page.hpp"
#include "app/page_views.hpp"
#include "app/switches.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

// What the upload's typography version changed, while that version is still the newest. The
// address names the version only; what it changed is the server's own record.
void add_typography_report(const httplib::Request& req, int64_t manuscript_id, int64_t newest,
                           Json& ctx) {
    const std::string number = req.get_param_value("typografie");
    if (number.empty() || number != std::to_string(newest)) return;
    auto report = library::typography_changes(manuscript_id, newest);
    if (!report) return;
    Json items = Json::array();
    for (const auto& [label, count] : report->changes)
        items.push_back(Json{{"label", label}, {"count", std::to_string(count)}});
    ctx["typography_report"] = Json{{"version_number", number}, {"changes", std::move(items)}};
}

void manuscript_detail(const httplib::Request& req, httplib::Response& res) {
    const int64_t id = path_id(req, 1, "manuscript_id");
    auto page = manuscript_page::view(id);
    if (!page) return redirect(res, "/");
    const auto* view = &page->view;
    bool show_welcome = !switches::welcome_shown();
    Json editing = page_views::edit_context(view->latest());
    // The names the page's downloads are offered under (the window's save dialog proposes them).
    std::string name = view->manuscript.name;
    std::string file_type = view->latest().file_type;
    const int64_t newest = view->latest().version_number;
    if (editing.contains("save_history"))
        for (auto& state : editing["save_history"])
            state["download_name"] =
                state_download_name(name, state["created_at"].get<std::string>(), file_type);
    Json ctx = page_views::manuscript_page(std::move(*page), show_welcome);
    if (req.get_param_value("upozorneni") == "revize") ctx["notice"] = library::REVISIONS_NOTICE;
    add_typography_report(req, id, newest, ctx);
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
