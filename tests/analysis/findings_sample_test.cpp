// The findings of the passive, dialogue-tag, name and spelling checks as an editor judges them: a labelled
// sample from the corpus novel and written sentences (tests/fixtures/findings/sample.tsv), and
// real passives and misspelt names injected into the novel, which must still be found.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using namespace skribon::style_service;
using namespace skribon::style_service::detail;

namespace {

using FindingsSample = test_support::WithCzechDictionary;

std::u32string read_novel() {
    std::ifstream in(SKRIBON_CORPUS_DIR "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return from_utf8(ss.str());
}

// One labelled finding: the text a check reports on the sample text, right or false.
struct Label {
    std::string check;
    bool right;
    std::string finding;
    std::u32string text;
};

std::vector<Label> read_sample() {
    std::ifstream in(SKRIBON_FIXTURES_DIR "/findings/sample.tsv", std::ios::binary);
    std::vector<Label> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '\t');) fields.push_back(field);
        if (fields.size() != 4) ADD_FAILURE() << "bad sample line: " << line;
        if (fields.size() != 4) continue;
        std::string text;
        for (size_t i = 0; i < fields[3].size(); ++i) {  // "\n" stands for a line break
            if (fields[3].compare(i, 2, "\\n") == 0) {
                text += '\n';
                ++i;
            } else {
                text += fields[3][i];
            }
        }
        out.push_back({fields[0], fields[1] == "right", fields[2], from_utf8(text)});
    }
    return out;
}

std::vector<Finding> run_check(const std::string& check, std::u32string_view text,
                               SpellChecker* dictionary) {
    if (check == "passive") return detect_passive_voice(text, dictionary);
    if (check == "dialogue") return detect_dialogue_tags(text, dictionary);
    if (check == "spelling") return dictionary->check_spelling(text);
    return detect_name_consistency(text, dictionary);
}

}  // namespace

// On the labelled sample, at least 80 % of what each check reports is right, and every
// finding labelled right is still reported.
TEST_F(FindingsSample, PrecisionAndNothingRightLost) {
    const auto sample = read_sample();
    for (const std::string check : {"passive", "dialogue", "names", "spelling"}) {
        SCOPED_TRACE(check);
        // Labels by sample text; a text may hold several findings.
        std::map<std::u32string, std::vector<const Label*>> by_text;
        size_t labelled = 0;
        for (const auto& l : sample)
            if (l.check == check) {
                by_text[l.text].push_back(&l);
                ++labelled;
            }
        EXPECT_GE(labelled, 20u);
        size_t reported = 0, right = 0;
        for (const auto& [text, labels] : by_text) {
            std::vector<std::string> found;
            for (const auto& f : run_check(check, text, dictionary)) found.push_back(f.text);
            reported += found.size();
            for (const auto& f : found)
                for (const Label* l : labels)
                    if (l->finding == f && l->right) {
                        ++right;
                        break;
                    }
            for (const Label* l : labels) {
                if (!l->right) continue;
                EXPECT_NE(std::find(found.begin(), found.end(), l->finding), found.end())
                    << "lost: " << l->finding << " in " << to_utf8(text);
            }
        }
        ASSERT_GT(reported, 0u);
        EXPECT_GE(static_cast<double>(right) / static_cast<double>(reported), 0.8)
            << right << " right of " << reported;
    }
}

// Thirty real passives put into sentences of the novel: at least 90 % are reported.
TEST_F(FindingsSample, InjectedPassivesAreFound) {
    const std::vector<std::u32string> passives = {
        U"dopis byl napsán",     U"dveře byly zavřeny",
        U"okno bylo otevřeno",   U"všechno bylo vyplněno",
        U"účet je vyřízen",      U"plot bude spraveno",
        U"chléb byl upečen",     U"dům byl postaven",
        U"pole bylo zoráno",     U"seno bylo usušeno",
        U"kráva byla prodána",   U"stůl byl prostřen",
        U"dítě bylo pokřtěno",   U"děvče bylo potrestáno",
        U"práce byla dokončena", U"cesta byla zavátá a zasypána",
        U"mlýn byl zastaven",    U"list byl přečten",
        U"hrnec byl umyt",       U"zámek byl zamčen",
        U"klíč byl nalezen",     U"host byl pozván",
        U"pes byl uvázán",       U"vůz byl naložen",
        U"kůň byl zapřažen",     U"vše je už zaplaceno",
        U"oheň byl uhašen",      U"dar byl přijat",
        U"zloděj byl chycen",    U"most byl stržen",
    };
    std::u32string text = read_novel();
    std::mt19937 rng(30);
    // Each passive closes a sentence of its own, put after a full stop chosen at random.
    std::vector<std::pair<size_t, size_t>> spans;  // the injected "být + participle" stretches
    for (const auto& passive : passives) {
        size_t at = 0;
        do {
            at = text.find(U". ", std::uniform_int_distribution<size_t>(0, text.size() - 3)(rng));
        } while (at == std::u32string::npos);
        std::u32string sentence = U" A " + passive + U".";
        text.insert(at + 1, sentence);
        for (auto& s : spans)
            if (s.first > at) s.first += sentence.size(), s.second += sentence.size();
        spans.emplace_back(at + 1, at + 1 + sentence.size());
    }
    auto found = detect_passive_voice(text, dictionary);
    size_t hit = 0;
    for (auto [from, to] : spans)
        for (const auto& f : found)
            if (static_cast<size_t>(*f.start) >= from && static_cast<size_t>(*f.end) <= to) {
                ++hit;
                break;
            }
    EXPECT_GE(hit, 27u) << hit << " of 30";
}

// Twenty names of the novel misspelt by one letter, once each: at least 90 % are reported.
TEST_F(FindingsSample, InjectedNameMisspellingsAreFound) {
    std::u32string text = read_novel();
    const std::vector<std::u32string> names = {
        U"Barunka", U"Prošková", U"Kristla", U"Viktorka", U"Adélka", U"Bětka",     U"Vorša",
        U"Terezka", U"Jakub",    U"Tyrl",    U"Mančinka", U"Kudrna", U"Hortensie", U"Orlík",
        U"Josef",   U"Mařenka",  U"Cilka",   U"Tomeš",    U"Lucie",  U"Václav",
    };
    std::mt19937 rng(20);
    const std::u32string letters = U"bdfhklmnprstvz";
    std::vector<std::u32string> misspelt;
    for (const auto& name : names) {
        // One mid-sentence occurrence, one letter inside the name replaced.
        std::vector<size_t> places;
        for (size_t at = text.find(name); at != std::u32string::npos; at = text.find(name, at + 1))
            if (at > 2 && text[at - 2] != U'.' && !is_letter(text[at - 1]) &&
                !is_letter(text[at + name.size()]))
                places.push_back(at);
        ASSERT_FALSE(places.empty()) << to_utf8(name);
        size_t at = places[std::uniform_int_distribution<size_t>(0, places.size() - 1)(rng)];
        std::u32string wrong = name;
        size_t k = std::uniform_int_distribution<size_t>(1, name.size() - 3)(rng);
        char32_t c = wrong[k];
        while (c == wrong[k]) c = letters[std::uniform_int_distribution<size_t>(0, 13)(rng)];
        wrong[k] = c;
        text.replace(at, name.size(), wrong);
        misspelt.push_back(wrong);
    }
    auto found = detect_name_consistency(text, dictionary);
    size_t hit = 0;
    for (const auto& wrong : misspelt)
        for (const auto& f : found)
            if (f.note.find("\"" + to_utf8(wrong) + "\"") != std::string::npos ||
                (" / " + f.text + " / ").find(" / " + to_utf8(_name_stem(wrong)) + " / ") !=
                    std::string::npos) {
                ++hit;
                break;
            }
    EXPECT_GE(hit, 18u) << hit << " of 20";
}
