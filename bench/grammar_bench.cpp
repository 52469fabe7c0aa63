// Times all grammar rules against the whole style analysis on the corpus novel and on it
// repeated four times (the rules over the words the style analysis prepares, as the program
// runs them, and alone), prints the hits of every rule, how many commas the comma rule finds
// again when those before subordinate clauses are taken away, and the precision and recall
// per kind of errors injected one per paragraph at sites chosen with a fixed seed.
//   grammar_bench                 timings and hits per rule on the novel
//   grammar_bench FILE...         hits per rule on these files
//   grammar_bench --list RULE FILE   every hit of one rule, one line each, for reading
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/grammar_service.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "bench_support.hpp"
#include "core/unicode.hpp"
#include "grammar_injection.hpp"

namespace gs = skribon::grammar_service;

namespace {

std::u32string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return skribon::from_utf8_lossy(ss.str());
}

void print_hits(const char* name, const std::u32string& text) {
    const gs::GrammarText t(text);
    std::printf("%s (%zu slov)\n", name, t.tokens.size());
    for (const auto& rule : gs::rules())
        std::printf("  %-26s %5zu\n", std::string(rule.key).c_str(), gs::run_rule(rule, t).size());
}

// The text with the comma taken away before every relative pronoun and every conjunction the
// comma rule knows, and how many were taken: errors a writer could make, at known places.
std::pair<std::u32string, size_t> without_commas(const std::u32string& text) {
    static const std::u32string_view words[] = {
        U"že",      U"aby",    U"protože", U"pokud",   U"přestože", U"zatímco",
        U"který",   U"která",  U"které",   U"kterého", U"kterou",   U"kterém",
        U"kterým",  U"kteří",  U"kterých", U"kterými", U"jenž",     U"jež",
        U"jelikož", U"ačkoli", U"ačkoliv", U"jestli",  U"poněvadž", U"jestliže"};
    const gs::GrammarText t(text);
    std::u32string out;
    size_t from = 0, removed = 0;
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        if (t.gap_before(i) != U", ") continue;
        const auto f = t.form(i);
        if (std::find(std::begin(words), std::end(words), f) == std::end(words)) continue;
        const size_t comma = t.tokens[i - 1].end;
        out.append(text, from, comma - from);
        from = comma + 1;
        ++removed;
    }
    out.append(text, from, std::u32string::npos);
    return {out, removed};
}

void print_recall(const char* name, const std::u32string& text) {
    auto [seeded, removed] = without_commas(text);
    size_t before = 0, after = 0;
    for (const auto& rule : gs::rules()) {
        if (rule.key != "carka_pred_vedlejsi_vetou") continue;
        before = gs::run_rule(rule, gs::GrammarText(text)).size();
        after = gs::run_rule(rule, gs::GrammarText(seeded)).size();
    }
    std::printf(
        "%s: odebráno %zu čárek před vedlejší větou, pravidlo hlásí %zu (předtím %zu), "
        "záchyt %.0f %%\n",
        name, removed, after, before, removed ? 100.0 * (after - before) / removed : 0.0);
}

void print_coverage(const char* name, const std::u32string& text, bool list) {
    const gs::GrammarText t(text);
    const auto c = skribon::grammar_injection::coverage(t);
    std::printf("%s: podmětů v množném čísle %zu, rod známý u %zu (%.0f %%)\n", name, c.subjects,
                c.known, c.subjects ? 100.0 * c.known / c.subjects : 0.0);
    if (list)
        for (const auto& [w, n] : c.unknown)
            std::printf("  neznámé\t%s\t%zu\n", skribon::to_utf8(w).c_str(), n);
}

void print_injection(const char* name, const std::u32string& text) {
    namespace gi = skribon::grammar_injection;
    const auto r = gi::measure(text, gi::PER_KIND, gi::SEED);
    std::printf("%s: vloženo %zu chyb, nálezů v nezměněném textu %zu\n", name, r.edits.size(),
                r.original_findings);
    size_t injected = 0, found = 0, findings = 0, true_findings = 0;
    for (const auto& kind : gi::kinds()) {
        const auto it = r.kinds.find(kind);
        const gi::KindScore s = it == r.kinds.end() ? gi::KindScore{} : it->second;
        injected += s.injected;
        found += s.found;
        findings += s.findings;
        true_findings += s.true_findings;
        std::printf("  %-26s záchyt %3zu z %3zu (%5.1f %%), přesnost %3zu z %3zu (%5.1f %%)\n",
                    kind.c_str(), s.found, s.injected,
                    s.injected ? 100.0 * s.found / s.injected : 0.0, s.true_findings, s.findings,
                    s.findings ? 100.0 * s.true_findings / s.findings : 100.0);
    }
    std::printf("  %-26s záchyt %3zu z %3zu (%5.1f %%), přesnost %3zu z %3zu (%5.1f %%)\n",
                "celkem", found, injected, injected ? 100.0 * found / injected : 0.0, true_findings,
                findings, findings ? 100.0 * true_findings / findings : 100.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0) {
        const std::u32string text = read_file(argv[3]);
        const gs::GrammarText t(text);
        for (const auto& rule : gs::rules()) {
            if (rule.key != argv[2]) continue;
            for (const auto& f : gs::run_rule(rule, t))
                std::printf("%ld\t%s\t%s\t%s\n", *f.start, f.text.c_str(),
                            f.suggestion ? f.suggestion->c_str() : "-", f.context.c_str());
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--inject") == 0) {
        // Every injected error and whether it was found, for reading.
        namespace gi = skribon::grammar_injection;
        const std::u32string text = read_file(argv[2]);
        const auto r = gi::measure(text, gi::PER_KIND, gi::SEED);
        print_injection(argv[2], text);
        print_coverage(argv[2], text, true);
        const auto found = gs::check_grammar(r.changed);
        long shift = 0;
        for (const auto& e : r.edits) {
            const size_t s = e.site_start + shift;
            shift += static_cast<long>(e.put.size()) - static_cast<long>(e.erase);
            const size_t en = e.site_end + shift;
            bool hit = false;
            for (const auto& f : found)
                if (f.category == e.kind && static_cast<size_t>(*f.start) < en &&
                    s < static_cast<size_t>(*f.end))
                    hit = true;
            std::printf(
                "%s\t%s\t%s\n", hit ? "ANO" : "ne", e.kind.c_str(),
                skribon::to_utf8(skribon::style_service::context_snippet(r.changed, s, en, 30))
                    .c_str());
        }
        for (const auto& f : found)
            std::printf("NÁLEZ\t%s\t%s\t%s\n", f.category.c_str(), f.text.c_str(),
                        f.context.c_str());
        return 0;
    }
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) print_hits(argv[i], read_file(argv[i]));
        return 0;
    }

    const std::u32string one = skribon::from_utf8(skribon::bench::read_corpus("babicka.txt"));
    if (one.empty()) {
        std::fprintf(stderr, "Korpus nenalezen: %s/babicka.txt\n", SKRIBON_CORPUS_DIR);
        return 1;
    }
    std::u32string four;
    for (int i = 0; i < 4; ++i) four += (i ? U"\n\n" : U"") + one;

    print_hits("babicka.txt", one);
    print_recall("babicka.txt", one);
    const std::u32string own =
        read_file(SKRIBON_SOURCE_DIR "/tests/fixtures/grammar/dum_u_rybnika.txt");
    if (!own.empty()) print_recall("dum_u_rybnika.txt", own);
    print_injection("babicka.txt", one);
    if (!own.empty()) print_injection("dum_u_rybnika.txt", own);
    print_coverage("babicka.txt", one, false);
    if (!own.empty()) print_coverage("dum_u_rybnika.txt", own, false);
    const std::u32string* texts[] = {&one, &four};
    for (const std::u32string* text : texts) {
        // In the program the grammar check reads the words the style analysis has prepared,
        // so its share is the rules over those words; alone it prepares them itself.
        const skribon::style_service::detail::TextFacts facts(*text);
        size_t findings = 0;
        auto g = skribon::bench::best_ms([&] { findings = gs::check_grammar(facts).size(); }, 7);
        auto alone = skribon::bench::best_ms([&] { (void)gs::check_grammar(*text); }, 5);
        auto s =
            skribon::bench::best_ms([&] { (void)skribon::style_service::analyze_style(*text); }, 5);
        std::printf(
            "%s: %zu znaků, %zu nálezů; mluvnice %.1f ms (CPU %.1f), celý styl %.1f ms "
            "(CPU %.1f), podíl %.1f %% (CPU %.1f %%); samostatně i s přípravou slov %.1f ms "
            "(CPU %.1f)\n",
            text == &one ? "babicka.txt" : "babicka.txt 4×", text->size(), findings, g.wall_ms,
            g.cpu_ms, s.wall_ms, s.cpu_ms, 100.0 * g.wall_ms / s.wall_ms,
            100.0 * g.cpu_ms / s.cpu_ms, alone.wall_ms, alone.cpu_ms);
        auto words =
            skribon::bench::best_ms([&] { skribon::style_service::detail::TextFacts f(*text); }, 5);
        std::printf("  slova textu (připravuje je styl) %.1f ms (CPU %.1f)\n", words.wall_ms,
                    words.cpu_ms);
        const gs::GrammarText t(facts);
        for (const auto& rule : gs::rules()) {
            auto r = skribon::bench::best_ms([&] { (void)gs::run_rule(rule, t); }, 5);
            std::printf("  %-26s %.1f ms (CPU %.1f)\n", std::string(rule.key).c_str(), r.wall_ms, r.cpu_ms);
        }
    }
    return 0;
}
