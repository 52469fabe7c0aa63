#pragma once
// What the benchmarks share: the corpus text and best-of-n timing, as wall-clock and processor
// time (the machine may be busy with other work).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace skribon::bench {

inline std::string read_corpus(const std::string& name) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
        best.cpu_ms =
            std::min(best.cpu_ms, 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
    }
    return best;
}

}  // namespace skribon::bench
