#pragma once
#include <functional>
#include <optional>
#include <string>

#include "cli/command.hpp"

namespace skribon::cli {

// `skribon serve [--port N]`: the server alone on 127.0.0.1, until it is stopped. `first_page`,
// when given, is called once the port is ours and its address is printed.
int serve(const Invocation& inv, const std::function<std::string()>& first_page = {});
// The --port option of `serve` and the plain start-up; nothing (after a message) when invalid.
std::optional<int> parse_port(const Invocation& inv);
// One line on stderr naming the writer's data folder.
void say_where_data_is();

}  // namespace skribon::cli
