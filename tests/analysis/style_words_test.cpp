#include <gtest/gtest.h>

#include <random>

#include "core/regex.hpp"
#include "core/unicode.hpp"
#include "analysis/style_service.hpp"

using namespace skribon;
using namespace skribon::style_service;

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

TEST(StylePatterns, DialogueTagsAndPassive) {
    struct Case {
        std::u32string text;
        std::vector<Want> tags;
        std::vector<Want> passive;
    };
    const std::vector<Case> cases = {
        {U"Řekla smutně.", {{"Řekla smutně", 0, 12, ""}}, {}},
        {U"řekl tiše", {}, {}},
        {U"zeptal se", {}, {}},
        {U"ŘEKL SMUTNĚ", {{"ŘEKL SMUTNĚ", 0, 11, ""}}, {}},
        {U"řekl\u00A0smutně", {{"řekl\u00A0smutně", 0, 11, ""}}, {}},
        {U"řekl\u001Csmutně", {{"řekl\u001Csmutně", 0, 11, ""}}, {}},
        {U"řekl\u200Bsmutně", {}, {}},
        {U"neřekl smutně, řekl smutněji, řekl ě", {}, {}},
        {U"Dům byl postaven.", {}, {{"byl postaven", 4, 16, ""}}},
        {U"Je to pravda.", {}, {{"Je to", 0, 5, ""}}},
        {U"byl ten", {}, {{"byl ten", 0, 7, ""}}},
        {U"je tovární", {}, {}},
        {U"neje to", {}, {}},
        {U"BYLA ZAVŘENA a bude t", {}, {{"BYLA ZAVŘENA", 0, 12, ""}, {"bude t", 15, 21, ""}}},
        // Matches do not overlap: the second verb lies inside the first match.
        {U"je je to", {}, {{"je to", 3, 8, ""}}},
    };
    for (const auto& c : cases) {
        expect_findings(detect_dialogue_tags(c.text), c.tags, c.text);
        expect_findings(detect_passive_voice(c.text), c.passive, c.text);
    }
    auto tag = detect_dialogue_tags(U"Řekla smutně.");
    EXPECT_EQ(
        tag[0].note,
        "Návyková dialogová značka (řekl/pravil + příslovce) – zvaž, zda to, jak postava mluví, "
        "neukázat raději v ději.");
    EXPECT_EQ(tag[0].category, "dialogova_znacka");
    auto passive = detect_passive_voice(U"Dům byl postaven.");
    EXPECT_EQ(passive[0].note, "Možná trpná konstrukce (heuristika, ověř ručně).");
    EXPECT_EQ(passive[0].category, "trpny_rod");
}

// The hand-written scanners must find exactly what the reference patterns find.
TEST(StylePatterns, ScannersAgreeWithThePatterns) {
    const Regex tag_re(DIALOGUE_TAG_RE, Regex::kIgnoreCase);
    const Regex passive_re(PASSIVE_PATTERN, Regex::kIgnoreCase);
    // Words and separators alternate, so that verbs often meet a following word.
    const std::vector<std::u32string> words = {
        U"řekl", U"Řekla", U"ŘEKLI", U"zašeptala", U"je", U"byl", U"BYLY", U"budeš",
        U"smutně", U"Tiše", U"ě", U"Ě", U"to", U"t", U"ána", U"dáno", U"postaven", U"zavřeny",
        U"ěni", U"tovární", U"a", U"_", U"2", U"²", U"řekl\u030C", U"smutně2", U"x_ě"};
    const std::vector<std::u32string> separators = {
        U" ", U"  ", U"\u00A0", U"\u001C", U"\u200B", U".", U"\n\n", U"-", U"", U" "};
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> pick_word(0, words.size() - 1);
    std::uniform_int_distribution<size_t> pick_sep(0, separators.size() - 1);
    size_t tags = 0, passives = 0;
    for (int round = 0; round < 4000; ++round) {
        std::u32string text;
        for (int k = 0; k < 8; ++k) text += words[pick_word(rng)] + separators[pick_sep(rng)];
        auto spans = [](const std::vector<Finding>& fs) {
            std::vector<std::pair<long, long>> out;
            for (const auto& f : fs) out.emplace_back(*f.start, *f.end);
            return out;
        };
        auto regex_spans = [&](const Regex& re) {
            std::vector<std::pair<long, long>> out;
            for (const auto& m : re.find_all(text))
                out.emplace_back(static_cast<long>(m.start), static_cast<long>(m.end));
            return out;
        };
        auto want_tags = regex_spans(tag_re), want_passive = regex_spans(passive_re);
        ASSERT_EQ(spans(detect_dialogue_tags(text)), want_tags) << to_utf8(text);
        ASSERT_EQ(spans(detect_passive_voice(text)), want_passive) << to_utf8(text);
        tags += want_tags.size();
        passives += want_passive.size();
    }
    EXPECT_GT(tags, 100u);  // the comparison is only worth something if matches occur
    EXPECT_GT(passives, 100u);
}
