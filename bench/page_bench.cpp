// Times a warm GET of the manuscript page (the whole analysis, rendering and transfer) for the
// corpus novel and for the novel repeated four times, through the real HTTP application.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/ingest.hpp"
#include "app/manuscript_page.hpp"
#include "bench_support.hpp"
#include "store/db.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"
#include "web/http_app.hpp"

namespace fs = std::filesystem;
using namespace skribon;

namespace {

// Kept pages are forgotten before each GET unless `kept`: the figure is then the analysis's.
double best_get_ms(int port, const std::string& path, int runs, size_t& bytes, bool kept = false) {
    // Any real run is shorter than this start value, so the first GET always sets it.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        // Emptying the cache makes every GET compose the page again, so the time covers the
        // analysis and not a stored page.
        if (!kept) manuscript_page::clear_cache();
        // A new client for each run, with only the Get call between the two clock readings.
        httplib::Client cli(http_app::HOST, port);
        cli.set_read_timeout(120);
        auto t0 = std::chrono::steady_clock::now();
        auto res = cli.Get(path.c_str());
        auto t1 = std::chrono::steady_clock::now();
        // A failed or non-200 GET ends the whole program, so no figure is printed from a partial
        // run.
        if (!res || res->status != 200) {
            std::fprintf(stderr, "GET %s failed\n", path.c_str());
            std::exit(1);
        }
        bytes = res->body.size();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    std::string text = bench::read_corpus("babicka.txt");
    fs::path root = bench::temp_project("skribon-page-bench");
    std::error_code ec;

    // Four copies of the novel, joined by blank lines.
    std::string four = text;
    for (int i = 0; i < 3; ++i) four += "\n\n" + text;
    fs::path one_file = root / "babicka.txt", four_file = root / "babicka4.txt";
    std::ofstream(one_file, std::ios::binary) << text;
    std::ofstream(four_file, std::ios::binary) << four;
    auto id1 = ingest::create_manuscript("Babička", one_file, "babicka.txt", "txt");
    auto id4 = ingest::create_manuscript("Babička 4×", four_file, "babicka4.txt", "txt");
    auto words = [](int64_t id) { return manuscript_service::get_manuscript(id)->versions[0].word_count; };

    httplib::Server server;
    // Binds to a free port and passes it on to configure; the server then listens on its own
    // thread, and the loop below polls every 5 ms until it runs.
    int port = server.bind_to_any_port(http_app::HOST);
    http_app::configure(server, port);
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    size_t bytes = 0;
    // A single run whose time is thrown away, so that the dictionary load falls outside the
    // measured GETs.
    best_get_ms(port, "/manuscripts/" + std::to_string(id1), 1, bytes);  // loads the dictionary
    std::printf("dictionary present: %s\n", fs::exists(root / "runtime" / "hunspell" / "cs_CZ.dic") ? "yes" : "no");
    // Scaled to 100,000 words: for example, 30 ms for 60,000 words prints 50 ms.
    double ms1 = best_get_ms(port, "/manuscripts/" + std::to_string(id1), 5, bytes);
    std::printf("manuscript page, 1x: %lld words, %zu bytes of HTML, best of 5: %.1f ms (%.1f ms per 100,000 words)\n",
                static_cast<long long>(words(id1)), bytes, ms1, ms1 * 100000.0 / static_cast<double>(words(id1)));
    double ms4 = best_get_ms(port, "/manuscripts/" + std::to_string(id4), 3, bytes);
    std::printf("manuscript page, 4x: %lld words, %zu bytes of HTML, best of 3: %.1f ms (ratio to 1x: %.2f)\n",
                static_cast<long long>(words(id4)), bytes, ms4, ms4 / ms1);
    // The cache is not cleared here, so only the first of these GETs has to compose the page; the
    // best of five is taken from the ones that find it already stored.
    double kept1 = best_get_ms(port, "/manuscripts/" + std::to_string(id1), 5, bytes, true);
    std::printf(
        "manuscript page kept from an earlier view, 1x: best of 5: %.1f ms (ratio to a fresh one: "
        "%.2f)\n",
        kept1, kept1 / ms1);

    // Stopping the server lets listen_after_bind return, so the join can finish; remove_all takes
    // an error_code and so never throws.
    server.stop();
    t.join();
    fs::remove_all(root, ec);
}
