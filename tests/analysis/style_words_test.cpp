#include <gtest/gtest.h>

#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using namespace skribon::style_service;
using namespace skribon::style_service::detail;

namespace {

struct Want {
    std::string text;
    long start, end;
    std::string note;
};

void expect_findings(const std::vector<Finding>& got, const std::vector<Want>& want,
                     const std::u32string& input) {
    SCOPED_TRACE(to_utf8(input));
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_EQ(got[i].start, want[i].start) << i;
        EXPECT_EQ(got[i].end, want[i].end) << i;
        if (!want[i].note.empty()) {
            EXPECT_EQ(got[i].note, want[i].note) << i;
        }
    }
}

std::u32string repeat_words(std::u32string_view word, size_t n) {
    std::u32string out;
    for (size_t i = 0; i < n; ++i) out += std::u32string(word) + U" ";
    return out;
}

}  // namespace

TEST(StyleRepetitions, WordsRepeatedWithinTheWindow) {
    struct Case {
        std::u32string text;
        std::vector<Want> want;
    };
    const std::vector<Case> cases = {
        {U"Stará lampa svítila a lampa zhasla.",
         {{"lampa", 22, 27, "Slovo „lampa“ se opakuje po 3 slovech."}}},
        {U"Stará lampa svítila. Stará lampa zhasla.",
         {{"Stará", 21, 26, "Slovo „Stará“ se opakuje po 3 slovech."},
          {"lampa", 27, 32, "Slovo „lampa“ se opakuje po 3 slovech."}}},
        // Each finding measures from the occurrence just before it.
        {U"lampa lampa lampa",
         {{"lampa", 6, 11, "Slovo „lampa“ se opakuje po 1 slově."},
          {"lampa", 12, 17, "Slovo „lampa“ se opakuje po 1 slově."}}},
        // Short words and stopwords are neither reported nor recorded.
        {U"dům dům", {}},
        {U"jsem tady jsem", {}},
        {U"která která", {}},
        // A no-break space separates words; the later form is quoted as written.
        {U"LAMPA\u00A0lampa", {{"lampa", 6, 11, "Slovo „lampa“ se opakuje po 1 slově."}}},
        // A combining caron splits the word, so the two spellings are different words.
        {U"Čtení C\u030Ctení", {}},
        // Short words still count in the distance: 25 is reported, 26 is not.
        {U"lampa " + repeat_words(U"a", 24) + U"lampa",
         {{"lampa", 54, 59, "Slovo „lampa“ se opakuje po 25 slovech."}}},
        {U"lampa " + repeat_words(U"a", 25) + U"lampa", {}},
    };
    for (const auto& c : cases) expect_findings(detect_repetitions(c.text), c.want, c.text);
}

TEST(StyleRepetitions, PreviousOccurrenceIsAddressed) {
    auto f = detect_repetitions(U"Stará lampa.\n\n\n\nNová lampa.");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].category, "opakovani");
    EXPECT_EQ(f[0].shape, Finding::Shape::kRepetition);
    EXPECT_EQ(f[0].para, 2);
    EXPECT_EQ(f[0].para_offset, 5);
    EXPECT_EQ(f[0].prev_para, 0);
    EXPECT_EQ(f[0].prev_para_offset, 6);
    EXPECT_EQ(f[0].prev_len, 5);
    EXPECT_EQ(f[0].context, "Stará lampa.    Nová lampa.");
    // The window and shortest word are parameters.
    EXPECT_EQ(detect_repetitions(U"dům a dům", 25, 3).size(), 1u);
    EXPECT_EQ(detect_repetitions(U"lampa a lampa", 1).size(), 0u);
}

TEST(StyleRepetitions, PhrasesRepeatedWithinTheWindow) {
    struct Case {
        std::u32string text;
        std::vector<Want> want;
    };
    const std::vector<Case> cases = {
        {U"Stará lampa svítila. Stará lampa zhasla.",
         {{"Stará lampa", 21, 32, "Fráze „Stará lampa“ se opakuje po 3 slovech."}}},
        // The key ignores what stands between the words and the case.
        {U"Starý kocour spal. Pak starý. Kocour",
         {{"starý. Kocour", 23, 36, "Fráze „starý. Kocour“ se opakuje po 4 slovech."}}},
        {U"lampa lampa lampa", {{"lampa lampa", 6, 17, ""}}},
        // After a hit the scan skips the phrase at the hit's second word.
        {U"velmi velmi velmi velmi", {{"velmi velmi", 6, 17, ""}}},
        // Both words must be content words.
        {U"ten dům ten dům", {}},
        {U"jsem tady jsem tady", {}},
        // A phrase may span a paragraph separator; it is addressed by its first word.
        {U"Stará\n\nlampa a Stará\n\nlampa", {{"Stará\n\nlampa", 15, 27, ""}}},
    };
    for (const auto& c : cases) expect_findings(detect_phrase_repetitions(c.text), c.want, c.text);

    // 60 phrases apart is reported, 61 is not.
    std::u32string near = U"stará lampa " + repeat_words(U"a", 58) + U"stará lampa";
    std::u32string far = U"stará lampa " + repeat_words(U"a", 59) + U"stará lampa";
    auto hit = detect_phrase_repetitions(near);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0].note, "Fráze „stará lampa“ se opakuje po 60 slovech.");
    EXPECT_EQ(hit[0].prev_len, 11);
    EXPECT_TRUE(detect_phrase_repetitions(far).empty());
}

TEST(StyleWordLists, CrutchWords) {
    struct Case {
        std::u32string text;
        std::set<std::u32string> extra;
        std::vector<Want> want;
    };
    const std::vector<Case> cases = {
        {U"Prostě šel.", {}, {{"Prostě", 0, 6, "Berličkové slovo."}}},
        // Custom words are compared as stored: a capital letter never matches.
        {U"Kupodivu šel.", {U"Kupodivu"}, {}},
        {U"Kupodivu šel.", {U"kupodivu"}, {{"Kupodivu", 0, 8, "Berličkové slovo."}}},
        // Two-word entries match consecutive words with only whitespace between them;
        // the single word inside is reported as well.
        {U"Bylo to tak nějak divné.", {}, {{"tak nějak", 8, 17, ""}, {"nějak", 12, 17, ""}}},
        {U"Bylo to tak, nějak divné.", {}, {{"nějak", 13, 18, ""}}},
        {U"Něco\njako pes.", {}, {{"Něco\njako", 0, 9, ""}}},
        {U"něco\n\njako pes.", {}, {}},
        {U"Je to svým  způsobem hezké.", {}, {{"svým  způsobem", 6, 20, ""}}},
        {U"Velmi pěkně.", {U"velmi pěkně"}, {{"Velmi pěkně", 0, 11, ""}}},
        // An entry with a double space or an empty one never matches.
        {U"Velmi pěkně.", {U"velmi  pěkně", U""}, {}},
    };
    for (const auto& c : cases) {
        auto got = detect_crutch_words(c.text, c.extra);
        expect_findings(got, c.want, c.text);
        for (const auto& f : got) EXPECT_EQ(f.category, "berlickove_slovo");
    }
}

TEST(StyleWordLists, WordlistOccurrencesComparesLowerCaseForms) {
    auto got = _wordlist_occurrences(U"Dům, DŮM a dům s číslem 12.", {U"dům", U"12", U"Dům"},
                                     "x", "pozn.");
    expect_findings(got, {{"Dům", 0, 3, "pozn."}, {"DŮM", 5, 8, ""}, {"dům", 11, 14, ""}},
                    U"wordlist");
}

TEST(StyleWordLists, Cliches) {
    struct Case {
        std::u32string text;
        std::vector<std::u32string> extra;
        std::vector<Want> want;
    };
    const std::vector<Case> cases = {
        {U"Zavrtěl hlavou.", {}, {{"Zavrtěl hlavou", 0, 14, "Otřepané spojení."}}},
        // A feminine form also holds the masculine one.
        {U"Zhluboka se nadechla.",
         {},
         {{"Zhluboka se nadechl", 0, 19, ""}, {"Zhluboka se nadechla", 0, 20, ""}}},
        {U"Náhle si uvědomili chybu.", {}, {{"Náhle si uvědomil", 0, 17, ""}}},
        // Grouped by phrase in list order, then by position.
        {U"Pokrčil rameny a zavrtěl hlavou. Zavrtěl hlavou.",
         {},
         {{"zavrtěl hlavou", 17, 31, ""}, {"Zavrtěl hlavou", 33, 47, ""}, {"Pokrčil rameny", 0, 14, ""}}},
        // Hits of one phrase do not overlap; no word boundaries apply.
        {U"ababab", {U"aba"}, {{"aba", 0, 3, ""}}},
        {U"Nezavrtěl hlavou", {}, {{"zavrtěl hlavou", 2, 16, ""}}},
        // Extra phrases follow the built-in ones; a duplicate reports twice; an empty one
        // and one with a capital never match.
        {U"Zavrtěl hlavou.",
         {U"", U"Zavrtěl", U"zavrtěl hlavou"},
         {{"Zavrtěl hlavou", 0, 14, ""}, {"Zavrtěl hlavou", 0, 14, ""}}},
        // U+0130 lower-cases to two code points; positions stay those of the text itself.
        {U"\u0130 zavrtěl hlavou", {}, {{"zavrtěl hlavou", 2, 16, ""}}},
        {U"Ahoj \u0130. Zavrtěl hlavou",
         {U"ahoj i"},
         {{"Zavrtěl hlavou", 8, 22, ""}, {"Ahoj \u0130", 0, 6, ""}}},
    };
    for (const auto& c : cases) {
        auto got = detect_cliches(c.text, c.extra);
        expect_findings(got, c.want, c.text);
        for (const auto& f : got) EXPECT_EQ(f.category, "kliše");
    }
}

namespace {

using StyleWithDictionary = test_support::WithCzechDictionary;

std::vector<std::string> texts_of(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) out.push_back(f.text);
    return out;
}

}  // namespace

TEST_F(StyleWithDictionary, PassiveNeedsBeingAndAParticiple) {
    struct Case {
        std::u32string text;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        // real passives, also with clitics and adverbs between and in capitals
        {U"Všechno bylo vyplněno.", {"bylo vyplněno"}},
        {U"Je vyřízen a bude spraveno.", {"Je vyřízen", "bude spraveno"}},
        {U"Dopis byl psán v noci.", {"byl psán"}},
        {U"Bylo to již pečlivě uschováno.", {"Bylo to již pečlivě uschováno"}},
        {U"Dům nebyl postaven.", {"nebyl postaven"}},
        {U"BYLA ZAVŘENA.", {"BYLA ZAVŘENA"}},
        // what the old pattern took for passives
        {U"Je to ten pán, je to pravda.", {}},
        {U"Bylo slyšet zvony a bylo vidět les.", {}},
        {U"Budete mít čas? Budu psát.", {}},
        {U"Nevím, jak je luštit.", {}},
        {U"Byl opět sám. Je ti zima?", {}},
        {U"Byl roztržit. Je povinen a schopen.", {}},
        {U"Byl jeden den a bylo ráno.", {}},
        // participles that name a state, not an action
        {U"Byl spokojen a byla zamyšlena.", {}},
        // a comma or a paragraph break ends the construction
        {U"Bylo, vyplněno.", {}},
        {U"Bylo\n\nvyplněno.", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts_of(detect_passive_voice(c.text, dictionary)), c.want) << to_utf8(c.text);
    auto found = detect_passive_voice(U"Dům byl postaven.", dictionary);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].category, "trpny_rod");
    EXPECT_EQ(*found[0].start, 4);
    EXPECT_EQ(*found[0].end, 16);
    // Without the dictionary nothing tells a participle from an adjective: nothing is reported.
    EXPECT_TRUE(detect_passive_voice(U"Všechno bylo vyplněno.").empty());
}

TEST_F(StyleWithDictionary, DialogueTagsNeedSpeechAndAMannerAdverb) {
    struct Case {
        std::u32string text;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {U"„Pojď sem,“ řekla smutně.", {"řekla smutně"}},
        {U"„Ticho!“ zašeptal tiše.", {"zašeptal tiše"}},
        {U"Řekl rychle: „Jdeme.“", {"Řekl rychle"}},
        {U"– Ano, – odpověděl klidně.", {"odpověděl klidně"}},
        {U"„Ano,“ ŘEKL SMUTNĚ.", {"ŘEKL SMUTNĚ"}},
        // time and degree words are not manner
        {U"„Pojď,“ zašeptal konečně.", {}},
        {U"„Tak,“ zvolal posledně.", {}},
        {U"„Ne,“ řekl úplně klidně.", {}},
        {U"„Ne,“ řekla znovu.", {}},
        // reported speech and nouns after the verb
        {U"Pravil mně, že přijde.", {}},
        {U"Řekla smutně, že nepřijde.", {}},
        {U"„Jdi,“ řekla matce.", {}},
        {U"„Jdi,“ řekla ženě.", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts_of(detect_dialogue_tags(c.text, dictionary)), c.want) << to_utf8(c.text);
    auto tag = detect_dialogue_tags(U"„Ano,“ řekla smutně.", dictionary);
    ASSERT_EQ(tag.size(), 1u);
    EXPECT_EQ(tag[0].category, "dialogova_znacka");
    EXPECT_EQ(*tag[0].start, 7);
    // Without the dictionary only adverbs in -ě are taken, still only tagging speech.
    EXPECT_EQ(texts_of(detect_dialogue_tags(U"„Ano,“ řekla smutně. „Ne,“ řekl tiše.")),
              std::vector<std::string>{"řekla smutně"});
}
