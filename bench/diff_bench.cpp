// Times the version comparison of the corpus text against a copy with 5% of its paragraphs
// edited (changed, removed or inserted), and of the doubled text, to show linear growth.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis/history_detail.hpp"
#include "analysis/history_service.hpp"
#include "analysis/text_model.hpp"
#include "bench_support.hpp"
#include "core/myers_diff.hpp"
#include "core/unicode.hpp"
#include "store/manuscript_service.hpp"

using namespace skribon;
using bench::best_ms;
using bench::Timing;
namespace ms = skribon::manuscript_service;

namespace {

// Fills a version record through `set_plain_text`; the word count printed later is read from this
// record.
ms::VersionRecord version(std::u32string text) {
    ms::VersionRecord v;
    ms::set_plain_text(v, std::move(text));
    return v;
}

// Applies `share` times the paragraph count edits, cycling through append, delete and insert by `e
// % 3`. The fixed seed makes the edit sites repeat between runs. For 1000 paragraphs at 0.05 this
// gives 50 edits: 17 appends, 17 deletions and 16 insertions.
std::u32string edited(const std::u32string& text, double share, unsigned seed) {
    std::vector<std::u32string> ps;
    for (auto p : style_service::split_paragraphs(text)) ps.emplace_back(p);
    std::mt19937 rng(seed);
    size_t edits = static_cast<size_t>(static_cast<double>(ps.size()) * share);
    for (size_t e = 0; e < edits; ++e) {
        // The index is drawn over the current size, which changes as deletions and insertions run.
        size_t i = std::uniform_int_distribution<size_t>(0, ps.size() - 1)(rng);
        switch (e % 3) {
            case 0:
                ps[i] += U" Připsaná věta.";
                break;
            case 1:
                ps.erase(ps.begin() + static_cast<long>(i));
                break;
            case 2:
                ps.insert(ps.begin() + static_cast<long>(i),
                          U"Nový odstavec číslo " + std::u32string(1, U'0' + e % 10) + U".");
                break;
        }
    }
    std::u32string out;
    // Rejoins the paragraphs with "\n\n", the separator the split used.
    for (size_t i = 0; i < ps.size(); ++i) out += (i ? U"\n\n" : U"") + ps[i];
    return out;
}

}  // namespace

int main() {
    const std::u32string base = from_utf8(bench::read_corpus("babicka.txt"));
    for (int copies : {1, 2}) {
        std::u32string text;
        for (int i = 0; i < copies; ++i) text += (i ? U"\n\n" : U"") + base;
        auto a = version(text);
        auto b = version(edited(text, 0.05, 42));
        size_t lines = 0;
        // Best of five runs of the full version comparison, statistics included; `lines` keeps the
        // size of the paragraph diff.
        Timing t = best_ms([&] {
            lines = history_service::diff_versions({a.plain_text, ms::stats_of(a)},
                                                   {b.plain_text, ms::stats_of(b)})
                        .paragraph_diff.size();
        });
        // Only one run, since this text is rebuilt with share 1.0 on every call, giving roughly
        // one edit per paragraph.
        Timing worst = best_ms(
            [&] { history_service::detail::paragraph_diff(text, edited(text, 1.0, 7)); }, 1);
        std::printf("text: %zu code points, %lld words, %zu paragraphs\n", text.size(),
                    static_cast<long long>(a.word_count),
                    style_service::split_paragraphs(text).size());
        std::printf(
            "  diff_versions, 5%% of paragraphs edited: %.1f ms wall, %.1f ms cpu (%zu diff "
            "lines)\n",
            t.wall_ms, t.cpu_ms, lines);
        std::printf("  paragraph diff alone, every paragraph touched: %.1f ms wall, %.1f ms cpu\n",
                    worst.wall_ms, worst.cpu_ms);
    }
}
