// Times analyze_style on the corpus novel and on the novel repeated four times, with the Czech
// dictionary loaded beforehand as the running program has it (once per process).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "analysis/spellcheck_service.hpp"
#include "analysis/style_service.hpp"
#include "core/unicode.hpp"

namespace {

// CPU time of this thread: the machine is shared, and wall time counts the others' work too.
double cpu_ms() {
    // Thread CPU time in milliseconds: seconds times 1e3 plus nanoseconds over 1e6, so 2 s and
    // 500,000,000 ns give 2500.0 ms.
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Timing {
    // Both start at 1e300 so that the first run's figures always win the std::min in best_of.
    double wall = 1e300, cpu = 1e300;
};

// Passed to every analyze_style call; it stays null when the dictionary is missing, and the
// analysis then runs without one.
skribon::spellcheck_service::SpellChecker* dictionary = nullptr;

// Runs the analysis `runs` times and keeps the lowest wall time and the lowest CPU time
// separately, so the two minima may come from different runs; `findings` is overwritten each run
// and ends with the last run's total.
Timing best_of(const std::u32string& text, int runs, size_t& findings) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpu_ms();
        auto r = skribon::style_service::analyze_style(text, {}, {}, dictionary);
        double c1 = cpu_ms();
        auto t1 = std::chrono::steady_clock::now();
        best.wall = std::min(best.wall, std::chrono::duration<double, std::milli>(t1 - t0).count());
        best.cpu = std::min(best.cpu, c1 - c0);
        // The total adds every findings list and the spikes of the three density reports.
        findings = r.repetitions.size() + r.phrase_repetitions.size() + r.crutch_words.size() +
                   r.cliches.size() + r.dialogue_tags.size() + r.passive_voice.size() +
                   r.sentence_monotony.size() + r.long_sentences.size() +
                   r.demonstrative_pronouns.spikes.size() + r.being_verb.spikes.size() +
                   r.adjective_density.spikes.size() + r.name_consistency.size();
    }
    return best;
}

}  // namespace

int main() {
    std::ifstream in(SKRIBON_CORPUS_DIR "/babicka.txt", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Korpus nenalezen: %s\n", SKRIBON_CORPUS_DIR "/babicka.txt");
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::u32string one = skribon::from_utf8(ss.str());
    std::u32string four;
    for (int i = 0; i < 4; ++i) four += (i ? U"\n\n" : U"") + one;

    skribon::spellcheck_service::SpellChecker checker(std::filesystem::path(SKRIBON_SOURCE_DIR) /
                                                      "runtime" / "hunspell" / "cs_CZ");
    if (checker.is_available()) {
        // Loading the dictionary here keeps its cost out of every timed run.
        checker.get_dictionary();
        dictionary = &checker;
    } else {
        std::fprintf(stderr, "Bez slovníku: trpný rod a jména se nehledají.\n");
    }

    size_t findings1 = 0, findings4 = 0;
    best_of(one, 1, findings1);  // warm-up
    Timing t1 = best_of(one, 9, findings1);
    Timing t4 = best_of(four, 5, findings4);
    // Words are tokenized once; the 4x line prints four times this figure rather than counting the
    // joined text.
    size_t words1 = skribon::style_service::tokenize_words(one).size();
    std::printf(
        "analyze_style 1x: %zu code points, %zu words, %zu findings: best %.1f ms CPU "
        "(%.1f ms wall), %.1f ms CPU per 100,000 words\n",
        one.size(), words1, findings1, t1.cpu, t1.wall,
        t1.cpu * 100000.0 / static_cast<double>(words1));
    std::printf(
        "analyze_style 4x: %zu code points, %zu words, %zu findings: best %.1f ms CPU "
        "(%.1f ms wall), %.2f times the 1x time\n",
        four.size(), 4 * words1, findings4, t4.cpu, t4.wall, t4.cpu / t1.cpu);
    return 0;
}
