/*
 * Collects the subcommands, which register themselves by name, then reads the arguments:
 * `--project-dir` is taken wherever it appears, in either spelling, the first other word picks the
 * subcommand, and every later word goes to that subcommand. With no word, an option or a file
 * name, the plain start-up runs. The exit status is 2 for bad usage and 1 for any exception a
 * command lets out.
 */
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <vector>

#include "cli/command.hpp"
#include "core/arguments.hpp"
#include "core/error.hpp"
#include "core/platform.hpp"

namespace skribon::cli {

namespace {
struct Entry {
    std::string usage;
    CommandFn fn;
};
// A function-local static, so registrars constructed during static initialization in other
// translation units find the map already built, whatever order those units start in.
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}

bool names_a_file(const std::string& arg) {
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::path_from_utf8(arg), ec);
}

void print_usage() {
    std::cerr << "Použití: skribon [--project-dir ADRESÁŘ] [SOUBOR | PŘÍKAZ ...]\n"
                 "Bez příkazu spustí aplikaci, se souborem ho v ní otevře. Příkazy:\n";
    for (const auto& [name, e] : registry()) std::cerr << "  " << e.usage << "\n";
}
}  // namespace

CommandRegistrar::CommandRegistrar(const std::string& name, const std::string& usage,
                                   CommandFn fn) {
    // A second registration under the same name replaces the first.
    registry()[name] = {usage, std::move(fn)};
}

}  // namespace skribon::cli

int main(int argc, char** argv) {
    using namespace skribon::cli;
    Invocation inv;
    std::string command;
    const std::vector<std::string> args = skribon::platform::arguments_utf8(argc, argv);
    const int count = static_cast<int>(args.size());
    // Index 0 is the program's own name.
    for (int i = 1; i < count; ++i) {
        const std::string& a = args[i];
        if (a == "--project-dir") {
            if (i + 1 >= count) {
                print_usage();
                return 2;
            }
            inv.project_dir = skribon::platform::path_from_utf8(args[++i]);
        } else if (a.rfind("--project-dir=", 0) == 0) {
            // 14 is the length of "--project-dir=".
            inv.project_dir = skribon::platform::path_from_utf8(a.substr(14));
        } else if (command.empty() && (a == "-h" || a == "--help")) {
            print_usage();
            return 0;
        } else if (command.empty()) {
            // Options before any subcommand, and a file to open (from the file manager), belong
            // to the plain start-up.
            bool for_start = a[0] == '-' || (!registry().count(a) && names_a_file(a));
            command = for_start ? "start" : a;
            if (for_start) inv.args.push_back(a);
        } else {
            inv.args.push_back(a);
        }
    }
    if (command.empty()) command = "start";
    auto it = registry().find(command);
    if (it == registry().end()) {
        std::cerr << "Neznámý příkaz: " << command << "\n";
        print_usage();
        return 2;
    }
    // Any std::exception a command throws becomes status 1, with its message printed.
    try {
        return it->second.fn(inv);
    } catch (const std::exception& e) {
        std::cerr << "Chyba: " << e.what() << "\n";
        return 1;
    }
}
