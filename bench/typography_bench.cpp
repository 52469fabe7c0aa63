// The typography pass on the corpus novel as DOCX and TXT, and the page-view finder on its text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/unicode.hpp"
#include "documents/typography_files.hpp"

using Clock = std::chrono::steady_clock;
namespace ts = skribon::typography_service;
namespace fs = std::filesystem;

namespace {

// Times `runs` calls of fn and returns the middle value after sorting: for 5 runs, index 2, the
// third fastest. runs must be at least 1, or the index reads an empty vector.
template <class Fn>
double median_ms(int runs, Fn fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    fs::path corpus = SKRIBON_CORPUS_DIR;
    // The process id in the name keeps overlapping runs from writing into each other's output
    // files.
    fs::path tmp = fs::temp_directory_path() / ("skribon_typo_bench_" + std::to_string(::getpid()));
    fs::create_directories(tmp);

    fs::path docx = corpus / "babicka.docx";
    size_t changes = 0;
    // `changes` keeps the log length of the last run; each run writes over out.docx.
    double d = median_ms(5, [&] { changes = ts::fix_docx_file(docx, tmp / "out.docx").size(); });
    std::printf("typography pass, DOCX %s (%ju bytes): %.1f ms (median of 5), %zu log entries\n",
                docx.c_str(), static_cast<uintmax_t>(fs::file_size(docx)), d, changes);

    fs::path txt = corpus / "babicka.txt";
    double t = median_ms(5, [&] { changes = ts::fix_txt_file(txt, tmp / "out.txt").size(); });
    std::printf("typography pass, TXT %s (%ju bytes): %.1f ms (median of 5), %zu log entries\n",
                txt.c_str(), static_cast<uintmax_t>(fs::file_size(txt)), t, changes);

    std::ifstream in(txt, std::ios::binary);
    // Reads the whole file as raw bytes; the extra parentheses keep the line from parsing as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string text = skribon::from_utf8(bytes);
    size_t found = 0;
    // The finder works on text already in memory, so no file reading is timed here.
    double f = median_ms(5, [&] { found = ts::find_typography_issues(text).size(); });
    std::printf("find_typography_issues on %zu code points: %.1f ms (median of 5), %zu findings\n",
                text.size(), f, found);

    fs::remove_all(tmp);
    return 0;
}
