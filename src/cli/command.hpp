#pragma once
// Subcommands of the `skribon` executable. Each lives in its own file and registers itself.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skribon::cli {

struct Invocation {
    std::vector<std::string> args;          // after the subcommand name, --project-dir removed
    std::filesystem::path project_dir;      // empty: the executable's own directory
};

// Returns the process exit status: 0 success, 1 failure, 2 bad usage.
using CommandFn = std::function<int(const Invocation&)>;

struct CommandRegistrar {
    CommandRegistrar(const std::string& name, const std::string& usage, CommandFn fn);
};

}  // namespace skribon::cli
