// Manuscript panel timings on the corpus DOCX: reading it as formatted paragraphs, rendering the
// editable HTML with all spelling and typography marks, and the way back (parsing that HTML,
// writing the DOCX). Budget: each step under 200 ms for 100,000 words.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/editor_service.hpp"
#include "analysis/spellcheck_service.hpp"
#include "analysis/typography_service.hpp"

namespace fs = std::filesystem;
using namespace skribon;
namespace es = skribon::editor_service;

namespace {

// Best of several runs, in milliseconds.
double best_ms(int runs, const std::function<void()>& fn) {
    // Starting at 1e300 lets the first run always become the best.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        // Keeps the fastest run, which is least disturbed by other load.
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    fs::path docx = fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx";
    std::u32string text = document_parser::parse_docx(docx);
    size_t words = split_whitespace(text).size();
    // Factor that scales a time to 100,000 words; a text of 50,000 words gives 2.0.
    double per_100k = 100000.0 / static_cast<double>(words);

    // If the dictionary cannot be loaded, `spelling` stays empty and the marks come from
    // typography alone.
    spellcheck_service::SpellChecker checker(fs::path(SKRIBON_SOURCE_DIR) / "runtime" /
                                             "hunspell" / "cs_CZ");
    std::vector<Finding> spelling;
    if (checker.is_available()) spelling = checker.check_spelling(text);
    auto typo = typography_service::find_typography_issues(text);
    std::vector<es::Mark> marks = es::build_marks(&spelling, &typo);

    std::vector<es::RichParagraph> paras;
    std::string html;
    std::vector<es::RichParagraph> back;
    fs::path out = fs::temp_directory_path() / "skribon_editor_bench.docx";

    // The steps are chained: rendering needs `paras`, parsing needs `html` and writing needs
    // `back`, so they must run in this order.
    double read = best_ms(5, [&] { paras = es::parse_docx_rich(docx); });
    double render = best_ms(5, [&] { html = es::render_editable_html(paras, marks); });
    double parse = best_ms(5, [&] { back = es::parse_editable_html(html); });
    double write = best_ms(5, [&] { es::write_docx(back, out); });
    // Parses afresh inside each run, so the time covers both steps together.
    double parse_write = best_ms(5, [&] {
        auto p = es::parse_editable_html(html);
        es::write_docx(p, out);
    });
    fs::remove(out);

    std::printf("text: %zu words, %zu characters, %zu paragraphs; %zu marks (%zu spelling, %zu "
                "typography); HTML %zu bytes\n",
                words, text.size(), paras.size(), marks.size(), spelling.size(), typo.size(),
                html.size());
    // The last column is the time scaled by `per_100k`, the figure the 200 ms budget is set
    // against.
    std::printf("%-34s %9s %16s\n", "step (best of 5)", "ms", "ms/100k words");
    auto row = [&](const char* name, double ms) {
        std::printf("%-34s %9.1f %16.1f\n", name, ms, ms * per_100k);
    };
    row("read DOCX as formatted paragraphs", read);
    row("render editable HTML with marks", render);
    row("parse edited HTML", parse);
    row("write DOCX", write);
    row("parse HTML + write DOCX", parse_write);
    return 0;
}
