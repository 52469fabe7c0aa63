// Times the editor's DOCX (every group's findings as comments) against the manuscript page's
// analyses of the same version, for the corpus novel as DOCX and as TXT (written from the
// template first).
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/editor_export.hpp"
#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "bench_support.hpp"
#include "store/db.hpp"
#include "store/paths.hpp"

namespace fs = std::filesystem;
using namespace skribon;

int main() {
    fs::path root = bench::temp_project("skribon-editor-bench");
    std::error_code ec;
    std::set<std::string> groups;
    for (const auto& g : finding_groups::all()) groups.insert(g.key);
    for (const char* type : {"docx", "txt"}) {
        std::string name = std::string("babicka.") + type;
        fs::path staged = root / name;
        fs::copy_file(fs::path(SKRIBON_CORPUS_DIR) / name, staged);
        auto id = ingest::create_manuscript("Babička", staged, name, type);
        manuscript_view::compose(id);  // loads the dictionary
        std::optional<manuscript_view::ManuscriptView> view;
        auto page = bench::best_ms([&] { view = manuscript_view::compose(id); }, 3);
        size_t comments = editor_export::comments_of(*view, groups).size();
        // The route composes the view and writes the file: both are the export's time.
        auto docx = bench::best_ms(
            [&] {
                auto v = manuscript_view::compose(id);
                editor_export::build_editor_docx(*v, groups);
            },
            3);
        std::printf(
            "%s: %lld words, %zu comments; page analyses best of 3: %.1f ms wall; editor "
            "DOCX best of 3: %.1f ms wall (%.2fx the page)\n",
            name.c_str(), static_cast<long long>(view->latest().word_count), comments, page.wall_ms,
            docx.wall_ms, docx.wall_ms / page.wall_ms);
    }
    fs::remove_all(root, ec);
}
