#pragma once
// The configured application on a free port of a fresh project, served from a background thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.hpp"
#include "core/process.hpp"
#include "support/temp_project.hpp"
#include "web/http_app.hpp"

namespace skribon::test_support {

// Starts the program with `args` as it starts without a display and with no browser named (the
// plain start-up then serves instead of opening a window).
inline platform::Process spawn_skribon(std::vector<std::string> args) {
    args.insert(args.begin(), SKRIBON_BINARY);
    platform::SpawnOptions options;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SKRIBON_BROWSER"})
        options.env.emplace_back(name, std::nullopt);
    std::string error;
    auto child = platform::Process::spawn(args, options, error);
    if (!child.started()) ADD_FAILURE() << "cannot start " << SKRIBON_BINARY << ": " << error;
    return child;
}

// A loopback port free right now.
inline int free_port() {
    httplib::Server probe;
    int port = probe.bind_to_any_port(http_app::HOST);
    std::thread listener([&probe] { probe.listen_after_bind(); });
    while (!probe.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    probe.stop();
    listener.join();
    return port;
}

class AppServer : public TempProject {
  protected:
    void SetUp() override {
        TempProject::SetUp();
        port = server.bind_to_any_port(http_app::HOST);
        ASSERT_GT(port, 0);
        http_app::configure(server, port);
        add_test_routes(server);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override {
        server.stop();
        if (thread.joinable()) thread.join();
        TempProject::TearDown();
    }
    // Extra routes a test needs beside the application's own.
    virtual void add_test_routes(httplib::Server&) {}

    // A client that posts as the application's own pages do: with this server's origin.
    httplib::Client client() const {
        httplib::Client cli(http_app::HOST, port);
        cli.set_read_timeout(60);
        cli.set_default_headers({{"Origin", origin()}});
        return cli;
    }
    std::string origin() const { return "http://" + own(http_app::HOST); }
    std::string own(const std::string& host) const { return host + ":" + std::to_string(port); }

    http_app::Server server;
    std::thread thread;
    int port = 0;
};

}  // namespace skribon::test_support
