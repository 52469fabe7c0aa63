#include "web/http_app.hpp"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <regex>

#include "app/startup.hpp"
#include "core/error.hpp"
#include "core/limits.hpp"
#include "core/platform.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"
#include "web/templates.hpp"

namespace skribon::http_app {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// This server's own names: the address it listens on and "localhost", each with its port.
bool is_own_authority(std::string_view authority, int port) {
    std::string suffix = ":" + std::to_string(port);
    if (authority.size() <= suffix.size() ||
        authority.substr(authority.size() - suffix.size()) != suffix)
        return false;
    std::string_view host = authority.substr(0, authority.size() - suffix.size());
    return host == HOST || iequals(host, "localhost");
}

bool changes_state(const std::string& method) { return method != "GET" && method != "HEAD"; }

// Where the error page's link leads: back to the manuscript a form post was about, otherwise
// to the library (a failing page must not link to itself).
std::string back_url_for(const httplib::Request& req) {
    static const std::regex manuscript_path(R"(^/manuscripts/(\d+)/)");
    std::smatch m;
    if (req.method == "POST" && std::regex_search(req.path, m, manuscript_path))
        return "/manuscripts/" + m[1].str();
    return "/";
}

// A damaged or mistaken file is the writer's to mend: trying again would not help.
constexpr const char* FILE_HINT =
    "Nic se neuložilo. Zkontrolujte, že jde o rukopis ve formátu DOCX, DOC, ODT nebo TXT a že "
    "přípona názvu odpovídá obsahu; případně soubor otevřete v textovém editoru a uložte znovu.";

}  // namespace

namespace {

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// "http://127.0.0.1:PORT" or "http://localhost:PORT", nothing after it.
bool is_own_origin(std::string_view origin, int port) {
    constexpr std::string_view scheme = "http://";
    return starts_with_ci(origin, scheme) && is_own_authority(origin.substr(scheme.size()), port);
}

// A page of this server: its origin followed by a path, a query or nothing.
bool is_own_page(std::string_view url, int port) {
    constexpr std::string_view scheme = "http://";
    if (!starts_with_ci(url, scheme)) return false;
    std::string_view rest = url.substr(scheme.size());
    size_t end = rest.find_first_of("/?#");
    return is_own_authority(rest.substr(0, end), port);
}

}  // namespace

Trust request_trust(const httplib::Request& req, int port) {
    // A foreign page can point any host name at 127.0.0.1 (DNS rebinding); only our own names
    // are served.
    if (!req.has_header("Host") || !is_own_authority(req.get_header_value("Host"), port))
        return Trust::ForeignHost;
    if (!changes_state(req.method)) return Trust::Trusted;
    // A foreign page can post forms here (cross-site request forgery). Browsers that fetch
    // metadata say so outright; otherwise the page's origin, or where a browser sends none (older
    // engines, embedded views), the page it came from must be ours. A request that proves
    // neither could have come from any page and changes nothing.
    if (req.has_header("Sec-Fetch-Site")) {
        std::string site = req.get_header_value("Sec-Fetch-Site");
        if (iequals(site, "cross-site") || iequals(site, "same-site")) return Trust::ForeignOrigin;
    }
    if (req.has_header("Origin"))
        return is_own_origin(req.get_header_value("Origin"), port) ? Trust::Trusted
                                                                   : Trust::ForeignOrigin;
    if (req.has_header("Referer"))
        return is_own_page(req.get_header_value("Referer"), port) ? Trust::Trusted
                                                                  : Trust::ForeignOrigin;
    return Trust::Unproven;
}

void setup() { startup::open_store(); }

void register_routes(httplib::Server& server) {
    routes::register_library_routes(server);
    routes::register_manuscript_routes(server);
    routes::register_work_routes(server);
    routes::register_preference_routes(server);
    routes::register_settings_routes(server);
    routes::register_profile_routes(server);
    routes::register_open_routes(server);
    routes::register_window_routes(server);
}

void configure(httplib::Server& server, int port) {
    // The library's default shares the port (SO_REUSEPORT), so a second copy of the program
    // would bind as well and take half of the requests; the port must be ours alone.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
#ifdef _WIN32
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                   sizeof yes);
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });
    server.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
        if (Trust trust = request_trust(req, port); trust != Trust::Trusted) {
            std::string message =
                trust == Trust::Unproven
                    ? "Požadavek byl odmítnut: neprokázal, že přišel ze stránky aplikace Beta "
                      "Skribon (chybí hlavička Origin i Referer). Nic se nezměnilo; načtěte "
                      "stránku znovu a akci zopakujte."
                    : "Požadavek byl odmítnut: nepřišel z aplikace Beta Skribon. Nic se nezměnilo.";
            // The page's scripts show the message in place of the refused save.
            if (routes::wants_json(req))
                routes::send_json(res, Json{{"ok", false}, {"error", message}, {"detail", message}},
                                  403);
            else {
                res.status = 403;
                res.set_content(message + "\n", "text/plain; charset=utf-8");
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        // A body over the limit is refused from its stated length, before it is read.
        if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) >
            limits::MAX_REQUEST_BYTES) {
            Server::close_after_this_request();
            res.set_header("Connection", "close");
            routes::send_error_page(
                res, 413,
                "Odeslaný soubor je příliš velký: požadavek může mít nejvýš " +
                    limits::megabytes(limits::MAX_REQUEST_BYTES) + " a nahrávaný soubor nejvýš " +
                    limits::megabytes(limits::MAX_UPLOAD_BYTES) + ".",
                back_url_for(req),
                "Nic se neuložilo. Rukopis s mnoha obrázky uložte prosím bez nich, "
                "nebo jej rozdělte na menší části.");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The server answers only on the loopback interface, where compressing a page costs
        // seconds of CPU and saves nothing; without the offer the library sends it as it is.
        // The request is the library's own mutable object, handed to us as const.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "neznámá chyba";
            bool file_fault = false, too_large = false;
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const TooLargeError& e) {
                what = e.what();
                too_large = true;
            } catch (const UnreadableFileError& e) {
                what = e.what();
                file_fault = true;
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::cerr << "Chyba při zpracování " << req.method << " " << req.path << ": " << what
                      << std::endl;
            // A full disk first: a conversion or a zip library that ran out of space may have
            // called it a damaged file.
            if (auto full = too_large ? std::nullopt : routes::disk_full_message(what))
                routes::send_error_page(res, routes::DISK_FULL_STATUS, *full, back_url_for(req),
                                        routes::DISK_FULL_HINT);
            else if (too_large)
                routes::send_error_page(res, 413, what, back_url_for(req),
                                        "Nic se neuložilo. Velký rukopis rozdělte prosím na "
                                        "menší části a nahrajte je zvlášť.");
            else if (file_fault)
                routes::send_error_page(res, 422, what, back_url_for(req), FILE_HINT);
            else
                routes::send_error_page(res, 500, what, back_url_for(req));
        });
    // An unknown address: a page with the way back to the library (JSON to other clients).
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                     httplib::Response& res) {
        if (res.status != 404 || !res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        std::string message = "Stránka „" + req.path + "“ neexistuje.";
        if (routes::wants_json(req))
            routes::send_json(res, Json{{"detail", message}}, 404);
        else
            routes::send_error_page(res, 404, message, "/",
                                    "Adresa je možná překlepnutá nebo zastaralá. Rukopisy najdete "
                                    "v knihovně.");
        return httplib::Server::HandlerResponse::Handled;
    }));
    // The assets generated by the build (ahead of copies an older build left in the source
    // tree), then the front-end's own; the server also runs before any exist.
    for (const auto& static_dir : startup::static_dirs()) {
        auto dir = static_dir.u8string();
        server.set_mount_point("/static", std::string(dir.begin(), dir.end()));
    }
    // An edited manuscript posts its whole HTML; novels run to several megabytes.
    server.set_payload_max_length(limits::MAX_REQUEST_BYTES);
    register_routes(server);
}

bool start_server(int port, const std::function<void()>& on_listening) {
    Server server;
    configure(server, port);
    if (!server.bind_to_port(HOST, port)) {
        std::cerr << "Server nelze spustit na adrese " << HOST << ":" << port
                  << " (port je možná obsazen jiným programem)." << std::endl;
        return false;
    }
    startup::clean_start();
    // Stopped by a signal, the server takes its document conversions with it.
    platform::on_stop_request([] { startup::end_children(); });
    if (on_listening) on_listening();
    bool ok = server.listen_after_bind();
    startup::end_children();
    return ok;
}

}  // namespace skribon::http_app
