#pragma once
// What every route handler shares: whole-number parameters (422 otherwise), form fields from
// URL-encoded and multipart bodies, 303 redirects, JSON answers, pages, and the lock that keeps
// the form posts one at a time.
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.hpp"

namespace skribon::routes {

// Thrown by the helpers below when a request lacks what the route requires; answered with 422.
struct UnprocessableRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A path capture or query value as a whole number ("12", "+12", "-3"); otherwise 422.
int64_t whole_number(const std::string& text, const std::string& what);
int64_t path_id(const httplib::Request& req, size_t capture, const std::string& what);
std::optional<int64_t> optional_query_number(const httplib::Request& req, const std::string& key);

// A form field from a URL-encoded or multipart body.
std::optional<std::string> form_field(const httplib::Request& req, const std::string& name);
bool has_form_field(const httplib::Request& req, const std::string& name);

void redirect(httplib::Response& res, const std::string& location);
void send_json(httplib::Response& res, const Json& body, int status = 200);
void send_page(httplib::Response& res, const std::string& page, const Json& context);

// The uploads, edit saves, whitelist additions and dismissals run one at a time, so version
// numbers are never computed concurrently; the rest of the server keeps serving meanwhile.
std::timed_mutex& form_post_lock();
// Waits until no form post is running, at most `limit`; false when one is still running.
bool wait_for_form_posts(std::chrono::milliseconds limit);

// Wraps a form-post handler so it holds the lock while it runs.
httplib::Server::Handler serialized(httplib::Server::Handler handler);
// Wraps any handler so a missing or malformed parameter answers 422: a Czech error page to a
// browser (HTML accepted, JSON not asked for), JSON {"detail": …} to other clients.
httplib::Server::Handler checked(httplib::Server::Handler handler);
// The same for a route that answers JSON: its errors are JSON whatever the client accepts, a
// failure of the program included (500).
httplib::Server::Handler checked_json(httplib::Server::Handler handler);

// Whether the client is a browser asking for a page.
bool wants_html(const httplib::Request& req);
// The Czech error page with `status`. `hint` says what to do; without it the page suggests
// trying again (right for faults of the program, not of the writer's file).
void send_error_page(httplib::Response& res, int status, const std::string& message,
                     const std::string& back_url, const std::string& hint = "");

// When a request failed on a disk that is (nearly) full: the failure's own message (which says
// what was kept), led by the plain statement that the disk is full and how much is left unless it
// says so already. Answered with 507 and the hint.
std::optional<std::string> disk_full_message(const std::string& failure);
inline constexpr int DISK_FULL_STATUS = 507;
inline constexpr const char* DISK_FULL_HINT =
    "Uvolněte místo na disku (smažte nepotřebné soubory nebo vysypte koš) a akci zopakujte.";

// Whether the client asked for JSON (the page's scripts) rather than a page (a form).
bool wants_json(const httplib::Request& req);
// The answer about a manuscript that does not exist: 404 with JSON to a JSON client, the
// library to a form.
void answer_missing_manuscript(const httplib::Request& req, httplib::Response& res);
// The answer to a save, restore or new version of a manuscript deleted before it could be
// stored (another tab or window deleted it): 404 saying so, JSON to the page's scripts (with the
// editor's "error" field), the error page to a form.
void answer_deleted_manuscript(const httplib::Request& req, httplib::Response& res,
                               const std::string& message);

}  // namespace skribon::routes
