// The lossless edit save on the corpus DOCX: one paragraph edited in the panel and saved into the
// stored document, against reading that DOCX's formatted paragraphs (what opening the panel
// costs). Both in one run, best of several; target: the save within 1.5 × the reading.
#include <cstdio>
#include <filesystem>

#include "bench_support.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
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
    auto edited = es::_edited_paragraphs("docx", html);
    auto unchanged =
        es::_edited_paragraphs("docx", es::render_editable_html(es::parse_docx_rich(docx), {}));

    auto read = bench::best_ms([&] { es::parse_docx_rich(docx); }, 7);
    auto write = bench::best_ms([&] { es::write_docx_edit(docx, edited, out); }, 7);
    auto same = bench::best_ms([&] { es::write_docx_edit(docx, unchanged, out); }, 7);
    auto whole = bench::best_ms([&] { es::write_edit(docx, "docx", html, out); }, 7);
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
