// Ingest timing on the corpus novel: DOCX and TXT to plain text and statistics, a 100,000-word
// DOCX made from it, and a full store ingest (database row and stored copy).
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "app/ingest.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/docx_package.hpp"
#include "store/db.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

namespace fs = std::filesystem;
using namespace skribon;

namespace {

// ru_maxrss is in kilobytes on Linux and is the process's high-water mark since start, so every
// later report shows the largest resident size reached so far, not that of the step just timed.
long peak_rss_kb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Best of `runs` wall-clock times in milliseconds.
double best_ms(int runs, const std::function<void()>& fn) {
    // Any real run is shorter than this start value, so the first run always sets it; taking the
    // minimum drops runs slowed by other work.
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
    }
    return best;
}

// Repeats the novel's body paragraphs until the document holds at least `words` words.
void write_big_docx(const fs::path& source, const fs::path& target, long words) {
    docx::Package pkg = docx::Package::open(source);
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes that are only whitespace, so spaces held in their own runs
    // survive the copies.
    doc.load_string(pkg.read("word/document.xml").c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    pugi::xml_node body = doc.child("w:document").child("w:body");
    std::vector<pugi::xml_node> paras;
    for (pugi::xml_node p : body.children("w:p")) paras.push_back(p);
    pugi::xml_node sect = body.child("w:sectPr");
    // The count starts from the whole source document, and each copied paragraph adds its own
    // words, so the result overshoots the target by at most one paragraph.
    long have = manuscript_service::compute_stats(document_parser::parse_docx(source)).word_count;
    for (size_t i = 0; have < words; i = (i + 1) % paras.size()) {
        have +=
            manuscript_service::compute_stats(document_parser::detail::_paragraph_text(paras[i]))
                .word_count;
        // Copies go before w:sectPr so that it stays the last child of the body, where the
        // document format keeps the section properties.
        if (sect)
            body.insert_copy_before(paras[i], sect);
        else
            body.append_copy(paras[i]);
    }
    std::ostringstream out;
    // format_raw adds no indentation or line breaks to the saved XML.
    doc.save(out, "", pugi::format_raw);
    pkg.write("word/document.xml", out.str());
    pkg.save(target);
}

// Returns the number after `key` in /proc/self/status, in kB as that file gives it, or -1 when the
// file cannot be opened or the key is absent; atol skips the spaces and stops at " kB".
long status_kb(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) value = std::atol(line + n);
    std::fclose(f);
    return value;
}

// How far the resident memory rises above its level before `fn` while `fn` runs: the peak
// (VmHWM) is reset to the current size first, through /proc/self/clear_refs.
double peak_growth_mb(const std::function<void()>& fn) {
    // Returning freed heap to the system first lowers VmRSS, so memory left from earlier runs is
    // not counted as part of the base. Writing 5 to clear_refs resets VmHWM to the current size;
    // if that write fails, the old process peak stays in the figure.
    malloc_trim(0);
    long before = status_kb("VmRSS:");
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    fn();
    // For example, 200,000 kB before and a VmHWM of 260,000 kB give 60,000 / 1024 ≈ 58.6 MB.
    return (status_kb("VmHWM:") - before) / 1024.0;
}

void report(const char* what, const fs::path& file, double ms, const std::u32string& text) {
    auto stats = manuscript_service::compute_stats(text);
    std::printf("%-34s %8.1f ms  %7ld words  %8ld chars  file %7.1f kB  peak RSS %7.1f MB\n", what,
                ms, static_cast<long>(stats.word_count), static_cast<long>(stats.char_count),
                fs::file_size(file) / 1024.0, peak_rss_kb() / 1024.0);
}

}  // namespace

int main() {
    fs::path corpus = SKRIBON_CORPUS_DIR;
    char tmpl[] = "/tmp/skribon-bench-XXXXXX";
    // mkdtemp fills in the XXXXXX in the buffer itself and creates the directory.
    fs::path work = mkdtemp(tmpl);
    std::printf("baseline peak RSS %.1f MB\n", peak_rss_kb() / 1024.0);

    std::u32string text;
    double ms = best_ms(5, [&] { text = document_parser::parse(corpus / "babicka.txt", "txt"); });
    report("parse_txt babicka.txt", corpus / "babicka.txt", ms, text);
    ms = best_ms(5, [&] { text = document_parser::parse(corpus / "babicka.docx", "docx"); });
    report("parse_docx babicka.docx", corpus / "babicka.docx", ms, text);
    ms = best_ms(5, [&] { (void)manuscript_service::compute_stats(text); });
    std::printf("%-34s %8.1f ms\n", "compute_stats (babicka)", ms);

    fs::path big = work / "velky.docx";
    write_big_docx(corpus / "babicka.docx", big, 100000);
    ms = best_ms(5, [&] { text = document_parser::parse(big, "docx"); });
    report("parse_docx 100k-word DOCX", big, ms, text);
    std::printf("  text size: %.2f MB as UTF-8, %.2f MB as code points\n",
                to_utf8(text).size() / 1048576.0, text.size() * 4 / 1048576.0);
    // The large text is released so that it does not stay resident during the growth measurements
    // below.
    text.clear();
    text.shrink_to_fit();
    // C++ leaves the order in which arguments are evaluated unspecified, so the three measurements
    // may run in any order, and each one replaces the text left by the one before.
    std::printf("  memory growth of one ingest: 100k-word DOCX %.1f MB, babicka.docx %.1f MB, "
                "babicka.txt %.1f MB\n",
                peak_growth_mb([&] { text = document_parser::parse(big, "docx"); }),
                peak_growth_mb([&] { text = document_parser::parse(corpus / "babicka.docx", "docx"); }),
                peak_growth_mb([&] { text = document_parser::parse(corpus / "babicka.txt", "txt"); }));
    // Parsed again so that the ingest report counts the words and characters of the 100k-word
    // document.
    text = document_parser::parse(big, "docx");

    paths::load(work);
    db::init_db();
    ms = best_ms(3, [&] {
        // Each run copies the file into staging again, and overwrite_existing lets the later runs
        // replace the earlier copy; the copy is part of the time measured.
        fs::path staged = paths::upload_staging_dir() / "velky.docx";
        fs::copy_file(big, staged, fs::copy_options::overwrite_existing);
        ingest::create_manuscript("Velký", staged, "velky.docx", "docx");
    });
    report("create_manuscript 100k-word DOCX", big, ms, text);

    fs::remove_all(work);
    return 0;
}
