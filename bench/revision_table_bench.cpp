// Times the revision table of a manuscript with several versions of the corpus novel: cold (every
// row analysed once) against the sum of the manuscript page's own composition for each version
// and against the bare figures of each text, then warm (every row from the cache). Every sum and
// the cold table are the best of RUNS runs each.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "app/revision_table.hpp"
#include "bench_support.hpp"
#include "core/unicode.hpp"
#include "store/db.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

namespace fs = std::filesystem;
using namespace skribon;

namespace {

constexpr int VERSIONS = 4;
// Each figure is the best of this many runs: the machine may be busy with other work.
constexpr int RUNS = 3;

// Version k: the novel with its last k paragraphs left out, so every version's text differs.
std::string version_text(const std::string& full, int k) {
    size_t end = full.size();
    for (int i = 0; i < k; ++i) {
        size_t p = full.rfind("\n\n", end - 1);
        if (p == std::string::npos || p == 0) break;
        end = p;
    }
    return full.substr(0, end);
}

}  // namespace

int main() {
    fs::path root = bench::temp_project("skribon-revision-bench");
    std::string full = bench::read_corpus("babicka.txt");

    // The page's own analyses of each version, each the newest of a manuscript of its own.
    double page_sum = 0, page_cpu = 0;
    long long chars = 0;
    std::vector<fs::path> files;
    for (int k = 0; k < VERSIONS; ++k) {
        fs::path file = root / ("babicka-" + std::to_string(k) + ".txt");
        std::ofstream(file, std::ios::binary) << version_text(full, VERSIONS - 1 - k);
        files.push_back(file);
        auto single = ingest::create_manuscript("Babička", file, file.filename().string(), "txt");
        if (k == 0) manuscript_view::compose(single);  // loads the dictionary
        auto t = bench::best_ms([&] { manuscript_view::compose(single); }, RUNS);
        page_sum += t.wall_ms;
        page_cpu += t.cpu_ms;
    }

    int64_t id = ingest::create_manuscript("Babička", files[0], "babicka-0.txt", "txt");
    for (int k = 1; k < VERSIONS; ++k)
        ingest::add_version(id, files[k], files[k].filename().string(), "txt");
    auto outline = manuscript_service::get_manuscript_outline(id);
    chars = outline->versions.front().char_count;

    // The bare figures of each text (the cache emptied before each) and the cold table, measured
    // in turns so that both see the same load of the machine.
    auto context = revision_table::context_of(id);
    for (auto& v : outline->versions) manuscript_service::load_text(v);
    bench::Timing figures, cold;
    size_t rows = 0, analyses = 0;
    for (int run = 0; run < RUNS; ++run) {
        bench::Timing sum{0, 0};
        for (auto& v : outline->versions) {
            revision_table::clear_cache();
            auto t = bench::best_ms([&] { revision_table::figures_of(context, v.plain_text); }, 1);
            sum.wall_ms += t.wall_ms;
            sum.cpu_ms += t.cpu_ms;
        }
        figures.wall_ms = std::min(figures.wall_ms, sum.wall_ms);
        figures.cpu_ms = std::min(figures.cpu_ms, sum.cpu_ms);
        revision_table::clear_cache();
        auto t = bench::best_ms([&] { rows = revision_table::table(id).size(); }, 1);
        analyses = revision_table::cache_stats().misses;
        cold.wall_ms = std::min(cold.wall_ms, t.wall_ms);
        cold.cpu_ms = std::min(cold.cpu_ms, t.cpu_ms);
    }
    auto warm = bench::best_ms([&] { revision_table::table(id); }, 3);
    std::printf(
        "babicka.txt, %d versions (newest %lld characters), %zu rows, %zu analyses in the cold "
        "table\n"
        "  sum of the page's composition per version: %.1f ms wall, %.1f ms processor\n"
        "  sum of one analysis (figures) per version: %.1f ms wall, %.1f ms processor\n"
        "  cold table: %.1f ms wall, %.1f ms processor (%.2f / %.2f of the page's sum, "
        "%.2f / %.2f of the analyses' sum)\n"
        "  warm table best of 3: %.1f ms wall (%.1f %% of cold)\n",
        VERSIONS, chars, rows, analyses, page_sum, page_cpu, figures.wall_ms, figures.cpu_ms,
        cold.wall_ms, cold.cpu_ms, cold.wall_ms / page_sum, cold.cpu_ms / page_cpu,
        cold.wall_ms / figures.wall_ms, cold.cpu_ms / figures.cpu_ms, warm.wall_ms,
        100.0 * warm.wall_ms / cold.wall_ms);
    std::error_code ec;
    fs::remove_all(root, ec);
}
