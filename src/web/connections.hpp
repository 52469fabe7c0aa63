#pragma once
// How the server treats its connections, so that slow or idle clients cannot hold it up: each
// request's headers and body must arrive within a deadline, an idle keep-alive connection is
// closed soon, and workers are added on demand, so a few stalled connections never leave the
// writer's own requests waiting. Memory freed after a burst of requests goes back to the system
// once the server has been idle for a while.
#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace skribon::http_app {

struct ConnectionLimits {
    // From the first byte of a request to the last byte of its body.
    std::chrono::milliseconds request_deadline{30'000};
    // The longest silence while a request is being read.
    std::chrono::milliseconds read_idle{5'000};
    // How long a connection may wait for its next request.
    std::chrono::milliseconds keep_alive_idle{2'000};
    // The longest wait for the client to take part of the answer.
    std::chrono::milliseconds write_idle{10'000};
    // How long the server must have had no open connection before its free memory goes back to
    // the system.
    std::chrono::milliseconds trim_after{10'000};
    std::size_t requests_per_connection = 100;
    std::size_t min_workers = 8;
    std::size_t max_workers = 256;
};

class Server : public httplib::Server {
  public:
    explicit Server(ConnectionLimits limits = {});

    // Makes the connection end after the answer now being written (called from a handler).
    static void close_after_this_request();

  private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionLimits limits_;
};

}  // namespace skribon::http_app
