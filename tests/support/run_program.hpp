#pragma once
// Runs a program to its end with its output captured, through the system layer (no shell, so
// paths need no quoting and the same tests run on Linux and on Windows).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform.hpp"
#include "core/process.hpp"

namespace skribon::test_support {

struct ProgramRun {
    int status = -1;  // -1: it did not start, a signal ended it or it ran out of time
    std::string out, err;
};

// `limit_ms` bounds the run; a program still running then is ended.
inline ProgramRun run_program(const std::vector<std::string>& argv,
                              platform::SpawnOptions options = {}, int limit_ms = 300000) {
    namespace fs = std::filesystem;
    fs::path dir = platform::make_temp_dir("skribon-run-");
    if (dir.empty()) throw std::runtime_error("no temporary folder");
    options.stdout_file = dir / "out";
    options.stderr_file = dir / "err";
    ProgramRun run;
    std::string error;
    auto child = platform::Process::spawn(argv, options, error);
    if (!child.started()) {
        run.err = "cannot start " + argv.at(0) + ": " + error;
    } else {
        auto status = child.wait(limit_ms);
        if (!status) {
            child.kill();
            child.wait();
        }
        run.status = status.value_or(-1);
        auto slurp = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        run.out = slurp(dir / "out");
        run.err = slurp(dir / "err");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return run;
}

// The program itself: `skribon ARGS...`.
inline ProgramRun run_skribon(std::vector<std::string> args) {
    args.insert(args.begin(), SKRIBON_BINARY);
    return run_program(args);
}

}  // namespace skribon::test_support
