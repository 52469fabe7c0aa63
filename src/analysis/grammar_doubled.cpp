// The same short function word twice in a row ("a a", "v v", "na na") in narration, nearly
// always a typo; in direct speech it is an interjection or a stutter.
// Words whose doubling is correct Czech stay out: "se se" ("bavit se se sousedem"), "je je"
// ("je je vidět"), "to to", "si si".
#include <unordered_set>

#include "analysis/grammar_service.hpp"

namespace skribon::grammar_service {

namespace {

const WordList& typo_prone() {
    static const WordList w = {
        U"a",     U"v",     U"ve",    U"na",   U"do",   U"z",    U"ze",   U"k",    U"ke",  U"o",
        U"u",     U"s",     U"od",    U"po",   U"pro",  U"při",  U"za",   U"pod",  U"nad", U"před",
        U"bez",   U"přes",  U"že",    U"aby",  U"ale",  U"nebo", U"když", U"ani",  U"než", U"jako",
        U"který", U"která", U"které", U"jsem", U"jsou", U"byl",  U"byla", U"bylo",
    };
    return w;
}

}  // namespace

void doubled_word(const GrammarText& t, std::vector<Hit>& hits) {
    const auto& words = typo_prone();
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        if (!t.same_form(i, i - 1) || !t.spaced_from_previous(i) || !t.in(words, i)) continue;
        // In direct speech a doubled word is the character's voice: "Ale ale", a stutter.
        if (t.in_speech(i)) continue;
        // A run of three ("na na na") is a refrain or a stammer, not a typo.
        if (i >= 2 && t.spaced_from_previous(i - 1) && t.same_form(i - 2, i)) continue;
        if (i + 1 < t.tokens.size() && t.spaced_from_previous(i + 1) && t.same_form(i + 1, i))
            continue;
        const auto& first = t.tokens[i - 1];
        hits.push_back({first.start, t.tokens[i].end,
                        std::u32string(t.text.substr(first.start, first.end - first.start))});
    }
}

}  // namespace skribon::grammar_service
