// Times what the writer waits for with the corpus novel as a DOCX: the upload through the library
// use case (staging, reading, storing and the typography version) and the first view of its
// manuscript page (every analysis, nothing kept from an earlier view). Medians of five runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/library.hpp"
#include "app/manuscript_page.hpp"
#include "bench_support.hpp"
#include "store/manuscript_service.hpp"

namespace fs = std::filesystem;
using namespace skribon;

namespace {

constexpr int RUNS = 5;

double median_ms(const std::function<void()>& fn) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[RUNS / 2];
}

}  // namespace

int main() {
    library::Upload upload{"babicka.docx", bench::read_corpus("babicka.docx")};
    fs::path root = bench::temp_project("skribon-upload-page-bench");

    int64_t id = 0;
    double upload_ms = median_ms([&] {
        id = library::create_manuscript(upload, "Babička", library::AutoTypography::On)
                 .manuscript_id;
    });
    auto manuscript = manuscript_service::get_manuscript_outline(id);
    const auto& newest = manuscript->versions.front();
    std::printf("text: %lld words, %lld characters; file %.1f kB; %zu versions per upload\n",
                static_cast<long long>(newest.word_count),
                static_cast<long long>(newest.char_count), upload.content.size() / 1024.0,
                manuscript->versions.size());
    std::printf("upload of babicka.docx (with typography version), median of %d: %.1f ms\n", RUNS,
                upload_ms);

    manuscript_page::view(id);  // loads the dictionary and the synonyms once
    double page_ms = median_ms([&] {
        manuscript_page::clear_cache();
        if (!manuscript_page::view(id)) std::fprintf(stderr, "no page\n");
    });
    std::printf("first manuscript page view of babicka.docx, median of %d: %.1f ms\n", RUNS,
                page_ms);

    std::error_code ec;
    fs::remove_all(root, ec);
}
