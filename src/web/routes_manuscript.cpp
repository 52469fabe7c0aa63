/*
 * Serves a manuscript's page, built from its id and the two notices an upload's address may carry,
 * and registers the revision routes alongside it.
 */
#include "app/page_views.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

void manuscript_detail(const httplib::Request& req, httplib::Response& res) {
    auto page = page_views::manuscript_page(
        path_id(req, 1, "manuscript_id"),
        {.revisions_notice = req.get_param_value("upozorneni") == "revize",
         .typography_version = req.get_param_value("typografie")});
    // An unknown manuscript sends the writer back to the library.
    if (!page) return redirect(res, "/");
    send_page(res, "manuscript.html", *page);
}

}  // namespace

void register_manuscript_routes(httplib::Server& server) {
    server.Get(R"(/manuscripts/([^/]+))", checked(manuscript_detail));
    // The versions' progress belongs to the manuscript's pages.
    register_revision_routes(server);
}

}  // namespace skribon::routes
