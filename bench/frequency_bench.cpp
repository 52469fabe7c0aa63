// Times the overview record and the lexical diversity on the corpus text, once as it is and once
// repeated, to show that the cost grows linearly with the length.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/unicode.hpp"
#include "services/frequency_service.hpp"
#include "services/text_model.hpp"

using namespace skribon;

namespace {
// Best of several runs, as wall-clock and as processor time (the machine may be busy).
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
        best.wall_ms = std::min(best.wall_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
        best.cpu_ms = std::min(best.cpu_ms, 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
    }
    return best;
}
}  // namespace

int main() {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::u32string base = from_utf8(ss.str());
    for (int copies : {1, 2}) {
        std::u32string text;
        for (int i = 0; i < copies; ++i) text += (i ? U"\n\n" : U"") + base;
        size_t words = style_service::tokenize_words(text).size();
        size_t terms = 0;
        Timing freq = best_ms([&] { terms = frequency_service::build_frequency_data(text).terms.size(); });
        Timing lex = best_ms([&] { frequency_service::lexical_diversity(text); });
        std::printf("text: %zu code points, %zu words\n", text.size(), words);
        std::printf("  build_frequency_data: %.1f ms wall, %.1f ms cpu (%zu terms)\n", freq.wall_ms,
                    freq.cpu_ms, terms);
        std::printf("  lexical_diversity:    %.1f ms wall, %.1f ms cpu\n", lex.wall_ms, lex.cpu_ms);
    }
}
