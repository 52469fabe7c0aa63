// The save dialog the program shows itself, asked for by pages shown in a browser window: the
// manuscript's export and every download the pages offer (app/save_dialog.hpp).
#include <cstdlib>

#include "app/save_dialog.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

Json request_body(const httplib::Request& req) {
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) throw UnprocessableRequest("Požadavek nemá podobu JSON objektu.");
    return body;
}

std::string text_field(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

// The page's own server, fetched as the browser would download it. The guard in front of every
// route has already accepted the Host header as one of this server's own addresses.
export_bridge::Download fetch_own(const httplib::Request& req, const std::string& path) {
    std::string host = req.get_header_value("Host");
    auto colon = host.rfind(':');
    int port = colon == std::string::npos ? 80 : std::atoi(host.c_str() + colon + 1);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(300, 0);  // a summary of a long novel takes a while
    auto res = client.Get(path);
    if (!res) return {0, {}};
    return {res->status, std::move(res->body)};
}

void export_newest(const httplib::Request& req, httplib::Response& res) {
    Json body = request_body(req);
    auto id = body.find("id");
    long manuscript_id = id != body.end() && id->is_number_integer() ? id->get<long>() : 0;
    send_json(res, save_dialog::export_newest(manuscript_id, text_field(body, "name")));
}

void save_download(const httplib::Request& req, httplib::Response& res) {
    Json body = request_body(req);
    send_json(res, save_dialog::save_download(
                       text_field(body, "path"), text_field(body, "name"),
                       [&req](const std::string& path) { return fetch_own(req, path); }));
}

}  // namespace

void register_window_routes(httplib::Server& server) {
    server.Post("/okno/export", checked_json(export_newest));
    server.Post("/okno/ulozit", checked_json(save_download));
}

}  // namespace skribon::routes
