#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "app/open_file.hpp"
#include "app/save_dialog.hpp"
#include "app/startup.hpp"
#include "cli/browser_window.hpp"
#include "cli/command.hpp"
#include "cli/open_request.hpp"
#include "cli/save_dialog.hpp"
#include "cli/serve.hpp"
#include "core/error.hpp"
#include "core/platform.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"
#include "web/http_app.hpp"
#include "web/route_support.hpp"

#ifdef SKRIBON_HAS_DESKTOP
#include "desktop/desktop_window.hpp"
#endif

namespace skribon::cli {
namespace {

// The first page: the opened file's manuscript (or the question about it), else the library.
// A file that cannot be taken is reported and the library opens.
std::string first_page(const std::optional<FileToOpen>& file) {
    if (!file) return "/";
    try {
        return open_file::take(file->filename, file->content);
    } catch (const SkribonError& e) {
        std::cerr << "Soubor „" << file->filename << "“ se nepodařilo otevřít: " << e.what()
                  << std::endl;
        return "/?error=nepodporovany_format";
    }
}

// Another program holds the port: a running copy of this one takes the file (true), else the
// writer is told and nothing is shown.
bool port_taken(int port, const std::optional<FileToOpen>& file,
                const std::function<void(const std::string&)>& show_error) {
    if (hand_over(port, file) == Handover::kDone) return true;
    // Whatever else answers on the port must not be shown as if it were this program.
    std::string msg = "Port " + std::to_string(port) +
                      " už používá jiný program, proto Beta Skribon nelze spustit. Zavřete "
                      "program, který port používá (třeba jinou spuštěnou kopii Beta "
                      "Skribonu), a zkuste to znovu.";
    std::cerr << msg << std::endl;
    if (show_error) show_error(msg);
    return false;
}

// After the window has closed: a form post still writing a manuscript gets a few seconds to
// finish before the process ends; nothing else is waited for.
[[noreturn]] void end_after_window() {
    routes::wait_for_form_posts(std::chrono::seconds(10));
    startup::end_children();
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(0);
}

std::string base_address(int port) {
    return "http://" + std::string(http_app::HOST) + ":" + std::to_string(port);
}

// The start-up without a window of our own: the server on a background thread, then the pages
// in a browser (browser_window.hpp). When its window can be followed, closing it ends the
// program; otherwise the server runs until the program is stopped.
int run_in_browser(const Invocation& inv, int port, const std::optional<FileToOpen>& file) {
    paths::load(inv.project_dir);
    http_app::setup();
    // Downloads go through the program's own dialog, as in its own window.
    save_dialog::install(program_save_dialog());
    http_app::Server server;
    http_app::configure(server, port);
    if (!server.bind_to_port(http_app::HOST, port)) return port_taken(port, file, {}) ? 0 : 3;
    startup::clean_start();
    say_where_data_is();
    platform::on_stop_request([] { startup::end_children(); });
    std::thread server_thread([&server] { server.listen_after_bind(); });

    auto exists = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    };
    auto say = [](const std::string& message) { std::cerr << message << std::endl; };
    std::filesystem::path profile = paths::data_dir() / "edge-profile";
    open_file::set_presenter([base = base_address(port), profile, exists](const std::string& page) {
        browser_window::present(base + page, profile, platform::env_utf8, exists);
    });
    auto shown = browser_window::show(base_address(port) + first_page(file), profile,
                                      platform::env_utf8, exists, say);
    if (shown == browser_window::Shown::kClosed) {
        open_file::set_presenter(nullptr);
        server_thread.detach();
        end_after_window();
    }
    server_thread.join();
    return 0;
}

#ifdef SKRIBON_HAS_DESKTOP
std::optional<export_bridge::NewestVersion> newest_version(long manuscript_id) {
    // Only the newest version's file is wanted, not every version's text.
    auto m = manuscript_service::get_manuscript_outline(manuscript_id);
    if (!m || m->versions.empty()) return std::nullopt;
    return export_bridge::NewestVersion{platform::path_from_utf8(m->versions[0].stored_path),
                                        m->versions[0].file_type};
}

// The desktop start-up: the server on a background thread, then the window on its address
// once the port is ours; closing the window ends the process. When a copy of the program
// already runs, the file goes to it and its window comes to the front.
int run_desktop(const Invocation& inv, int port, const std::optional<FileToOpen>& file) {
    paths::load(inv.project_dir);
    http_app::setup();
    http_app::Server server;
    http_app::configure(server, port);
    if (!server.bind_to_port(http_app::HOST, port))
        return port_taken(port, file,
                          [](const std::string& msg) { desktop::show_error("Beta Skribon", msg); })
                   ? 0
                   : 3;
    startup::clean_start();
    say_where_data_is();
    // The socket listens from the bind on, so the window's first request already queues.
    std::thread server_thread([&server] { server.listen_after_bind(); });
    server_thread.detach();

    desktop::WindowOptions options;
    options.url = base_address(port);
    options.page = first_page(file);
    options.lookup = newest_version;
    open_file::set_presenter(
        [base = options.url](const std::string& page) { desktop::present(base + page); });
    desktop::run_window(options);
    open_file::set_presenter(nullptr);
    end_after_window();
}
#endif

int start(const Invocation& invocation) {
    Invocation inv = invocation;
    auto file = take_file_argument(inv);
    auto port = parse_port(inv);
    if (!port) return 2;
#ifdef _WIN32
    // Windows has no window of ours: the pages open in Edge (or the browser named).
    return run_in_browser(inv, *port, file);
#endif
    // Elsewhere a named browser stands in for the window (a test's stand-in, or a choice).
    if (!platform::env_utf8("SKRIBON_BROWSER").empty()) return run_in_browser(inv, *port, file);
#ifdef SKRIBON_HAS_DESKTOP
    if (desktop::display_available()) return run_desktop(inv, *port, file);
    std::cerr << "Grafické prostředí není k dispozici (není nastaveno DISPLAY ani "
                 "WAYLAND_DISPLAY), okno se proto neotevře. Beta Skribon poběží jen jako server; "
                 "otevřete jeho adresu v prohlížeči."
              << std::endl;
#endif
    if (!file) return serve(inv);
    if (hand_over(*port, file) == Handover::kDone) return 0;
    return serve(inv, [&file] { return first_page(file); });
}

CommandRegistrar reg(
    "start", "(bez příkazu) [SOUBOR] [--port N]  spustí aplikaci v okně, se souborem ho otevře",
    start);

}  // namespace
}  // namespace skribon::cli
