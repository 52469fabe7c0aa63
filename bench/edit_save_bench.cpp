// The lossless edit save on the corpus DOCX: one paragraph edited in the panel and saved into the
// stored document, against reading that DOCX's formatted paragraphs (what opening the panel
// costs). Both in one run, best of several; target: the save within 1.5 × the reading.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bench_support.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/editor_detail.hpp"
#include "documents/editor_service.hpp"

namespace fs = std::filesystem;
using namespace skribon;
namespace es = skribon::editor_service;

int main() {
    fs::path docx = fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx";
    fs::path out = fs::temp_directory_path() / "skribon_edit_save_bench.docx";
    auto paragraphs = es::parse_docx_rich(docx);
    size_t words = split_whitespace(document_parser::parse_docx(docx)).size();
    size_t k = paragraphs.size() / 2;
    while (es::paragraph_text(paragraphs[k]).size() < 40) ++k;
    paragraphs[k].runs.front().text = U"Zcela nový začátek. " + paragraphs[k].runs.front().text;
    std::string html = es::render_editable_html(paragraphs, {});
    auto edited = editor_service::detail::edited_paragraphs("docx", html);
    auto unchanged = editor_service::detail::edited_paragraphs(
        "docx", es::render_editable_html(es::parse_docx_rich(docx), {}));

    // Rounds of all four, best of each: on a shared machine the load shifts, and measuring them
    // side by side keeps the ratios fair.
    bench::Timing read, write, same, whole;
    auto keep = [](bench::Timing& best, auto&& f) {
        auto t = bench::best_ms(f, 1);
        best.wall_ms = std::min(best.wall_ms, t.wall_ms);
        best.cpu_ms = std::min(best.cpu_ms, t.cpu_ms);
    };
    for (int round = 0; round < 15; ++round) {
        keep(read, [&] { es::parse_docx_rich(docx); });
        keep(write, [&] { es::write_docx_edit(docx, edited, out); });
        keep(same, [&] { es::write_docx_edit(docx, unchanged, out); });
        keep(whole, [&] { es::write_edit(docx, "docx", html, out); });
    }
    std::error_code ec;
    fs::remove(out, ec);

    std::printf("babicka.docx: %zu paragraphs, %zu words, %ju bytes\n", paragraphs.size(), words,
                static_cast<uintmax_t>(fs::file_size(docx)));
    std::printf("read rich paragraphs:          %8.1f ms wall, %8.1f ms cpu\n", read.wall_ms,
                read.cpu_ms);
    std::printf("lossless save of one edit:     %8.1f ms wall, %8.1f ms cpu  (%.2f x reading)\n",
                write.wall_ms, write.cpu_ms, write.cpu_ms / read.cpu_ms);
    std::printf("  the same panel saved again:  %8.1f ms wall, %8.1f ms cpu  (%.2f x reading)\n",
                same.wall_ms, same.cpu_ms, same.cpu_ms / read.cpu_ms);
    std::printf("  with panel HTML and fsync:   %8.1f ms wall, %8.1f ms cpu  (%.2f x reading)\n",
                whole.wall_ms, whole.cpu_ms, whole.cpu_ms / read.cpu_ms);
    return 0;
}
