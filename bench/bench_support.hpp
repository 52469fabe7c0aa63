#pragma once
// What the benchmarks share: the corpus text and best-of-n timing, as wall-clock and processor
// time (the machine may be busy with other work).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/db.hpp"
#include "store/paths.hpp"

namespace skribon::bench {

inline std::string read_corpus(const std::string& name) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh project folder in the temporary directory whose runtime is the source tree's (or
// SKRIBON_RUNTIME), so spelling is part of what is measured; loaded as the project, its database
// made.
inline std::filesystem::path temp_project(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::create_directories(root);
    fs::path runtime = fs::path(SKRIBON_SOURCE_DIR) / "runtime";
    if (const char* r = std::getenv("SKRIBON_RUNTIME")) runtime = r;
    std::error_code ec;
    fs::create_directory_symlink(fs::absolute(runtime), root / "runtime", ec);
    skribon::paths::load(root);
    skribon::db::init_db();
    return root;
}

struct Timing {
    double wall_ms = 1e300;
    double cpu_ms = 1e300;
};

template <class F>
Timing best_ms(F&& f, int runs = 5) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::clock_t c0 = std::clock();
        f();
        std::clock_t c1 = std::clock();
        auto t1 = std::chrono::steady_clock::now();
        best.wall_ms =
            std::min(best.wall_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
        best.cpu_ms = std::min(best.cpu_ms, 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
    }
    return best;
}

}  // namespace skribon::bench
