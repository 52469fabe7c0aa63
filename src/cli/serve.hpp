#pragma once
#include "cli/command.hpp"

namespace skribon::cli {

// `skribon serve [--port N]`: the server alone on 127.0.0.1, until it is stopped.
int serve(const Invocation& inv);

}  // namespace skribon::cli
