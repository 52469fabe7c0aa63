/*
 * Runs the program as an HTTP server without a window: parse_port() reads the port from the
 * arguments, and serve() loads the paths, sets up the HTTP app and starts the server, printing the
 * address, the data folder and optionally an opened file's address to stderr once it listens.
 */
#include <iostream>
#include <optional>
#include <string>

#include "app/data_folder.hpp"
#include "cli/command.hpp"
#include "cli/serve.hpp"
#include "store/paths.hpp"
#include "web/http_app.hpp"

namespace skribon::cli {

std::optional<int> parse_port(const Invocation& inv) {
    int port = http_app::PORT;
    for (size_t i = 0; i < inv.args.size(); ++i) {
        const std::string& a = inv.args[i];
        std::string value;
        // A final "--port" with no value falls to the unknown-parameter branch; when several ports
        // are given, the last one wins.
        if (a == "--port" && i + 1 < inv.args.size())
            value = inv.args[++i];
        else if (a.rfind("--port=", 0) == 0)
            value = a.substr(7);
        else {
            std::cerr << "Neznámý parametr: " << a << "\nPoužití: skribon [serve] [--port N]\n";
            return std::nullopt;
        }
        // Both checks reject partial or empty numbers: "80x" converts 2 of its 3 characters, while
        // "" or a number beyond int makes stoi throw, leaving used at 0.
        size_t used = 0;
        try {
            port = std::stoi(value, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != value.size() || port < 1 || port > 65535) {
            std::cerr << "Neplatné číslo portu: " << value << "\n";
            return std::nullopt;
        }
    }
    return port;
}

void say_where_data_is() {
    std::cerr << "Rukopisy a nastavení jsou ve složce " << data_folder::location() << std::endl;
}

int serve(const Invocation& inv, const std::function<std::string()>& first_page) {
    auto parsed = parse_port(inv);
    if (!parsed) return 2;
    int port = *parsed;
    paths::load(inv.project_dir);
    http_app::setup();
    // first_page is called only after the server listens, and only when it holds a function.
    auto on_listening = [port, &first_page] {
        std::string base = "http://" + std::string(http_app::HOST) + ":" + std::to_string(port);
        std::cerr << "Beta Skribon běží na " << base << std::endl;
        say_where_data_is();
        if (first_page)
            std::cerr << "Otevřený soubor najdete na " << base << first_page() << std::endl;
    };
    return http_app::start_server(port, on_listening) ? 0 : 1;
}

namespace {
CommandRegistrar reg("serve", "serve [--port N]  spustí jen server (bez okna)",
                     [](const Invocation& inv) { return serve(inv); });
}  // namespace

}  // namespace skribon::cli
