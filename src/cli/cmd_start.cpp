#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/startup.hpp"
#include "web/http_app.hpp"
#include "store/paths.hpp"
#include "web/route_support.hpp"
#include "cli/command.hpp"
#include "cli/serve.hpp"
#include "store/manuscript_service.hpp"

#ifdef SKRIBON_HAS_DESKTOP
#include "desktop/desktop_window.hpp"
#endif

namespace skribon::cli {
namespace {

#ifdef SKRIBON_HAS_DESKTOP
std::optional<export_bridge::NewestVersion> newest_version(long manuscript_id) {
    auto m = manuscript_service::get_manuscript(manuscript_id);
    if (!m || m->versions.empty()) return std::nullopt;
    return export_bridge::NewestVersion{std::filesystem::u8path(m->versions[0].stored_path),
                                        m->versions[0].file_type};
}

// The desktop start-up: the server on a background thread, then the window on its address
// once the port is ours; closing the window ends the process.
int run_desktop(const Invocation& inv, int port) {
    paths::load(inv.project_dir);
    http_app::setup();
    http_app::Server server;
    http_app::configure(server, port);
    if (!server.bind_to_port(http_app::HOST, port)) {
        // Whatever else answers on the port must not be shown as if it were this program.
        std::string msg = "Port " + std::to_string(port) +
                          " už používá jiný program, proto Beta Skribon nelze spustit. Zavřete "
                          "program, který port používá (třeba jinou spuštěnou kopii Beta "
                          "Skribonu), a zkuste to znovu.";
        std::cerr << msg << std::endl;
        desktop::show_error("Beta Skribon", msg);
        return 3;
    }
    startup::clean_start();
    // The socket listens from the bind on, so the window's first request already queues.
    std::thread server_thread([&server] { server.listen_after_bind(); });
    server_thread.detach();

    desktop::WindowOptions options;
    options.url = "http://" + std::string(http_app::HOST) + ":" + std::to_string(port);
    options.lookup = newest_version;
    desktop::run_window(options);

    // A form post still writing a manuscript gets a few seconds to finish before the process
    // ends; nothing else is waited for.
    routes::wait_for_form_posts(std::chrono::seconds(10));
    startup::end_children();
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(0);
}
#endif

int start(const Invocation& inv) {
    auto port = parse_port(inv);
    if (!port) return 2;
#ifdef SKRIBON_HAS_DESKTOP
    if (desktop::display_available()) return run_desktop(inv, *port);
    std::cerr << "Grafické prostředí není k dispozici (není nastaveno DISPLAY ani "
                 "WAYLAND_DISPLAY), okno se proto neotevře. Beta Skribon poběží jen jako server; "
                 "otevřete jeho adresu v prohlížeči."
              << std::endl;
#endif
    return serve(inv);
}

CommandRegistrar reg("start", "(bez příkazu) [--port N]  spustí aplikaci v okně", start);

}  // namespace
}  // namespace skribon::cli
