// Times all grammar rules against the whole style analysis on the corpus novel and on it
// repeated four times (the rules over the words the style analysis prepares, as the program
// runs them, and alone), prints the hits of every rule, and how many commas the comma rule
// finds again when those before subordinate clauses are taken away.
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
        std::printf("  %-26s %5zu\n", rule.id, gs::run_rule(rule, t).size());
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
        if (std::string(rule.id) != "carka_pred_vedlejsi_vetou") continue;
        before = gs::run_rule(rule, gs::GrammarText(text)).size();
        after = gs::run_rule(rule, gs::GrammarText(seeded)).size();
    }
    std::printf(
        "%s: odebráno %zu čárek před vedlejší větou, pravidlo hlásí %zu (předtím %zu), "
        "záchyt %.0f %%\n",
        name, removed, after, before, removed ? 100.0 * (after - before) / removed : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0) {
        const std::u32string text = read_file(argv[3]);
        const gs::GrammarText t(text);
        for (const auto& rule : gs::rules()) {
            if (rule.id != std::string(argv[2])) continue;
            for (const auto& f : gs::run_rule(rule, t))
                std::printf("%ld\t%s\t%s\t%s\n", *f.start, f.text.c_str(),
                            f.suggestion ? f.suggestion->c_str() : "-", f.context.c_str());
        }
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
            std::printf("  %-26s %.1f ms (CPU %.1f)\n", rule.id, r.wall_ms, r.cpu_ms);
        }
    }
    return 0;
}
