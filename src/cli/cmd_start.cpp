#include <iostream>

#include "cli/command.hpp"

namespace skribon::cli {
namespace {
// Placeholder until the server lands.
CommandRegistrar start("start", "(bez příkazu)  spustí aplikaci", [](const Invocation&) {
    std::cerr << "Server zatím není k dispozici.\n";
    return 1;
});
}  // namespace
}  // namespace skribon::cli
