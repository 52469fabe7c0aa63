// Spell checking of the corpus novel beside the Hunspell command line on the same text, and two
// concurrent checks with one shared (serialised) dictionary against one dictionary per thread.
// Usage: spelling_bench [DICTIONARY_PREFIX]  (default: runtime/hunspell/cs_CZ of the source tree)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/unicode.hpp"
#include "analysis/spellcheck_service.hpp"

using Clock = std::chrono::steady_clock;
namespace sp = skribon::spellcheck_service;

namespace {

// Resident memory of this process in MiB.
double rss_mib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

template <class Fn>
double median_ms(int runs, Fn fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        fn();
        t.push_back(ms_since(t0));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string prefix = argc > 1 ? argv[1] : std::string(SKRIBON_SOURCE_DIR) + "/runtime/hunspell/cs_CZ";
    std::string corpus = std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt";
    std::ifstream in(corpus, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string text = skribon::from_utf8(bytes);
    std::printf("text: %s, %zu bytes, %zu code points\n", corpus.c_str(), bytes.size(), text.size());

    sp::SpellChecker checker{std::filesystem::path(prefix)};
    if (!checker.is_available()) {
        std::fprintf(stderr, "dictionary %s.aff/.dic missing\n", prefix.c_str());
        return 1;
    }

    // First call: loads the dictionary, then checks.
    auto t0 = Clock::now();
    auto findings = checker.check_spelling(text);
    double first = ms_since(t0);
    double warm = median_ms(5, [&] { checker.check_spelling(text); });
    std::printf("check_spelling: first call (load + check) %.1f ms, later calls %.1f ms (median of 5), "
                "%zu findings\n", first, warm, findings.size());

    // The command line over the same text, dictionary load included as above.
    std::string cmd = "hunspell -d '" + prefix + "' -l < '" + corpus + "' > /dev/null";
    double cli = median_ms(1, [&] {
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "hunspell command failed\n");
    });
    std::printf("hunspell -d cs_CZ -l: %.1f ms (one run, load + check)\n", cli);

    // Two page views at once: one shared dictionary with serialised calls ...
    double shared = median_ms(3, [&] {
        std::thread a([&] { checker.check_spelling(text); });
        std::thread b([&] { checker.check_spelling(text); });
        a.join();
        b.join();
    });
    // ... against one dictionary per thread (already loaded).
    sp::SpellChecker own_a{std::filesystem::path(prefix)}, own_b{std::filesystem::path(prefix)};
    double rss_before = rss_mib();
    t0 = Clock::now();
    own_a.check_spelling(U"x");
    double extra_load = ms_since(t0);
    double extra_mib = rss_mib() - rss_before;
    own_b.check_spelling(U"x");
    double separate = median_ms(3, [&] {
        std::thread a([&] { own_a.check_spelling(text); });
        std::thread b([&] { own_b.check_spelling(text); });
        a.join();
        b.join();
    });
    std::printf("two concurrent checks: shared dictionary %.1f ms, one dictionary per thread %.1f ms "
                "(each extra dictionary costs %.1f ms to load and %.1f MiB)\n", shared, separate, extra_load,
                extra_mib);

    t0 = Clock::now();
    auto s = checker.get_suggestions("babčka");
    double sug = ms_since(t0);
    t0 = Clock::now();
    checker.get_suggestions("babčka");
    std::printf("get_suggestions: first %.1f ms (%zu suggestions), cached %.3f ms\n", sug, s.size(),
                ms_since(t0));
    return 0;
}
