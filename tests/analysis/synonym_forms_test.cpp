#include "analysis/synonym_forms.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using namespace skribon::synonym_forms;

namespace {

std::string joined(const std::vector<std::u32string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ",") + to_utf8(w);
    return out;
}

}  // namespace

TEST(AffixRules, ReadsConditionsStripsAndPrefixes) {
    const auto rules = AffixRules::parse(
        "SET UTF-8\n"
        "SFX Y Y 3\n"
        "SFX Y   ý   ého   ý\n"
        "SFX Y   rý  ří    rý\n"
        "SFX Y   ý   í     [^rhk]ý\n"
        "PFX N Y 1\n"
        "PFX N   0   ne    .\n"
        "SFX Z Y 1\n"
        "SFX Z   a   y/Q   [^k]a\r\n");
    const auto* y = rules.of(U'Y');
    ASSERT_TRUE(y && y->size() == 3);
    struct Case {
        const AffixRule& rule;
        std::u32string stem, made;  // empty: the rule does not apply
    };
    const auto& z = rules.of(U'Z')->front();
    const auto& n = rules.of(U'N')->front();
    for (const Case& c : std::vector<Case>{
             {(*y)[0], U"rychlý", U"rychlého"},
             {(*y)[1], U"dobrý", U"dobří"},
             {(*y)[1], U"hbitý", U""},
             {(*y)[2], U"hbitý", U"hbití"},
             {(*y)[2], U"tichý", U""},
             {(*y)[2], U"rychlá", U""},
             {z, U"žena", U"ženy"},  // the continuation flags after "/" are not part of the ending
             {z, U"holka", U""},
             {n, U"rychlý", U"nerychlý"},
         }) {
        const bool applies = !c.made.empty();
        EXPECT_EQ(c.rule.applies_to(c.stem), applies) << to_utf8(c.stem);
        if (applies) {
            EXPECT_EQ(to_utf8(c.rule.apply(c.stem)), to_utf8(c.made));
        }
    }
    EXPECT_TRUE(AffixRules::parse("FLAG long\nSFX Yy Y 1\nSFX Yy ý é ý\n").empty());
}

TEST(Thesaurus, ReadsTheCompactForm) {
    const auto t = parse_thesaurus("rychlý:hbitý,svižný|ticho:klid||bez|holka:dívka,,děvče");
    EXPECT_EQ(joined(t.at(U"rychlý")), "hbitý,svižný");
    EXPECT_EQ(joined(t.at(U"ticho")), "klid");
    EXPECT_EQ(joined(t.at(U"holka")), "dívka,děvče");
    EXPECT_FALSE(t.contains(U"bez"));
}

TEST(Derivation, ToldApartBeforeAndAfterTheStem) {
    const auto d = parse_derivation(" fl:N st:rychlý fl:Y");
    EXPECT_EQ(to_utf8(d.stem), "rychlý");
    EXPECT_EQ(to_utf8(d.prefix_flags), "N");
    EXPECT_EQ(to_utf8(d.suffix_flags), "Y");
}

using SynonymForms = test_support::WithCzechDictionary;

TEST_F(SynonymForms, OfferedInTheFormOfTheRepeatedWord) {
    std::ifstream in(std::filesystem::path(SKRIBON_SOURCE_DIR) / "runtime" / "hunspell" /
                     "cs_CZ.aff");
    std::stringstream aff;
    aff << in.rdbuf();
    const auto rules = AffixRules::parse(aff.str());
    ASSERT_FALSE(rules.empty());
    const auto thesaurus = parse_thesaurus(
        "rychlý:hbitý,svižný|holka:dívka,děvče,chichotat,holčičí|dobrý:hodný,dobro|ticho:klid|"
        "dostat:obdržet,získat");
    struct Case {
        std::u32string word;
        std::string offered;  // empty: nothing offered
        std::vector<bool> base_form;
    };
    for (const Case& c : std::vector<Case>{
             {U"rychlý", "hbitý,svižný", {false, false}},        // a headword as it stands
             {U"rychlého", "hbitého,svižného", {false, false}},  // declension
             // a synonym that cannot be negated would say the opposite
             {U"nerychlého", "nehbitého", {false}},
             // the same ending written another way after another consonant
             {U"rychle", "hbitě,svižně", {false, false}},
             // another declension keeps its base form; another part of speech is left out
             {U"holky", "dívky,děvče", {false, true}},
             // an adjective keeps only the synonyms put in its form ("dobro" is left out)
             {U"dobří", "hodní", {false}},
             // a verb's form gets no infinitive (verbs of other classes cannot be put in it)
             {U"dostal", "", {}},
             {U"tichem", "klid", {true}},
             {U"xyzzy", "", {}},
         }) {
        const auto got = offer(*dictionary, rules, thesaurus, c.word);
        if (c.offered.empty()) {
            EXPECT_FALSE(got) << to_utf8(c.word);
            continue;
        }
        ASSERT_TRUE(got) << to_utf8(c.word);
        EXPECT_EQ(joined(got->words), c.offered) << to_utf8(c.word);
        EXPECT_EQ(got->base_form, c.base_form) << to_utf8(c.word);
    }
}
