/*
 * Tests how findings from grammar, spelling and the style checks are cut down to one per place,
 * and how each group is ordered. Helpers build findings at given character spans and repetitions
 * with a distance back to their previous occurrence. Another helper prints what remains as "group:
 * text@start" strings in list order. The cases run one_per_place, order_most_telling and
 * page_limit_note and compare the result with expected lists.
 */
#include "app/finding_groups.hpp"

#include <gtest/gtest.h>

#include "analysis/finding_keys.hpp"
#include "core/numbers.hpp"

using namespace skribon;
namespace groups = skribon::finding_groups;

namespace {

// Puts the finding in paragraph 0 with its paragraph offset equal to its start, so start and end
// act as positions within one paragraph.
Finding at(const char* category, const char* text, long start, long end) {
    Finding f;
    f.category = category;
    f.text = text;
    f.start = start;
    f.end = end;
    f.para = 0;
    f.para_offset = start;
    return f;
}

// A repetition `distance` characters after its previous occurrence, in the same paragraph or
// the next one.
Finding repeated(const char* text, long start, long distance, bool next_paragraph = false) {
    // The span is always five characters; only the previous occurrence's paragraph and offset
    // carry the distance.
    Finding f = at("opakovani", text, start, start + 5);
    f.shape = Finding::Shape::kRepetition;
    f.para = next_paragraph ? 1 : 0;
    f.prev_para = 0;
    f.prev_para_offset = start - distance;
    return f;
}

std::vector<std::string> texts(const std::vector<Finding>& fs) {
    std::vector<std::string> out;
    // Dereferences start, so each finding passed in must have one.
    for (const auto& f : fs) out.push_back(f.text + "@" + std::to_string(*f.start));
    return out;
}

// What is left of every list, "group: text@start" in the lists' order.
std::vector<std::string> left(const style_service::StyleResults& s,
                              const std::vector<Finding>& grammar) {
    std::vector<std::string> out;
    for (const auto& t : texts(grammar)) out.push_back("grammar: " + t);
    // Style lists follow STYLE_CHECKS order, each labelled with its check's key. Spelling is never
    // printed.
    for (const auto& check : style_service::STYLE_CHECKS)
        for (const auto& t : texts(check.located(s)))
            out.push_back(std::string(check.key) + ": " + t);
    return out;
}

}  // namespace

// Each case sets up overlapping findings and names what must survive. A finding whose span covers
// another group's finding hides it. Two style checks on one word, spans that only overlap, a long
// sentence and findings within one group all stay.
TEST(OnePlacePerFinding, TheGroupThatSaysMostKeepsAPlace) {
    struct Case {
        const char* name;
        style_service::StyleResults style;
        std::vector<Finding> grammar, spelling;
        std::vector<std::string> want;
    };
    std::vector<Case> cases;
    {
        // Grammar's doubled word at 0–11 covers the repetition at 6–11, so only grammar stays.
        Case c{"grammar covers a repeated word", {}, {}, {}, {"grammar: lampa lampa@0"}};
        c.grammar = {at("zdvojene_slovo", "lampa lampa", 0, 11)};
        c.style.repetitions = {at("opakovani", "lampa", 6, 11)};
        cases.push_back(c);
    }
    {
        // Spelling at 0–6 hides both style findings on the same span. Spelling itself is not
        // printed, so nothing is expected.
        Case c{"spelling before style", {}, {}, {}, {}};
        c.spelling = {at("pravopis", "babčka", 0, 6)};
        c.style.repetitions = {at("opakovani", "babčka", 0, 6)};
        c.style.crutch_words = {at("berlickove_slovo", "babčka", 0, 6)};
        cases.push_back(c);
    }
    {
        Case c{"a phrase before a single word", {}, {}, {}, {"phrase_repetitions: Stará lampa@0"}};
        c.style.phrase_repetitions = {at("opakovani_fraze", "Stará lampa", 0, 11)};
        c.style.repetitions = {at("opakovani", "lampa", 6, 11)};
        cases.push_back(c);
    }
    {
        Case c{"a cliché before a crutch word in it", {}, {}, {}, {"cliches: no prostě tak@0"}};
        c.style.cliches = {at("kliše", "no prostě tak", 0, 13)};
        c.style.crutch_words = {at("berlickove_slovo", "prostě", 3, 9)};
        cases.push_back(c);
    }
    {
        Case c{"one word under two style checks: both",
               {},
               {},
               {},
               {"repetitions: prostě@0", "crutch_words: prostě@0"}};
        c.style.repetitions = {at("opakovani", "prostě", 0, 6)};
        c.style.crutch_words = {at("berlickove_slovo", "prostě", 0, 6)};
        cases.push_back(c);
    }
    {
        // Spans 0–11 and 8–14 overlap, but neither covers the other, so both stay.
        Case c{"overlapping without covering: both",
               {},
               {},
               {},
               {"phrase_repetitions: Stará lampa@0", "crutch_words: prostě@8"}};
        c.style.phrase_repetitions = {at("opakovani_fraze", "Stará lampa", 0, 11)};
        c.style.crutch_words = {at("berlickove_slovo", "prostě", 8, 14)};
        cases.push_back(c);
    }
    {
        // The long sentence at 0–300 covers the repetition at 6–11, yet both stay.
        Case c{"a sentence is about more than its words",
               {},
               {},
               {},
               {"repetitions: lampa@6", "long_sentences: Dlouhá věta@0"}};
        c.style.long_sentences = {at("dlouha_veta", "Dlouhá věta", 0, 300)};
        c.style.repetitions = {at("opakovani", "lampa", 6, 11)};
        cases.push_back(c);
    }
    {
        // Grammar at 0–13 covers spelling at 0–6, and the grammar finding is not removed.
        Case c{"grammar and spelling keep each other", {}, {}, {}, {"grammar: babčka babčka@0"}};
        c.grammar = {at("zdvojene_slovo", "babčka babčka", 0, 13)};
        c.spelling = {at("pravopis", "babčka", 0, 6)};
        cases.push_back(c);
    }
    {
        Case c{"one group never hides its own",
               {},
               {},
               {},
               {"passive_voice: bylo vyplněno@0", "passive_voice: vyplněno@5"}};
        // Within passive_voice, 0–13 covers 5–13, and both remain.
        c.style.passive_voice = {at("trpny_rod", "bylo vyplněno", 0, 13),
                                 at("trpny_rod", "vyplněno", 5, 13)};
        cases.push_back(c);
    }
    for (auto& c : cases) {
        // Called with an empty set of dismissal keys.
        groups::one_per_place(c.style, c.grammar, c.spelling, {});
        EXPECT_EQ(left(c.style, c.grammar), c.want) << c.name;
    }
}

TEST(OnePlacePerFinding, APlaceDismissedUnderEitherGroupStaysHidden) {
    const Finding doubled = at("zdvojene_slovo", "lampa lampa", 0, 11);
    const Finding word = at("opakovani", "lampa", 6, 11);
    const Finding elsewhere = at("opakovani", "lampa", 40, 45);
    // The repetition was dismissed before grammar reported the place: both stay hidden.
    style_service::StyleResults style;
    style.repetitions = {word, elsewhere};
    std::vector<Finding> grammar = {doubled};
    // The repetition at 6–11 is dismissed. The grammar finding over it is hidden too, while the
    // repetition at 40 is untouched.
    groups::one_per_place(style, grammar, {}, {dismiss_service::make_key(word)});
    EXPECT_EQ(left(style, grammar), std::vector<std::string>{"repetitions: lampa@40"});
    // Dismissed under grammar: the repetition under it is taken out here, grammar's own goes
    // with the dismissals.
    style.repetitions = {word};
    grammar = {doubled};
    groups::one_per_place(style, grammar, {}, {dismiss_service::make_key(doubled)});
    EXPECT_EQ(left(style, grammar), std::vector<std::string>{"grammar: lampa lampa@0"});
}

// Each case gives findings for one group key and the order order_most_telling must leave them in.
TEST(MostTellingFirst, EachGroupByWhatMattersInIt) {
    struct Case {
        const char* key;
        std::vector<Finding> findings;
        std::vector<std::string> want;
    };
    // Repetitions: the distances are 30, 5, 1 in the next paragraph, 5 and 60. At distance 5,
    // lampa (three occurrences) beats kočka, giving lampa@90 then kočka@50, then lampa@10 and
    // lampa@120. okno@70 comes last despite its distance of 1. Long sentences run longest first
    // (120, 120, 80, 50), with the tie in text order. Vlastně and vlastně count as one word used
    // twice.
    const std::vector<Case> cases = {
        // the closest repetition first; at one distance the more frequent word; the next
        // paragraph after every distance within one
        {"repetitions",
         {repeated("lampa", 10, 30), repeated("kočka", 50, 5), repeated("okno", 70, 1, true),
          repeated("lampa", 90, 5), repeated("lampa", 120, 60)},
         {"lampa@90", "kočka@50", "lampa@10", "lampa@120", "okno@70"}},
        {"long_sentences",
         {at("dlouha_veta", "a", 0, 50), at("dlouha_veta", "b", 60, 180),
          at("dlouha_veta", "c", 200, 280), at("dlouha_veta", "d", 300, 420)},
         {"b@60", "d@300", "c@200", "a@0"}},
        // the most used word first, each word's findings in the text's order
        {"crutch_words",
         {at("berlickove_slovo", "prostě", 0, 6), at("berlickove_slovo", "vlastně", 10, 17),
          at("berlickove_slovo", "Vlastně", 30, 37), at("berlickove_slovo", "asi", 40, 43)},
         {"vlastně@10", "Vlastně@30", "prostě@0", "asi@40"}},
        // the rest keep the text's order
        {"passive_voice",
         {at("trpny_rod", "je vyřízen", 0, 10), at("trpny_rod", "bylo vyplněno", 20, 33)},
         {"je vyřízen@0", "bylo vyplněno@20"}},
    };
    // Each case is copied because order_most_telling reorders the findings in place and cases is
    // const.
    for (auto c : cases) {
        groups::order_most_telling(c.key, c.findings);
        EXPECT_EQ(texts(c.findings), c.want) << c.key;
    }
}

TEST(MostTellingFirst, ThePageSaysWhenItListsAGroupInPart) {
    // No note up to PAGE_LIST_LIMIT. Above it, the note names the limit of 500 and the total,
    // grouping thousands with a no-break space, as in 400 000.
    EXPECT_EQ(groups::page_limit_note(0), "");
    EXPECT_EQ(groups::page_limit_note(groups::PAGE_LIST_LIMIT), "");
    EXPECT_EQ(groups::page_limit_note(groups::PAGE_LIST_LIMIT + 1),
              "Zobrazuji prvních 500 z 501 nálezů, nejdůležitější nahoře.");
    EXPECT_EQ(groups::page_limit_note(400000), "Zobrazuji prvních 500 z 400" + std::string(NBSP) +
                                                   "000 nálezů, nejdůležitější nahoře.");
}
