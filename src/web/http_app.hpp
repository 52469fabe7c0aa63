#pragma once
// The HTTP application: a local server on 127.0.0.1 that renders the pages, serves app/static
// under /static and refuses requests a foreign web page could have sent.
#include <httplib.h>

#include <functional>
#include <string>

#include "core/version.hpp"
#include "web/connections.hpp"

namespace skribon::http_app {

inline constexpr const char* HOST = "127.0.0.1";
inline constexpr int PORT = 8767;
inline constexpr const char* APP_TITLE = "Beta Skribon";
// Everything before the server may start: data directories (the project folder chosen first) and
// the database schema. A failure here ends start-up before any request can arrive.
void setup();

// Prepares `server` to answer on `port`: the Host/Origin guard, /static, error handling and all
// routes. The port is needed because the guard accepts only this server's own addresses.
void configure(httplib::Server& server, int port);

// The application's routes. Later modules add their own registration calls here.
void register_routes(httplib::Server& server);

// Runs the server on 127.0.0.1:`port`; returns only when it stops. Returns false (after logging
// the error) when the port cannot be bound. `on_listening` runs once the port is bound.
bool start_server(int port = PORT, const std::function<void()>& on_listening = {});

// Whether a request may be served. Its Host must name this server (127.0.0.1:PORT or
// localhost:PORT). A request other than GET or HEAD must also prove that a page of this server
// sent it: its Origin is this server's, or, without an Origin, its Referer is a page of this
// server; a browser's Sec-Fetch-Site of another site is refused whatever the rest says.
enum class Trust { Trusted, ForeignHost, ForeignOrigin, Unproven };
Trust request_trust(const httplib::Request& req, int port);

}  // namespace skribon::http_app
