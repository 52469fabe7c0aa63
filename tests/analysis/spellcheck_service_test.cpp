#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <atomic>
#include <fstream>
#include <thread>

#include "core/error.hpp"
#include "core/unicode.hpp"
#include "analysis/spellcheck_service.hpp"

using namespace skribon::spellcheck_service;
namespace fs = std::filesystem;

namespace {

// The dictionary that the build lays out under the source tree.
const fs::path DICTIONARY_DIR = fs::path(SKRIBON_SOURCE_DIR) / "runtime" / "hunspell";

struct TempDir {
    fs::path path;
    TempDir() {
        static std::atomic<int> n{0};
        path = fs::temp_directory_path() /
               ("skribon_spell_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class SpellcheckWithDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(DICTIONARY_DIR / "cs_CZ.dic"))
            GTEST_SKIP() << "dictionary missing: run scripts/build.sh";
    }
    SpellChecker checker{DICTIONARY_DIR / "cs_CZ"};
};

std::vector<std::string> texts(const std::vector<skribon::Finding>& fs) {
    std::vector<std::string> out;
    for (const auto& f : fs) out.push_back(f.text);
    return out;
}

}  // namespace

TEST_F(SpellcheckWithDictionary, ReportsEveryOccurrenceAsWritten) {
    struct Case {
        std::u32string text;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {U"Babička seděla u okna.", {}},
        // one-letter words never count, whatever they are
        {U"a v k s z q x", {}},
        // digits split words; each part is looked up alone
        {U"abc123def", {"abc", "def"}},
        // no lower-casing before the lookup
        {U"Praha leží na Vltavě, praha ne.", {"praha"}},
        {U"PRAHA", {}},
        {U"babčka a babčka, babčka", {"babčka", "babčka", "babčka"}},
        {U"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(checker.check_spelling(c.text)), c.want) << skribon::to_utf8(c.text);
}

TEST_F(SpellcheckWithDictionary, FindingCarriesSpanContextAndNote) {
    std::u32string text = U"Dobrý den, babčka přišla.\n\nA pak zase babčka.";
    auto found = checker.check_spelling(text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(*found[0].start, 11);
    EXPECT_EQ(*found[0].end, 17);
    EXPECT_EQ(*found[1].start, 38);
    EXPECT_EQ(*found[1].end, 44);
    auto j = skribon::to_json(found[1]);
    EXPECT_EQ(
        j.dump(),
        R"({"category":"pravopis","text":"babčka","start":38,"end":44,)"
        R"("context":"Dobrý den, babčka přišla.  A pak zase babčka.",)"
        R"("note":"Slovník nezná slovo „babčka“ – možný překlep, nebo vlastní jméno či nové slovo."})");
}

TEST_F(SpellcheckWithDictionary, AbbreviationsAndSoftHyphensRaiseNoFalseAlarm) {
    struct Want {
        std::string text;
        long start, end;
    };
    struct Case {
        std::u32string text;
        std::vector<Want> want;
    };
    const std::vector<Case> cases = {
        // known with their full stop
        {U"Psal např. o tzv. reformě, atd. apod. tj. nic", {}},
        // without it they are unknown, and a full stop does not make any word known
        {U"např bez tečky", {{"např", 0, 4}}},
        {U"Byla tam babčka.", {{"babčka", 9, 15}}},
        // a soft hyphen neither splits a word nor hides it: the mark covers the whole word
        {U"v re\u00ADpublice", {}},
        {U"v re\u00ADpub\u00ADlikce.", {{"republikce", 2, 14}}},
        {U"\u00ADbabčka\u00AD", {{"babčka", 1, 7}}},
    };
    for (const auto& c : cases) {
        auto found = checker.check_spelling(c.text);
        ASSERT_EQ(found.size(), c.want.size()) << skribon::to_utf8(c.text);
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, c.want[i].text);
            EXPECT_EQ(*found[i].start, c.want[i].start) << c.want[i].text;
            EXPECT_EQ(*found[i].end, c.want[i].end) << c.want[i].text;
        }
    }
}

TEST(Spellcheck, RomanNumeralsInTheirCanonicalForm) {
    for (std::u32string_view yes : {U"I", U"IV", U"IX", U"XL", U"XC", U"CD", U"CM", U"XXXVII",
                                    U"MCMXIV", U"MMXXVI", U"MMMM", U"LXXXVIII"})
        EXPECT_TRUE(is_roman_numeral(yes)) << skribon::to_utf8(yes);
    for (std::u32string_view no : {U"", U"IIII", U"IIV", U"VX", U"IC", U"XM", U"VV", U"Iv", U"xiv",
                                   U"MMMMM", U"XIXI", U"DIVA"})
        EXPECT_FALSE(is_roman_numeral(no)) << skribon::to_utf8(no);
}

class SpellcheckWithForeignDictionaries : public SpellcheckWithDictionary {
  protected:
    void SetUp() override {
        SpellcheckWithDictionary::SetUp();
        if (IsSkipped()) return;
        for (const char* name : FOREIGN_DICTIONARIES)
            if (!fs::exists(DICTIONARY_DIR / (std::string(name) + ".dic")))
                GTEST_SKIP() << name << " missing: run scripts/build.sh";
    }
};

TEST_F(SpellcheckWithForeignDictionaries, ChapterNumbersAndForeignPassages) {
    struct Want {
        std::string category, text;
    };
    struct Case {
        std::u32string text;
        std::vector<Want> want;
    };
    const std::string word = "pravopis", passage = FOREIGN_RUN_CATEGORY;
    const std::vector<Case> cases = {
        // chapter numbers are no typos, a broken numeral is
        {U"KAPITOLA XXXVII.\n\nIV. díl, rok MCMXIV", {}},
        {U"Kapitola XIIII", {{word, "XIIII"}}},
        // three and more English or German words in a row: one finding for the passage, words
        // both languages know ("much", "I", "to") inside it
        {U"Řekl: Thank you very much, good bye. A odešel.",
         {{passage, "Thank you very much, good bye"}}},
        {U"Na dveřích stálo: Streng verboten ist das Rauchen!",
         {{passage, "Streng verboten ist das Rauchen"}}},
        // two foreign words, or one, stay words of their own
        {U"Řekl jen: keine Ahnung.", {{word, "keine"}, {word, "Ahnung"}}},
        {U"Dear Anno, psal.", {{word, "Dear"}}},
        // one word no dictionary knows stays inside a passage, two in a row end it
        {U"Thank you xqzt very good.", {{passage, "Thank you xqzt very good"}}},
        {U"Thank you xqzt qxzw very good bye",
         {{word, "Thank"},
          {word, "you"},
          {word, "xqzt"},
          {word, "qxzw"},
          {passage, "very good bye"}}},
        // a passage stays within its line
        {U"Thank you\nvery good", {{word, "Thank"}, {word, "you"}, {word, "very"}, {word, "good"}}},
        // dialect and slang are the author's choice and stay findings, one per word
        {U"Dyť vo tom nevim, kerej to byl.",
         {{word, "Dyť"}, {word, "vo"}, {word, "nevim"}, {word, "kerej"}}},
        // a passage among unknown words: it ends with its last word only a foreign dictionary
        // knows
        {U"babčka Thank you very much, babčka",
         {{word, "babčka"}, {passage, "Thank you very"}, {word, "babčka"}}},
    };
    for (const auto& c : cases) {
        auto found = checker.check_spelling(c.text);
        std::vector<std::pair<std::string, std::string>> got, want;
        for (const auto& f : found) got.emplace_back(f.category, f.text);
        for (const auto& w : c.want) want.emplace_back(w.category, w.text);
        EXPECT_EQ(got, want) << skribon::to_utf8(c.text);
    }
    // The passage's finding covers it as written and says what it is.
    std::u32string text = U"Řekl: Thank you very much, good bye.";
    auto found = checker.check_spelling(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(*found[0].start, 6);
    EXPECT_EQ(*found[0].end, 35);
    EXPECT_EQ(found[0].note,
              "Cizojazyčný úsek – 5 slov za sebou český slovník nezná, anglický nebo německý ano. "
              "Jsou-li správně, přidejte je jedním klepnutím do slovníku.");
    EXPECT_EQ(run_words(U"Thank you very much, good bye, I"),
              (std::vector<std::u32string>{U"Thank", U"you", U"very", U"much", U"good", U"bye"}));
}

TEST_F(SpellcheckWithForeignDictionaries, OnTheNovelOnlyChapterNumbersAndPassagesChange) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(utf8.empty());
    std::u32string text = skribon::from_utf8(utf8);
    // The same Czech dictionary without foreign ones beside it: every word as before.
    TempDir alone;
    fs::copy_file(DICTIONARY_DIR / "cs_CZ.aff", alone.path / "cs_CZ.aff");
    fs::copy_file(DICTIONARY_DIR / "cs_CZ.dic", alone.path / "cs_CZ.dic");
    SpellChecker czech_only(alone.path / "cs_CZ");
    auto before = czech_only.check_spelling(text);
    auto after = checker.check_spelling(text);

    std::vector<std::pair<long, long>> passages;
    std::set<long> words_after;
    for (const auto& f : after) {
        if (f.category == FOREIGN_RUN_CATEGORY)
            passages.emplace_back(*f.start, *f.end);
        else
            words_after.insert(*f.start);
    }
    // The German epigraph is reported as passages, not word by word; "Guten Morgen" and
    // "Bon jour" are two words each and stay.
    ASSERT_FALSE(passages.empty());
    EXPECT_EQ(passages.front().first, 0);
    EXPECT_EQ(after.front().text.substr(0, 16), "Daraus siehst du");
    for (const char* kept : {"Guten", "Morgen"})
        EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                                [&](const auto& f) { return f.text == kept; }))
            << kept;
    // Nothing else is lost: each earlier finding is a chapter number, in a passage, or still
    // there.
    size_t numerals = 0;
    for (const auto& f : before) {
        if (is_roman_numeral(skribon::from_utf8(f.text))) {
            ++numerals;
            continue;
        }
        bool in_passage = std::any_of(passages.begin(), passages.end(), [&](const auto& p) {
            return p.first <= *f.start && *f.end <= p.second;
        });
        EXPECT_TRUE(in_passage || words_after.count(*f.start)) << f.text << " @" << *f.start;
    }
    EXPECT_LT(after.size(), before.size() - numerals);
}

TEST_F(SpellcheckWithDictionary, WhitelistedWordsAcceptTheirModelsEndings) {
    const std::vector<std::u32string> words = {U"Carson",  U"Carsona", U"Carsonem", U"Carsonovi",
                                               U"Carsone", U"Carsonx", U"Praha"};
    auto accepted = [&](std::vector<InflectedWord> whitelist) {
        std::vector<std::string> out;
        auto ok = checker.accepted_by_whitelist(words, whitelist);
        for (size_t i = 0; i < words.size(); ++i)
            if (ok[i]) out.push_back(skribon::to_utf8(words[i]));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(accepted({{"Carson", "Petr"}}),
              (V{"Carson", "Carsona", "Carsonem", "Carsonovi", "Carsone"}));
    EXPECT_EQ(accepted({{"Carson", ""}}), V{"Carson"});
    EXPECT_EQ(accepted({{"  Carson ", "Petr"}, {"Carson", ""}}),
              (V{"Carson", "Carsona", "Carsonem", "Carsonovi", "Carsone"}));
    EXPECT_EQ(accepted({}), V{});
    // a word with spaces cannot be a token; it is left out, not an error
    EXPECT_EQ(accepted({{"Kit Carson", "Petr"}}), V{});
    // the shared dictionary is untouched: a word it knows stays known, unknown ones unknown
    EXPECT_TRUE(checker.check_spelling(U"Praha a Prahy").empty());
    EXPECT_EQ(texts(checker.check_spelling(U"Carsona")), std::vector<std::string>{"Carsona"});

    struct ModelCase {
        std::string word, model;
    };
    for (const auto& c : std::vector<ModelCase>{{"Carson", "Petr"},
                                                {"Klaus", "Petr"},
                                                {"Yvona", "Jana"},
                                                {"Lucie", "Marie"},
                                                {"Mikuláš", "Tomáš"},
                                                {"Tony", ""},
                                                {"chatbot", "hrad"},
                                                {"blogerka", "žena"},
                                                {"", ""}})
        EXPECT_EQ(default_model(c.word), c.model) << c.word;
    EXPECT_EQ(model_choices("Carson"),
              (std::vector<std::string>{"Petr", "Tomáš", "Honza", "Jana", "Nikola", "Marie"}));
}

TEST_F(SpellcheckWithDictionary, SuggestionsAreCachedPerExactWord) {
    auto first = checker.get_suggestions("kocka");
    ASSERT_FALSE(first.empty());
    EXPECT_LE(first.size(), SUGGESTION_LIMIT);
    EXPECT_EQ(first[0], "kočka");
    EXPECT_EQ(checker.search_count(), 1u);

    EXPECT_EQ(checker.get_suggestions("kocka"), first);
    EXPECT_EQ(checker.search_count(), 1u) << "a second request must not search again";

    // An empty list is cached too.
    auto none = checker.get_suggestions("qxqxqxqxqxqxqx");
    EXPECT_EQ(checker.search_count(), 2u);
    EXPECT_EQ(checker.get_suggestions("qxqxqxqxqxqxqx"), none);
    EXPECT_EQ(checker.search_count(), 2u);

    // Case matters for the cache key.
    checker.get_suggestions("Kocka");
    EXPECT_EQ(checker.search_count(), 3u);

    EXPECT_EQ(checker.get_suggestions("kocka", 2).size(), std::min<size_t>(2, first.size()));
    EXPECT_EQ(checker.search_count(), 3u);
}

TEST_F(SpellcheckWithDictionary, LoadsOnceUnderConcurrentFirstCalls) {
    std::vector<std::thread> threads;
    std::atomic<int> findings{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            findings += static_cast<int>(checker.check_spelling(U"Kde je babčka?").size());
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(checker.load_count(), 1u);
    EXPECT_EQ(findings.load(), 8);
}

TEST(Spellcheck, WithoutDictionaryNothingIsFoundOrCachedUntilFilesAppear) {
    TempDir dir;
    SpellChecker checker(dir.path / "cs_CZ");
    EXPECT_FALSE(checker.is_available());
    EXPECT_TRUE(checker.check_spelling(U"babčka xyzqw").empty());
    EXPECT_TRUE(checker.get_suggestions("babčka").empty());
    EXPECT_EQ(checker.load_count(), 0u);
    EXPECT_EQ(checker.search_count(), 0u);

    if (!fs::exists(DICTIONARY_DIR / "cs_CZ.dic")) GTEST_SKIP() << "dictionary missing";
    // One file is not enough.
    fs::copy_file(DICTIONARY_DIR / "cs_CZ.aff", dir.path / "cs_CZ.aff");
    EXPECT_FALSE(checker.is_available());
    EXPECT_TRUE(checker.check_spelling(U"babčka").empty());

    fs::copy_file(DICTIONARY_DIR / "cs_CZ.dic", dir.path / "cs_CZ.dic");
    EXPECT_TRUE(checker.is_available());
    EXPECT_EQ(texts(checker.check_spelling(U"babčka")), std::vector<std::string>{"babčka"});
    EXPECT_EQ(checker.load_count(), 1u);
    // Nothing was cached while the dictionary was missing: this one searches.
    EXPECT_FALSE(checker.get_suggestions("babčka").empty());
    EXPECT_EQ(checker.search_count(), 1u);

    // Files removed after loading: available turns false again and nothing is reported.
    fs::remove(dir.path / "cs_CZ.dic");
    EXPECT_FALSE(checker.is_available());
    EXPECT_TRUE(checker.check_spelling(U"babčka").empty());
    EXPECT_TRUE(checker.get_suggestions("babčka").empty());
}

TEST(Spellcheck, UnreadableDictionaryFailsAndIsRetried) {
    TempDir dir;
    fs::create_directories(dir.path / "cs_CZ.aff");  // exists, but cannot be read as a file
    {
        std::ofstream(dir.path / "cs_CZ.dic") << "1\nslovo\n";
    }
    SpellChecker checker(dir.path / "cs_CZ");
    ASSERT_TRUE(checker.is_available());
    EXPECT_THROW(checker.check_spelling(U"slovo"), skribon::SkribonError);
    EXPECT_EQ(checker.load_count(), 0u);

    fs::remove(dir.path / "cs_CZ.aff");
    std::ofstream(dir.path / "cs_CZ.aff") << "SET UTF-8\n";
    EXPECT_TRUE(checker.check_spelling(U"slovo").empty());
    EXPECT_EQ(texts(checker.check_spelling(U"slova")), std::vector<std::string>{"slova"});
    EXPECT_EQ(checker.load_count(), 1u);
}

TEST(Spellcheck, EightBitDictionaryIsSpokenToInItsEncoding) {
    TempDir dir;
    std::ofstream(dir.path / "cs_CZ.aff") << "SET ISO8859-2\nTRY ačkoe\n";
    // "kočka" and "žák" in ISO-8859-2
    std::ofstream(dir.path / "cs_CZ.dic", std::ios::binary) << "2\nko\xE8ka\n\xBE\xE1k\n";
    SpellChecker checker(dir.path / "cs_CZ");
    EXPECT_EQ(texts(checker.check_spelling(U"kočka žák kocka žak")),
              (std::vector<std::string>{"kocka", "žak"}));
    auto s = checker.get_suggestions("kocka");
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0], "kočka");
}

