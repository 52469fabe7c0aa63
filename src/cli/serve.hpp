#pragma once
#include <optional>

#include "cli/command.hpp"

namespace skribon::cli {

// `skribon serve [--port N]`: the server alone on 127.0.0.1, until it is stopped.
int serve(const Invocation& inv);
// The --port option of `serve` and the plain start-up; nothing (after a message) when invalid.
std::optional<int> parse_port(const Invocation& inv);

}  // namespace skribon::cli
