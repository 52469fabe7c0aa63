/*
 * Answers word questions for plural subject–verb agreement. Plural nominatives are looked up first
 * in a hand-written table and then in a generated sorted list of "form class" lines, whose
 * one-letter class becomes a NounClass. Singular persons come from a small table or from generated
 * class 'm'. Past-tense forms are recognized by checking stems against a second generated sorted
 * list, with rules for negation, the dropped "e" of masculine singulars, and neuter endings. Each
 * generated list is split into lines on first use and kept in a function-local static.
 */
#include "analysis/noun_gender.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/unicode.hpp"
#include "noun_gender_lexicon.inc"

namespace skribon::noun_gender {

namespace {

// The fields are agreement, also_accusative and also_dative, in that order. Only LI_DAT has
// also_dative set, and LI alone is neither accusative nor dative.
constexpr NounClass LI{Agreement::li, false};
constexpr NounClass LI_DAT{Agreement::li, false, true};
constexpr NounClass LI_ACC{Agreement::li, true};
constexpr NounClass LY{Agreement::ly, true};
constexpr NounClass LA{Agreement::la, true};

// Plurals the dictionary leaves without a gender flag or inflects irregularly, and the most
// frequent ones, so the commonest subjects never depend on a flag.
const std::unordered_map<std::u32string_view, NounClass>& written_plurals() {
    // This table is consulted before the generated list, so its class wins for any form that
    // appears in both.
    static const std::unordered_map<std::u32string_view, NounClass> m = {
        // masculine animate
        {U"lidé", LI},
        {U"psi", LI},
        {U"páni", LI},
        {U"pánové", LI},
        {U"bratři", LI},
        {U"kluci", LI},
        {U"chlapci", LI_DAT},
        {U"hoši", LI},
        {U"muži", LI_DAT},
        {U"otcové", LI},
        {U"synové", LI},
        {U"dědové", LI},
        {U"strýcové", LI},
        {U"vojáci", LI},
        {U"sedláci", LI},
        {U"ptáci", LI},
        {U"ptáčci", LI},
        {U"přátelé", LI},
        {U"hosté", LI},
        {U"sousedé", LI},
        {U"občané", LI},
        {U"měšťané", LI},
        {U"křesťané", LI},
        {U"vesničané", LI},
        {U"sourozenci", LI_DAT},
        {U"manželé", LI},
        {U"andělé", LI},
        {U"čerti", LI},
        {U"bohové", LI},
        {U"učitelé", LI},
        {U"žáci", LI},
        {U"studenti", LI},
        {U"chlapi", LI},
        {U"mládenci", LI_DAT},
        {U"starci", LI_DAT},
        {U"lovci", LI_DAT},
        {U"kupci", LI_DAT},
        {U"rytíři", LI_DAT},
        {U"králové", LI},
        {U"dělníci", LI},
        {U"lékaři", LI_DAT},
        {U"vlci", LI},
        {U"medvědi", LI},
        {U"holubi", LI},
        {U"býci", LI},
        {U"kohouti", LI},
        {U"pastýři", LI_DAT},
        {U"obyvatelé", LI},
        {U"tatínkové", LI},
        {U"dědečkové", LI},
        {U"pacholci", LI_DAT},
        {U"sluhové", LI},
        {U"husaři", LI_DAT},
        {U"myslivci", LI_DAT},
        {U"mlynáři", LI_DAT},
        {U"koně", LI_ACC},
        {U"rodiče", LI_ACC},
        {U"zajíci", LI},
        {U"ženci", LI_DAT},
        {U"svatebníci", LI},
        {U"hospodáři", LI_DAT},
        {U"námluvníci", LI},
        // feminine and masculine inanimate
        {U"děti", LY},
        {U"oči", LY},
        {U"uši", LY},
        {U"ruce", LY},
        {U"nohy", LY},
        {U"dveře", LY},
        {U"peníze", LY},
        {U"kalhoty", LY},
        {U"hodiny", LY},
        {U"nůžky", LY},
        {U"housle", LY},
        {U"dějiny", LY},
        {U"noviny", LY},
        {U"prázdniny", LY},
        {U"narozeniny", LY},
        {U"plíce", LY},
        {U"zdi", LY},
        {U"noci", LY},
        {U"věci", LY},
        {U"myši", LY},
        {U"kosti", LY},
        {U"lodě", LY},
        {U"tváře", LY},
        {U"vlasy", LY},
        {U"zuby", LY},
        {U"prsty", LY},
        {U"rty", LY},
        {U"dny", LY},
        {U"roky", LY},
        {U"stromy", LY},
        {U"domy", LY},
        {U"lesy", LY},
        {U"hory", LY},
        {U"slzy", LY},
        {U"hvězdy", LY},
        {U"květiny", LY},
        {U"mraky", LY},
        {U"vlny", LY},
        {U"ženy", LY},
        {U"dívky", LY},
        {U"matky", LY},
        {U"sestry", LY},
        {U"dcery", LY},
        {U"tety", LY},
        {U"babičky", LY},
        {U"holky", LY},
        {U"slečny", LY},
        {U"paní", LY},
        {U"husy", LY},
        {U"krávy", LY},
        {U"kočky", LY},
        {U"slepice", LY},
        {U"ovce", LY},
        {U"kozy", LY},
        {U"včely", LY},
        {U"mouchy", LY},
        {U"kachny", LY},
        {U"knihy", LY},
        {U"cesty", LY},
        {U"chvíle", LY},
        {U"minuty", LY},
        {U"šaty", LY},
        {U"boty", LY},
        {U"řasy", LY},
        {U"dívenky", LY},
        // neuter
        {U"vrata", LA},
        {U"ústa", LA},
        {U"záda", LA},
        {U"prsa", LA},
        {U"kamna", LA},
        {U"játra", LA},
        {U"léta", LA},
        {U"okna", LA},
        {U"světla", LA},
        {U"slova", LA},
        {U"kola", LA},
        {U"děvčata", LA},
        {U"kuřata", LA},
        {U"zvířata", LA},
        {U"koťata", LA},
        {U"štěňata", LA},
        {U"telata", LA},
        {U"hříbata", LA},
        {U"housata", LA},
        {U"mláďata", LA},
        {U"prasata", LA},
        {U"knížata", LA},
        {U"ramena", LA},
        {U"kolena", LA},
        {U"města", LA},
    };
    return m;
}

// Singular persons the dictionary's flags leave open (soft and irregular nouns).
bool written_person(std::u32string_view w) {
    // Only membership matters: each entry maps to true, and the function tests whether the key is
    // present.
    static const std::unordered_map<std::u32string_view, bool> m = {
        {U"otec", true},   {U"člověk", true},  {U"muž", true},    {U"pes", true},
        {U"kůň", true},    {U"chlapec", true}, {U"soudce", true}, {U"učitel", true},
        {U"přítel", true}, {U"host", true},    {U"kníže", true},  {U"hoch", true},
    };
    return m.count(w) > 0;
}

// The generated text as sorted lines, split once.
std::vector<std::string_view> lines_of(const char* text) {
    // Splits at each '\n'. A final line without a newline is kept, while a trailing newline adds
    // no empty line, because the loop stops once nothing is left.
    std::vector<std::string_view> out;
    std::string_view all(text);
    while (!all.empty()) {
        const size_t nl = all.find('\n');
        out.push_back(all.substr(0, nl));
        all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
    }
    return out;
}

// The generated noun line of a form ("ženy y"), if there is one.
std::optional<char> generated_class(std::u32string_view lower) {
    // The key is the UTF-8 form plus a space, and lower_bound finds the first line at or after it.
    // A match must be exactly key plus one character, so "ženy" matches "ženy y" and returns 'y',
    // but not a longer form such as "ženyx y". The search relies on the lines being in byte order.
    static const std::vector<std::string_view> lines = lines_of(GENERATED_NOUNS);
    const std::string key = to_utf8(lower) + ' ';
    auto it = std::lower_bound(lines.begin(), lines.end(), key);
    if (it == lines.end() || !it->starts_with(key) || it->size() != key.size() + 1)
        return std::nullopt;
    return it->back();
}

bool generated_past_stem(std::u32string_view stem) {
    // The stems are matched whole in UTF-8 by binary search, which also needs the lines in byte
    // order.
    static const std::vector<std::string_view> lines = lines_of(GENERATED_PAST_STEMS);
    return std::binary_search(lines.begin(), lines.end(), to_utf8(stem));
}

}  // namespace

std::optional<NounClass> plural_class(std::u32string_view lower) {
    const auto& written = written_plurals();
    if (auto it = written.find(lower); it != written.end()) return it->second;
    const auto c = generated_class(lower);
    if (!c) return std::nullopt;
    // 'i' gives masculine animate, accusative when the form ends in -e or -ě. 'd' gives the dative
    // variant, 'y' gives LY and 'a' gives LA. Any other class, such as the singular marker 'm',
    // means the form is no known plural.
    switch (*c) {
        case 'i':
            // Soft plurals in -e are accusatives too ("koně", "rodiče").
            return NounClass{Agreement::li, lower.ends_with(U"e") || lower.ends_with(U"ě")};
        case 'd':
            return LI_DAT;
        case 'y':
            return LY;
        case 'a':
            return LA;
        default:
            return std::nullopt;
    }
}

bool singular_person(std::u32string_view lower) {
    // A missing generated line yields an empty optional, which never equals 'm'.
    return written_person(lower) || generated_class(lower) == 'm';
}

bool past_plural(std::u32string_view lower) {
    // A word needs at least three letters, 'l' in the second-to-last place, and a final i, y or a.
    // The stem drops only that vowel, so "přišli" is checked as "přišl".
    if (lower.size() < 3 || lower[lower.size() - 2] != U'l') return false;
    const char32_t e = lower.back();
    if (e != U'i' && e != U'y' && e != U'a') return false;
    const auto stem = lower.substr(0, lower.size() - 1);
    if (generated_past_stem(stem)) return true;
    // A negated form is retried without "ne". The stem must be longer than 4 so that at least
    // three letters remain: "nepřišl" is checked as "přišl".
    return stem.size() > 4 && stem.starts_with(U"ne") && generated_past_stem(stem.substr(2));
}

bool past_form(std::u32string_view lower) {
    if (lower.size() < 2) return false;
    if (lower.back() == U'l') {
        // A negated singular is tried first by recursing on the rest, so "nepřišel" is tested as
        // "přišel".
        if (lower.size() > 4 && lower.starts_with(U"ne") && past_form(lower.substr(2))) return true;
        if (generated_past_stem(lower)) return true;
        // "přišel", "šel": the plural stem drops the "e".
        if (lower.size() > 2 && lower.ends_with(U"el")) {
            // "přišel" becomes "přiš" + "l" = "přišl", and "šel" becomes "šl", the stems their
            // plurals use.
            std::u32string stem(lower.substr(0, lower.size() - 2));
            return generated_past_stem(stem + U"l");
        }
        return false;
    }
    if (lower.ends_with(U"lo")) {
        // A neuter form ending in -lo is checked as its -la form, so "řeklo" becomes "řekla".
        // Words ending in -li, -ly or -la fall through to past_plural directly.
        std::u32string feminine(lower);
        feminine.back() = U'a';
        return past_plural(feminine);
    }
    return past_plural(lower);
}

size_t known_plural_count() {
    // Computed once: the table size plus every generated line whose class is not the singular
    // marker 'm'.
    static const size_t n = [] {
        size_t count = written_plurals().size();
        for (auto line : lines_of(GENERATED_NOUNS))
            if (!line.ends_with(" m")) ++count;
        return count;
    }();
    return n;
}

}  // namespace skribon::noun_gender
