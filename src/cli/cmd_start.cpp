#include "cli/command.hpp"
#include "cli/serve.hpp"

namespace skribon::cli {
namespace {
// The plain start-up. Until the desktop window exists it runs the server alone, which is also
// what a machine without a display needs.
CommandRegistrar start("start", "(bez příkazu)  spustí aplikaci", [](const Invocation& inv) {
    return serve(inv);
});
}  // namespace
}  // namespace skribon::cli
