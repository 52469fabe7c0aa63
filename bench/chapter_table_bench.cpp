// Times the chapter table (headings, per-chapter figures from the findings already there) against
// the manuscript page's own composition of the view, for the corpus novel as TXT and as DOCX.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/chapter_view.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "bench_support.hpp"
#include "store/db.hpp"
#include "store/paths.hpp"

namespace fs = std::filesystem;
using namespace skribon;

int main() {
    fs::path root = bench::temp_project("skribon-chapter-bench");
    std::error_code ec;
    for (const char* type : {"txt", "docx"}) {
        std::string name = std::string("babicka.") + type;
        fs::path staged = root / name;
        fs::copy_file(fs::path(SKRIBON_CORPUS_DIR) / name, staged);
        auto id = ingest::create_manuscript("Babička", staged, name, type);
        manuscript_view::compose(id);  // loads the dictionary
        std::optional<manuscript_view::ManuscriptView> view;
        auto page = bench::best_ms([&] { view = manuscript_view::compose(id); }, 3);
        size_t chapters = 0;
        auto table =
            bench::best_ms([&] { chapters = chapter_view::chapter_rows(*view).size(); }, 5);
        std::printf(
            "%s: %lld words, %zu chapters; page view best of 3: %.1f ms wall; chapter table "
            "best of 5: %.1f ms wall (%.1f %% of the page)\n",
            name.c_str(), static_cast<long long>(view->latest().word_count), chapters, page.wall_ms,
            table.wall_ms, 100.0 * table.wall_ms / page.wall_ms);
    }
    fs::remove_all(root, ec);
}
