#include "app/open_file.hpp"
#include "core/error.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

// A second start of the program hands its file over here (or nothing, to bring the window to
// the front); the answer names this program, so the caller can tell it from another one.
void open_handover(const httplib::Request& req, httplib::Response& res) {
    std::string page = "/";
    if (req.is_multipart_form_data() && req.has_file("file")) {
        const auto file = req.get_file_value("file");
        try {
            page = open_file::take(final_component(file.filename), file.content);
        } catch (const SkribonError& e) {
            // Refused by this program, not by another one on the port.
            return send_json(res, Json{{"program", "Beta Skribon"}, {"detail", e.what()}}, 422);
        }
    }
    open_file::present(page);
    send_json(res, Json{{"program", "Beta Skribon"}, {"page", page}});
}

void open_question(const httplib::Request& req, httplib::Response& res) {
    std::string token = req.matches[1];
    auto q = open_file::question(token);
    if (!q) return redirect(res, "/");  // answered already, or from before a restart
    send_page(res, "open_file.html",
              Json{{"filename", q->filename},
                   {"name", q->name},
                   {"manuscript_id", q->manuscript_id},
                   {"token", token}});
}

void open_answer(const httplib::Request& req, httplib::Response& res) {
    auto choice = form_field(req, "answer");
    if (!choice || (*choice != "verze" && *choice != "novy"))
        throw UnprocessableRequest("Neznámá odpověď.");
    auto page =
        open_file::answer(req.matches[1], *choice == "verze" ? open_file::Answer::kNewVersion
                                                             : open_file::Answer::kNewManuscript);
    redirect(res, page.value_or("/"));
}

}  // namespace

void register_open_routes(httplib::Server& server) {
    server.Post("/open", checked_json(serialized(open_handover)));
    server.Get(R"(/open/([0-9a-f]+))", checked(open_question));
    server.Post(R"(/open/([0-9a-f]+))", checked(serialized(open_answer)));
}

}  // namespace skribon::routes
