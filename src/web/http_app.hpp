#pragma once
// The HTTP application: a local server on 127.0.0.1 that renders the pages, serves app/static
// under /static and refuses requests a foreign web page could have sent.
#include "core/version.hpp"
#include <httplib.h>

#include <functional>
#include <string>

#include "web/connections.hpp"

namespace skribon::http_app {

inline constexpr const char* HOST = "127.0.0.1";
inline constexpr int PORT = 8767;
inline constexpr const char* APP_TITLE = "Beta Skribon";
// Everything before the server may start: data directories (paths::load must have run) and the
// database schema. A failure here ends start-up before any request can arrive.
void setup();

// Prepares `server` to answer on `port`: the Host/Origin guard, /static, error handling and all
// routes. The port is needed because the guard accepts only this server's own addresses.
void configure(httplib::Server& server, int port);

// The application's routes. Later modules add their own registration calls here.
void register_routes(httplib::Server& server);

// Runs the server on 127.0.0.1:`port`; returns only when it stops. Returns false (after logging
// the error) when the port cannot be bound. `on_listening` runs once the port is bound.
bool start_server(int port = PORT, const std::function<void()>& on_listening = {});

// True when a request may be served: its Host names this server (127.0.0.1:PORT or
// localhost:PORT) and, for a state-changing method, an Origin header, if present, is this
// server's own origin.
bool _is_trusted_request(const httplib::Request& req, int port);

}  // namespace skribon::http_app
