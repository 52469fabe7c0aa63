// The in-process cost of one manuscript page view: composing the view (every analysis) and
// rendering the page, for a manuscript already stored in a project. The browser benchmark
// compares the server's time to first byte with this.
//   page_compose_bench PROJECT_DIR MANUSCRIPT_ID [RUNS]   prints the best wall-clock ms
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/manuscript_page.hpp"
#include "app/manuscript_view.hpp"
#include "app/page_views.hpp"
#include "bench_support.hpp"
#include "store/paths.hpp"
#include "web/templates.hpp"

using namespace skribon;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Použití: page_compose_bench ADRESÁŘ_PROJEKTU ID_RUKOPISU [POČET]\n");
        return 2;
    }
    paths::load(argv[1]);
    const int64_t id = std::atoll(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    size_t bytes = 0;
    auto t = bench::best_ms(
        [&] {
            auto view = manuscript_view::compose(id);
            if (!view) std::exit(1);
            Json editing = page_views::edit_context(view->latest());
            Json ctx =
                page_views::manuscript_page(manuscript_page::bounded(std::move(*view)), false);
            if (editing.is_object())
                for (auto& [key, value] : editing.items()) ctx[key] = std::move(value);
            bytes = templates::render("manuscript.html", ctx).size();
        },
        runs);
    std::printf("%.1f %zu\n", t.wall_ms, bytes);
    return 0;
}
