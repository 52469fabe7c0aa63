#include <iostream>
#include <optional>
#include <string>

#include "web/http_app.hpp"
#include "store/paths.hpp"
#include "cli/command.hpp"
#include "cli/serve.hpp"

namespace skribon::cli {

std::optional<int> parse_port(const Invocation& inv) {
    int port = http_app::PORT;
    for (size_t i = 0; i < inv.args.size(); ++i) {
        const std::string& a = inv.args[i];
        std::string value;
        if (a == "--port" && i + 1 < inv.args.size())
            value = inv.args[++i];
        else if (a.rfind("--port=", 0) == 0)
            value = a.substr(7);
        else {
            std::cerr << "Neznámý parametr: " << a << "\nPoužití: skribon [serve] [--port N]\n";
            return std::nullopt;
        }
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

int serve(const Invocation& inv) {
    auto parsed = parse_port(inv);
    if (!parsed) return 2;
    int port = *parsed;
    paths::load(inv.project_dir);
    http_app::setup();
    return http_app::start_server(port, [port] {
               std::cerr << "Beta Skribon běží na http://" << http_app::HOST << ":" << port
                         << std::endl;
           })
               ? 0
               : 1;
}

namespace {
CommandRegistrar reg("serve", "serve [--port N]  spustí jen server (bez okna)", serve);
}  // namespace

}  // namespace skribon::cli
