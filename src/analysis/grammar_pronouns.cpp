// Pronoun forms a preposition decides: "mě" and "mně", and "s sebou".
#include <unordered_set>

#include "analysis/grammar_service.hpp"

namespace skribon::grammar_service {

namespace {

using Words = WordList;

// Prepositions with the dative or locative only: "mně".
const Words& dative_locative() {
    static const Words w = {U"k",      U"ke",    U"při",  U"proti", U"naproti",
                            U"oproti", U"kvůli", U"díky", U"vůči"};
    return w;
}

// Prepositions with the genitive or accusative only: "mě". Ambiguous ones ("o", "v", "ve",
// "na", "po", "mezi") are not here: both forms are right after them, each in its own case.
const Words& genitive_accusative() {
    static const Words w = {U"u",     U"do",    U"od",    U"ode",  U"z",     U"ze",    U"bez",
                            U"beze",  U"pro",   U"přes",  U"skrz", U"kromě", U"vedle", U"podle",
                            U"místo", U"kolem", U"okolo", U"mimo", U"za"};
    return w;
}

// Verbs that take something along: "vzal sebou" means "vzal s sebou". Verbs of bodily motion
// ("trhl sebou", "hodil sebou", "škubl sebou") are correct without the preposition and are
// simply not listed.
const Words& take_along_verbs() {
    static const Words w = {
        U"vzít",    U"vzal",     U"vzala", U"vzali",  U"vzaly",   U"vzalo",   U"vezmi",
        U"vezměte", U"vezmu",    U"vezme", U"vezmeš", U"vezmeme", U"vezmete", U"vezmou",
        U"brát",    U"bral",     U"brala", U"brali",  U"braly",   U"beru",    U"bere",
        U"bereš",   U"berou",    U"berte", U"ber",    U"mít",     U"měl",     U"měla",
        U"měli",    U"měly",     U"mám",   U"máš",    U"má",      U"máme",    U"máte",
        U"mají",    U"měj",      U"mějte", U"nést",   U"nesl",    U"nesla",   U"nesli",
        U"nesou",   U"nese",     U"nosit", U"nosil",  U"nosila",  U"nosili",  U"nosí",
        U"vézt",    U"vezl",     U"vezla", U"vozit",  U"vozil",   U"vozila",  U"přivést",
        U"přivedl", U"přivedla",
    };
    return w;
}

// Short words that may stand between the verb and "sebou" ("vzal si ho sebou").
const Words& clitics() {
    static const Words w = {U"si",  U"ho", U"ji", U"je",   U"to",  U"jej",  U"ně",  U"nás",
                            U"vás", U"mě", U"tě", U"jsem", U"jsi", U"jsme", U"jste"};
    return w;
}

}  // namespace

void me_mne(const GrammarText& t, std::vector<Hit>& hits) {
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        static const WordList pronoun = {U"mě", U"mně"};
        if (!t.in(pronoun, i)) continue;
        const bool mne = t.form(i) == U"mně";
        if (!t.spaced_from_previous(i)) continue;
        std::u32string_view right;
        if (!mne && t.in(dative_locative(), i - 1))
            right = U"mně";
        else if (mne && t.in(genitive_accusative(), i - 1))
            right = U"mě";
        else
            continue;
        const auto& p = t.tokens[i - 1];
        const auto& w = t.tokens[i];
        std::u32string fixed(t.text.substr(p.start, w.start - p.start));
        fixed += with_case_of(w.word, right);
        hits.push_back({p.start, w.end, std::move(fixed)});
    }
}

void s_sebou(const GrammarText& t, std::vector<Hit>& hits) {
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        static const WordList sebou = {U"sebou"};
        if (!t.in(sebou, i) || !t.spaced_from_previous(i)) continue;
        size_t v = i - 1;
        while (v > 0 && i - v <= 2 && t.in(clitics(), v) && t.spaced_from_previous(v)) --v;
        if (!t.in(take_along_verbs(), v)) continue;
        if (v + 1 < i && !t.spaced_from_previous(v + 1)) continue;
        const auto& w = t.tokens[i];
        std::u32string fixed = U"s ";
        fixed += t.text.substr(w.start, w.end - w.start);
        hits.push_back({w.start, w.end, std::move(fixed)});
    }
}

}  // namespace skribon::grammar_service
