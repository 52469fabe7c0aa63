/*
 * Helpers shared by the route handlers: reading whole numbers from path captures, queries and
 * forms, and writing redirects, JSON, pages and error pages. checked and checked_json wrap a
 * handler so that an UnprocessableRequest, which whole_number throws, becomes a fresh 422 answer;
 * checked_json also turns any other exception into a disk-full or 500 answer. serialized makes
 * wrapped handlers share one process-wide timed mutex, which wait_for_form_posts can take briefly.
 * Whether HTML or JSON is sent follows the Accept header.
 */
#include "web/route_support.hpp"

#include "app/data_folder.hpp"
#include "core/io_error.hpp"
#include "core/numbers.hpp"
#include "html/escape.hpp"
#include "web/templates.hpp"

namespace skribon::routes {

// Accepts an optional sign followed by 1 to 18 digits only. Eighteen digits always fit in int64_t,
// so stoll cannot overflow. "+42" gives 42; "", "-", "4a" and a 19-digit number throw.
int64_t whole_number(const std::string& text, const std::string& what) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = i < text.size();
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') digits = false;
    if (!digits || text.size() - i > 18)
        throw UnprocessableRequest("Parametr „" + what + "“ musí být celé číslo.");
    return std::stoll(text);
}

// `capture` indexes the route pattern's regex groups.
int64_t path_id(const httplib::Request& req, size_t capture, const std::string& what) {
    return whole_number(req.matches[capture].str(), what);
}

std::optional<int64_t> optional_query_number(const httplib::Request& req, const std::string& key) {
    if (!req.has_param(key)) return std::nullopt;
    return whole_number(req.get_param_value(key), key);
}

// For multipart bodies the value is taken from the request's file entries.
std::optional<std::string> form_field(const httplib::Request& req, const std::string& name) {
    if (req.is_multipart_form_data()) {
        if (!req.has_file(name)) return std::nullopt;
        return req.get_file_value(name).content;
    }
    // URL-encoded bodies are parsed into the parameters together with the query.
    if (!req.has_param(name)) return std::nullopt;
    return req.get_param_value(name);
}

bool has_form_field(const httplib::Request& req, const std::string& name) {
    return form_field(req, name).has_value();
}

// Status 303 makes the browser follow the redirect with a GET, even after a POST.
void redirect(httplib::Response& res, const std::string& location) {
    res.status = 303;
    res.set_header("Location", location);
}

// dump(-1) writes compact JSON, and non-ASCII text is kept as UTF-8 rather than escaped.
void send_json(httplib::Response& res, const Json& body, int status) {
    res.status = status;
    // Text echoed from a request may be invalid UTF-8; it is replaced rather than failing.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void send_page(httplib::Response& res, const std::string& page, const Json& context) {
    res.set_content(templates::render(page, context), "text/html; charset=utf-8");
}

std::timed_mutex& form_post_lock() {
    static std::timed_mutex lock;
    return lock;
}

// The lock is taken and released at once, so true means no serialized handler held it at that
// moment or any holder finished within `limit`. It does not keep new posts out afterwards.
bool wait_for_form_posts(std::chrono::milliseconds limit) {
    if (!form_post_lock().try_lock_for(limit)) return false;
    form_post_lock().unlock();
    return true;
}

// Every wrapped handler takes the same mutex, so they run one at a time across worker threads. The
// guard also releases the lock when the handler throws.
httplib::Server::Handler serialized(httplib::Server::Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::timed_mutex> guard(form_post_lock());
        handler(req, res);
    };
}

// A request with no Accept header, or one naming JSON, does not count as wanting HTML.
bool wants_html(const httplib::Request& req) {
    std::string accept = req.get_header_value("Accept");
    return accept.find("text/html") != std::string::npos &&
           accept.find("application/json") == std::string::npos;
}

void send_error_page(httplib::Response& res, int status, const std::string& message,
                     const std::string& back_url, const std::string& hint) {
    res.status = status;
    Json ctx{{"message", message}, {"back_url", back_url}, {"status", status}};
    // Only a non-empty hint reaches the template.
    if (!hint.empty()) ctx["hint"] = hint;
    try {
        res.set_content(templates::render("error.html", ctx), "text/html; charset=utf-8");
    } catch (const std::exception&) {
        // Without the templates the writer still gets the message.
        res.set_content(
            "<!DOCTYPE html><meta charset=\"utf-8\"><title>Chyba – Beta Skribon</title>"
            "<p>" +
                html::escape_html(std::string_view(message)) + "</p><p><a href=\"" +
                html::escape_html(std::string_view(back_url)) + "\">Zpět</a></p>",
            "text/html; charset=utf-8");
    }
}

httplib::Server::Handler checked(httplib::Server::Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const UnprocessableRequest& e) {
            // Resetting the response drops any status, headers or body the handler had already
            // set.
            res = httplib::Response();
            if (wants_html(req))
                return send_error_page(res, 422, e.what(), "/",
                                       "Adresa stránky není úplná nebo je poškozená. Vraťte se do "
                                       "knihovny a otevřete stránku znovu odtud.");
            send_json(res, Json{{"detail", e.what()}}, 422);
        }
    };
}

httplib::Server::Handler checked_json(httplib::Server::Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const UnprocessableRequest& e) {
            res = httplib::Response();
            send_json(res, Json{{"detail", e.what()}}, 422);
        } catch (const std::exception& e) {
            res = httplib::Response();
            // The disk check runs before the generic 500, as in the server's exception handler.
            if (auto full = disk_full_message(e.what()))
                return send_json(res, Json{{"detail", *full}}, DISK_FULL_STATUS);
            send_json(res, Json{{"detail", e.what()}}, 500);
        }
    };
}

// If the failure already names ENOSPC it is returned unchanged. Otherwise a message is made only
// when free space is known and below LOW_DISK_BYTES; unknown free space gives nullopt. With 524288
// bytes left the figure is 0.5 MB, followed by the original failure text.
std::optional<std::string> disk_full_message(const std::string& failure) {
    auto left = data_folder::free_space();
    bool named = failure.find(describe_io_error(ENOSPC)) != std::string::npos;
    if (!named && (!left || *left >= LOW_DISK_BYTES)) return std::nullopt;
    if (named) return failure;
    std::string message = "Na disku není dost volného místa";
    if (left) message += " (zbývá " + format_cs_fixed(double(*left) / (1024 * 1024), 1) + " MB)";
    return message + ". " + failure;
}

bool wants_json(const httplib::Request& req) {
    // Any mention of JSON counts, so an Accept listing both HTML and JSON gets JSON here.
    return req.get_header_value("Accept").find("application/json") != std::string::npos;
}

void answer_missing_manuscript(const httplib::Request& req, httplib::Response& res) {
    // Browsers are sent back to the library instead of an error page.
    if (wants_json(req)) return send_json(res, Json{{"detail", "Rukopis neexistuje."}}, 404);
    redirect(res, "/");
}

void answer_deleted_manuscript(const httplib::Request& req, httplib::Response& res,
                               const std::string& message) {
    if (wants_json(req))
        return send_json(res, Json{{"ok", false}, {"error", message}, {"detail", message}}, 404);
    send_error_page(res, 404, message, "/", "Rukopisy, které zůstaly, najdete v knihovně.");
}

}  // namespace skribon::routes
