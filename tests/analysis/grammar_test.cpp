#include <gtest/gtest.h>

#include "analysis/direct_speech.hpp"
#include "analysis/finding_keys.hpp"
#include "analysis/grammar_service.hpp"
#include "analysis/style_facts.hpp"
#include "core/unicode.hpp"

using namespace skribon;
using namespace skribon::grammar_service;

namespace {

// One case: the text, and each expected hit as "found text → correction" ("→" alone when the
// rule offers none). No expected hit: a near miss that must stay quiet.
struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> hits;
};

const Rule& rule(const std::string& id) {
    for (const auto& r : rules())
        if (id == r.key) return r;
    throw std::runtime_error("no rule " + id);
}

void check_table(const std::string& id, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const std::u32string text = from_utf8(c.text);
        const GrammarText t(text);
        const auto found = run_rule(rule(id), t);
        SCOPED_TRACE(id + ": " + c.text);
        ASSERT_EQ(found.size(), c.hits.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, c.hits[i].first);
            EXPECT_EQ(found[i].suggestion.value_or(""), c.hits[i].second);
            // The finding points at exactly its text.
            EXPECT_EQ(to_utf8(text.substr(*found[i].start, *found[i].end - *found[i].start)),
                      found[i].text);
            EXPECT_EQ(found[i].category, id);
        }
    }
}

}  // namespace

TEST(GrammarRules, MissingCommaBeforeSubordinateClause) {
    check_table(
        "carka_pred_vedlejsi_vetou",
        {
            {"Věděla že se vrátí.", {{"Věděla že", "Věděla, že"}}},
            {"Přišel aby pomohl.", {{"Přišel aby", "Přišel, aby"}}},
            {"Zůstal doma protože pršelo.", {{"doma protože", "doma, protože"}}},
            {"Zeptala se jestli přijde.", {{"se jestli", "se, jestli"}}},
            {"Četl zatímco ona spala.", {{"Četl zatímco", "Četl, zatímco"}}},
            {"To je dům který postavil děda.", {{"dům který", "dům, který"}}},
            {"Našla dům v němž bydlela.", {{"dům v němž", "dům, v němž"}}},
            {"Poznala muže se kterým mluvila.", {{"muže se kterým", "muže, se kterým"}}},
            // topic fronted before "že" in older and spoken Czech
            {"Tam že se nyní odstěhuje. Pan učitel že přijde.", {}},
            // the comma is there, or nothing stands before the conjunction
            {"Věděla, že se vrátí.", {}},
            {"Že přijde, nikdo nevěřil.", {}},
            {"Dům, v němž bydlela, spadl.", {}},
            {"Kterou cestou půjdeme?", {}},
            {"„Já vím,“ řekla. Že by?", {}},
            // coordinating and compound conjunctions
            {"Řekl, že přijde a že přinese víno.", {}},
            {"Přišel, i když nechtěl, a ani když pršelo, neodešel.", {}},
            {"Spíš odejde, než aby prosil.", {}},
            {"Mluvil, jen aby nemlčel, a to právě protože se bál.", {}},
            {"Přijď pokud možno brzy.", {}},
            {"Co že jsi říkal?", {}},
            {"Vzal si kdoví který kabát.", {}},
            // "již" is mostly the adverb
            {"Dávno již tomu.", {}},
            // punctuation other than a comma also separates
            {"Věděla jedno – že se vrátí.", {}},
            // dialogue is checked like narration: punctuation is no voice
            {"„Říkal jsem že přijdu,“ řekl.", {{"jsem že", "jsem, že"}}},
            // the comma goes before the preposition, never after it, archaic and
            // colloquial prepositions too
            {"Došel k vodě ku které se sklonil.", {{"vodě ku které", "vodě, ku které"}}},
            {"To jsou věci vo kterých nemluvil.", {{"věci vo kterých", "věci, vo kterých"}}},
            {"Byl to zákon dle kterého soudili.", {{"zákon dle kterého", "zákon, dle kterého"}}},
            {"Šli ku, kterým se nechtělo.", {}},
            // "že" inside its own clause after a fronted element; a noun in -la is
            // no verb
            {"A ta čísla že udávají cenu.", {}},
            // "the respective one" and the indefinite "any" with its noun
            {"Platí to pro toho kterého žáka.", {}},
            {"Ať se narodí v které rodině chce.", {}},
            // a part of the clause fronted before its conjunction, two conjunctions
            // meeting, a doubled relative in speech
            {"A tam že viděl Viktorku. U břehu když zůstane, zachytí se.", {}},
            {"Řekl, že když přijde, zůstane.", {}},
            {"– No no, který který to byl?", {}},
            // a verb earlier in the clause: the comma is missing
            {"Vypravovala panímámě že přijde.", {{"panímámě že", "panímámě, že"}}},
            {"Měla radost když přišel.", {{"radost když", "radost, když"}}},
            {"Nevím jestli to stihnu.", {{"Nevím jestli", "Nevím, jestli"}}},
        });
}

TEST(GrammarRules, MeMneAfterPrepositionsThatDecideTheCase) {
    check_table("me_mne", {
                              {"Přišel ke mě.", {{"ke mě", "ke mně"}}},
                              {"Stál při mě.", {{"při mě", "při mně"}}},
                              {"Proti mě nic nemá.", {{"Proti mě", "Proti mně"}}},
                              {"Byl u mně.", {{"u mně", "u mě"}}},
                              {"Koupil to pro mně.", {{"pro mně", "pro mě"}}},
                              {"Šel beze mně.", {{"beze mně", "beze mě"}}},
                              {"Podle mně to nejde.", {{"Podle mně", "Podle mě"}}},
                              {"Kromě mně tam nikdo nebyl.", {{"Kromě mně", "Kromě mě"}}},
                              {"Sedl si vedle MNĚ.", {{"vedle MNĚ", "vedle MĚ"}}},
                              // right forms and ambiguous prepositions
                              {"Přišel ke mně a u mě zůstal.", {}},
                              {"Mluvil o mně, myslel na mě, věřil ve mně.", {}},
                              {"Ten se o mě stará a na mně to nechal.", {}},
                              {"Teda ne mně osobně.", {}},
                              // a comma between: the pronoun is not governed by it
                              {"Dal to k, mě snad.", {}},
                          });
}

TEST(GrammarRules, ColloquialConditionalOnlyInNarration) {
    check_table(
        "hovorovy_kondicional",
        {
            {"Šli bysme domů, kdybysme mohli.", {{"bysme", "bychom"}, {"kdybysme", "kdybychom"}}},
            {"Abysme to stihli, museli jsme běžet.", {{"Abysme", "Abychom"}}},
            {"Rád bysem šel.", {{"bysem", "bych"}}},
            // direct speech keeps the character's voice
            {"„Šli bysme domů,“ řekl.", {}},
            {"– Kdybysme věděli, – řekl, – nešli bysme tam.", {}},
            {"Řekl:\n– Abysme to stihli.\nA šli bysme.", {{"bysme", "bychom"}}},
            {"Šli bychom domů.", {}},
        });
}

TEST(GrammarRules, DialoguePunctuation) {
    check_table("prima_rec_carka", {
                                       {"„Pojď sem“ řekl.", {{"sem“", "sem,“"}}},
                                       {"„Pojď sem.“ řekla tiše.", {{"sem.“", "sem,“"}}},
                                       {"„Pojď sem,“ řekl.", {}},
                                       {"„Kdo je tam?“ zeptal se.", {}},
                                       {"„Pomoc!“ vykřikla.", {}},
                                       {"„Pojď sem.“ Řekl to tiše.", {}},
                                       // a quoted name, not speech followed by its verb
                                       {"Šli do hospody „U Lípy“ a sedli si.", {}},
                                       // any word going on with the sentence, not only a
                                       // verb of saying
                                       {"„Už jdu“ a vstal.", {{"jdu“", "jdu,“"}}},
                                       {"„Pojď sem“ usmála se.", {{"sem“", "sem,“"}}},
                                       {"„To snad ne…“ a odešel.", {}},
                                       // a quotation after a colon is quoted in narration
                                       {"Řekl jen: „Ano“ a odešel.", {}},
                                   });
    check_table("prima_rec_velke_pismeno",
                {
                    {"„Pojď sem,“ Řekl.", {{"Řekl", "řekl"}}},
                    {"„Ano,“ Odpověděla tiše.", {{"Odpověděla", "odpověděla"}}},
                    {"„Pojď sem,“ řekl.", {}},
                    {"„Pojď sem.“ Řekl to tiše.", {}},
                    {"„Pojď sem,“ Petr řekl.", {}},
                    // any word the text writes in lower case, or a past form
                    {"„Pojď sem,“ Usmála se.", {{"Usmála", "usmála"}}},
                    {"„Pojď sem,“ A odešel a zmizel.", {{"A", "a"}}},
                    // a name, as the text writes it: capital mid-sentence, never lower case
                    {"„Pojď sem,“ Marie přikývla. Viděla to i Marie.", {}},
                });
}

TEST(GrammarRules, DoubledWords) {
    check_table("zdvojene_slovo", {
                                      {"Šel a a zpíval.", {{"a a", "a"}}},
                                      {"Bydlí v v Praze.", {{"v v", "v"}}},
                                      {"Sedl si na na lavičku.", {{"na na", "na"}}},
                                      {"Na na stole nic.", {{"Na na", "Na"}}},
                                      // correct Czech
                                      {"Musí se se sousedem bavit.", {}},
                                      {"Je je vidět z dálky.", {}},
                                      {"Kdo to to udělal?", {}},
                                      // a refrain, a comma, a content word
                                      {"Zpívala na na na.", {}},
                                      {"A, a potom nic.", {}},
                                      {"Dávno dávno tomu.", {}},
                                      // in direct speech: an interjection or a stutter
                                      {"„Ale ale, co to děláš?“", {}},
                                      {"„To je v v pořádku,“ koktal.", {}},
                                      {"– No no, který který to byl?", {}},
                                  });
}

TEST(GrammarRules, SubjectAndPastVerbAgree) {
    check_table(
        "shoda_podmetu_s_prisudkem",
        {
            {"Psi štěkaly celou noc a ženy přišli pozdě.",
             {{"Psi štěkaly", "Psi štěkali"}, {"ženy přišli", "ženy přišly"}}},
            {"Chlapci si hrály.", {{"Chlapci si hrály", "Chlapci si hráli"}}},
            {"Oči se obrátili k oknu.", {{"Oči se obrátili", "Oči se obrátily"}}},
            {"Dveře se otevřeli.", {{"Dveře se otevřeli", "Dveře se otevřely"}}},
            {"Muži se začaly smát.", {{"Muži se začaly", "Muži se začali"}}},
            {"Ony tam nepřišli. Oni byly doma.",
             {{"Ony tam nepřišli", "Ony tam nepřišly"}, {"Oni byly", "Oni byli"}}},
            {"Ty staré ženy už přišli.", {{"ženy už přišli", "ženy už přišly"}}},
            {"Okna se otevřeli.", {{"Okna se otevřeli", "Okna se otevřela"}}},
            {"Když studenti odešly, bylo ticho.", {{"studenti odešly", "studenti odešli"}}},
            // from the dictionary's flags: a feminine and a masculine animate noun
            {"Sestřenice přišli.", {{"Sestřenice přišli", "Sestřenice přišly"}}},
            {"Astronomové se radovaly.", {{"Astronomové se radovaly", "Astronomové se radovali"}}},
            // in dialogue as in narration
            {"„Psi štěkaly,“ řekl.", {{"Psi štěkaly", "Psi štěkali"}}},
            // agreeing
            {"Psi štěkali, ženy přišly, města byla prázdná.", {}},
            {"Ona přišla a ony odešly.", {}},
            // a neuter with -ly is older Czech ("děvčata přišly"), left to the writer
            {"Děvčata přišly.", {}},
            // a fronted object of a subject left out; a genitive; a dative
            {"Ty knihy přinesli včera.", {}},
            {"Ženy se báli.", {}},
            {"Muži se líbily ženy.", {}},
            {"Dveře se snažili otevřít.", {}},
            // mixed subjects
            {"Muži a ženy přišli.", {}},
            {"Otec a děti přišli.", {}},
            {"Petr a ženy přišli.", {}},
            // not the subject: after a preposition, an attribute of another noun
            {"S muži přišly ženy.", {}},
            {"Hlasy ženy zněly.", {}},
            // a noun whose gender the program does not know gives nothing
            {"Šmudlíci přišly.", {}},
        });
}

TEST(GrammarRules, SSebou) {
    check_table("s_sebou", {
                               {"Vzal sebou deštník.", {{"sebou", "s sebou"}}},
                               {"Měla sebou jen kabelku.", {{"sebou", "s sebou"}}},
                               {"Vzal si ho sebou.", {{"sebou", "s sebou"}}},
                               {"Vzal s sebou deštník.", {}},
                               {"Trhl sebou a vstal.", {}},
                               {"Hodila sebou na postel.", {}},
                               {"Měl před sebou cestu a za sebou les.", {}},
                           });
}

TEST(DirectSpeech, QuotationsAndDashLines) {
    const std::u32string text =
        U"Vyprávění „řeč“ dál.\n– Pomlčka „a uvozovky“ – řekl.\nA zase „otevřená\n\nDalší.";
    auto spans = direct_speech::spans(text);
    std::vector<std::u32string> got;
    for (const auto& s : spans) got.push_back(text.substr(s.start, s.end - s.start));
    EXPECT_EQ(got, (std::vector<std::u32string>{U"„řeč“", U"– Pomlčka „a uvozovky“ – řekl.",
                                                U"„otevřená"}));
    // A dash mid-line is narration punctuation, not the start of speech.
    EXPECT_TRUE(direct_speech::spans(U"Dům – ten starý – stál.").empty());
}

TEST(GrammarService, FindingsAreOrderedLocatedAndDismissable) {
    const std::u32string text = U"Nadpis\n\nŠli bysme ke mě. Věděla že a a přijde.";
    auto found = check_grammar(text);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].category, "hovorovy_kondicional");
    EXPECT_EQ(found[1].category, "me_mne");
    EXPECT_EQ(found[2].category, "carka_pred_vedlejsi_vetou");
    EXPECT_EQ(found[3].category, "zdvojene_slovo");
    EXPECT_EQ(found[0].para, 1);
    EXPECT_EQ(found[0].para_offset, 4);
    EXPECT_EQ(dismiss_service::make_key(found[1]), "me_mne|1|10|ke mě");
    const Json j = to_json(found);
    EXPECT_EQ(j[1]["suggestion"], "ke mně");
    EXPECT_EQ(j[1]["note"], rules()[1].note);
    EXPECT_TRUE(check_grammar(U"").empty());
}

TEST(GrammarService, WordsSharedWithTheStyleAnalysisGiveTheSameFindings) {
    // Every rule fires here, in mixed case too; the words are shared with a style analysis run
    // first and then checked twice.
    const std::u32string text =
        U"Šli bysme KE MĚ. Věděla že a a přijde.\n\n„Pojď sem“ řekl. „Pojď sem,“ Řekl.\n\n"
        U"Vzal si to sebou, Proti Mě.";
    const auto alone = to_json(check_grammar(text));
    ASSERT_EQ(alone.size(), 8u);
    const style_service::detail::TextFacts facts(text);
    (void)style_service::analyze_style(facts);
    EXPECT_EQ(to_json(check_grammar(facts)), alone);
    EXPECT_EQ(to_json(check_grammar(facts)), alone);
    EXPECT_EQ(alone[1]["suggestion"], "KE MNĚ");
}

TEST(GrammarService, FindingsWithoutSuggestionKeepTheirShape) {
    Finding f;
    f.category = "x";
    EXPECT_FALSE(to_json(f).contains("suggestion"));
}
