// Times the PDF summary of the corpus text (content and layout; the style report and spell check
// that the route runs before are not part of it), as it is, doubled and four times over.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/style_service.hpp"
#include "app/summary.hpp"
#include "core/unicode.hpp"
#include "store/db.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

using namespace skribon;
namespace ms = skribon::manuscript_service;
namespace fs = std::filesystem;

int main() {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::u32string base = from_utf8(ss.str());
    // A scratch project under the temp directory, removed at the end; paths::load points the store
    // at it before the database is set up.
    fs::path project = fs::temp_directory_path() / "skribon-summary-bench";
    paths::load(project);
    db::init_db();  // the summary reads the writer's dismissals for the grammar rows
    auto t0 = std::chrono::steady_clock::now();
    // Font registration is timed once, apart from the loop, so no summary run pays for it.
    pdf_summary_service::register_fonts();
    auto t1 = std::chrono::steady_clock::now();
    std::printf("font registration (once per process): %.1f ms\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    for (int copies : {1, 2, 4}) {
        ms::ManuscriptRecord m;
        m.id = 1;
        m.name = "Babička";
        ms::VersionRecord v;
        v.version_number = 1;
        v.created_at = "2024-03-05T10:00:00";
        v.original_filename = "babicka.txt";
        std::u32string text;
        // One, two and four copies of the novel, joined by blank lines.
        for (int i = 0; i < copies; ++i) text += (i ? U"\n\n" : U"") + base;
        ms::set_plain_text(v, std::move(text));
        // The style report is built once per size, outside the timed loop, so the timings cover
        // build_summary_pdf alone.
        auto style = style_service::analyze_style(v.plain_text);
        double best_wall = 1e300, best_cpu = 1e300;
        for (int r = 0; r < 5; ++r) {
            auto w0 = std::chrono::steady_clock::now();
            // std::clock measures processor time of the whole process.
            std::clock_t c0 = std::clock();
            summary::build_summary_pdf(m, v, style, {});
            std::clock_t c1 = std::clock();
            auto w1 = std::chrono::steady_clock::now();
            best_wall =
                std::min(best_wall, std::chrono::duration<double, std::milli>(w1 - w0).count());
            // Clock ticks to milliseconds: 250,000 ticks at a CLOCKS_PER_SEC of 1,000,000 give
            // 250.0 ms; the best of five runs is kept.
            best_cpu = std::min(best_cpu, 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
        }
        std::printf("text: %zu code points, %lld words\n", v.plain_text.size(),
                    static_cast<long long>(v.word_count));
        std::printf("  build_summary_pdf: %.1f ms wall, %.1f ms cpu\n", best_wall, best_cpu);
    }
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing.
    fs::remove_all(project, ec);
}
