#include <filesystem>

#include "app/manuscript_view.hpp"
#include "web/page_views.hpp"
#include "store/paths.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;

namespace {

void manuscript_detail(const httplib::Request& req, httplib::Response& res) {
    auto view = manuscript_view::compose(path_id(req, 1, "manuscript_id"));
    if (!view) return redirect(res, "/");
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
    Json ctx = page_views::manuscript_page(std::move(*view), show_welcome);
    ctx["summary_download_name"] = summary_download_name(name);
    if (editing.is_object())
        for (auto& [key, value] : editing.items()) ctx[key] = std::move(value);
    send_page(res, "manuscript.html", ctx);
}

}  // namespace

void register_manuscript_routes(httplib::Server& server) {
    server.Get(R"(/manuscripts/([^/]+))", checked(manuscript_detail));
}

}  // namespace skribon::routes
