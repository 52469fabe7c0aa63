// Times the overview record and the lexical diversity on the corpus text, once as it is and once
// repeated, to show that the cost grows linearly with the length.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench_support.hpp"
#include "core/unicode.hpp"
#include "analysis/frequency_service.hpp"
#include "analysis/text_model.hpp"

using namespace skribon;
using bench::best_ms;
using bench::Timing;

namespace {
}  // namespace

int main() {
    const std::u32string base = from_utf8(bench::read_corpus("babicka.txt"));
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
