/*
 * Tests the full report from analyze_style and the dismissal keys built on it. The report
 * serializes to twelve keys in a set order. List detectors give arrays of findings, and density
 * detectors give an object with a spikes array. make_key builds a text key from category,
 * paragraph, offset and text. apply_dismissals adds that key to each finding and drops those whose
 * key is in the given set. A run over a whole novel checks each finding's span, address, text and
 * context against the source and its ParagraphIndex.
 */
#include <gtest/gtest.h>

#include "analysis/finding_keys.hpp"
#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using namespace skribon::style_service;
using namespace skribon::style_service::detail;
using skribon::dismiss_service::apply_dismissals;
using skribon::dismiss_service::make_key;

namespace {
// keys_of keeps the JSON order, so comparing against this list checks ordering as well as
// presence.
const std::vector<std::string> KEYS = {
    "repetitions",     "phrase_repetitions", "crutch_words",           "cliches",
    "dialogue_tags",   "passive_voice",      "sentence_monotony",      "long_sentences",
    "demonstrative_pronouns", "being_verb",  "adjective_density",      "name_consistency"};

std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

// Dlouhá plus 40 copies of věta makes a single 41-word sentence for the long-sentence detector.
std::u32string long_sentence() {
    std::u32string s = U"Dlouhá";
    for (int i = 0; i < 40; ++i) s += U" věta";
    return s + U".";
}

// One text that gives at least one finding of every kind.
const std::u32string BUSY =
    U"Stará lampa svítila. Stará lampa zhasla. Prostě zavrtěl hlavou. „Ano,“ řekla smutně. "
    U"Dům byl postaven.\n\n"
    U"Ten dům, ta žena a ten muž. Krásný zelený a červený strom byl.\n\n"
    U"Jedna dvě tři čtyři pět šest. Jedna dvě tři čtyři pět šest. Jedna dvě tři čtyři pět "
    U"šest. Jedna dvě tři čtyři pět šest.\n\n"
    U"Byl jsem tam a bylo mi tam dobře. Jsou pryč.\n\n" + long_sentence() + U"\n\n"
    U"Přišel pan Novák a potom pan Novak.";
}  // namespace

TEST(StyleReport, EmptyText) {
    Json j = to_json(analyze_style(U""));
    EXPECT_EQ(keys_of(j), KEYS);
    for (const auto& key : KEYS) {
        // Empty text still yields every key: each list is empty, and each density report holds the
        // wordless integer 0.
        if (j[key].is_array()) {
            EXPECT_TRUE(j[key].empty()) << key;
        } else {
            EXPECT_EQ(j[key].dump(),
                      R"({"overall_count":0,"overall_density_per_1000_words":0,"spikes":[]})");
        }
    }
}

TEST(StyleReport, KeysAndFieldsInOrder) {
    StyleResults r = analyze_style(BUSY, {}, {}, test_support::czech_dictionary());
    Json j = to_json(r);
    EXPECT_EQ(keys_of(j), KEYS);
    for (const auto& key : KEYS) {
        const Json& list = j[key].is_array() ? j[key] : j[key]["spikes"];
        EXPECT_FALSE(list.empty()) << key;
    }
    using V = std::vector<std::string>;
    // Repetition findings add prev_para, prev_para_offset and prev_len before context. Fields
    // without a value are written as null rather than left out.
    const V located = {"category", "text", "start", "end", "para", "para_offset", "context", "note"};
    const V repeated = {"category", "text", "start", "end", "para", "para_offset", "prev_para",
                        "prev_para_offset", "prev_len", "context", "note"};
    EXPECT_EQ(keys_of(j["repetitions"][0]), repeated);
    EXPECT_EQ(keys_of(j["phrase_repetitions"][0]), repeated);
    EXPECT_EQ(keys_of(j["cliches"][0]), located);
    EXPECT_EQ(keys_of(j["being_verb"]["spikes"][0]), located);
    EXPECT_EQ(keys_of(j["name_consistency"][0]), located);
    EXPECT_TRUE(j["name_consistency"][0]["para"].is_null());
    EXPECT_TRUE(j["being_verb"]["spikes"][0]["start"].is_null());
    // Every detector's own result is what the report holds.
    StyleResults only_monotony;
    only_monotony.sentence_monotony = detect_sentence_monotony(BUSY);
    EXPECT_EQ(j["sentence_monotony"], to_json(only_monotony)["sentence_monotony"]);
}

TEST(StyleReport, ExtraWordsReachTheirDetectors) {
    const std::u32string text = U"Kupodivu se usmál od ucha k uchu.";
    StyleResults plain = analyze_style(text);
    EXPECT_TRUE(plain.crutch_words.empty());
    EXPECT_TRUE(plain.cliches.empty());
    // The second argument adds crutch words and the third adds clichés. The empty cliché yields
    // nothing, and the finding keeps the case used in the text.
    StyleResults custom = analyze_style(text, {U"kupodivu"}, {U"od ucha k uchu", U""});
    ASSERT_EQ(custom.crutch_words.size(), 1u);
    EXPECT_EQ(custom.crutch_words[0].text, "Kupodivu");
    ASSERT_EQ(custom.cliches.size(), 1u);
    EXPECT_EQ(custom.cliches[0].text, "od ucha k uchu");
}

TEST(FindingKeys, MakeKey) {
    struct Case {
        std::string category;
        std::optional<long> para, offset;
        std::string text, want;
    };
    // A key is category|para|offset|text, with a missing number written as None. The text is
    // lower-cased and trimmed at both ends, but an inner non-breaking space stays.
    const std::vector<Case> cases = {
        {"opakovani", 3, 17, "Prostě", "opakovani|3|17|prostě"},
        {"konzistence_jmen", {}, {}, "jan / jann", "konzistence_jmen|None|None|jan / jann"},
        {"opakovani", 0, 0, "x", "opakovani|0|0|x"},
        {"sloveso_byt", 4, {}, "  Byl\u00A0JSEM\n", "sloveso_byt|4|None|byl\u00A0jsem"},
        {"kliše", 1, 2, "", "kliše|1|2|"},
        {"", {}, {}, "", "|None|None|"},
    };
    for (const auto& c : cases) EXPECT_EQ(make_key(c.category, c.para, c.offset, c.text), c.want);
}

TEST(FindingKeys, DismissalsDropFindingsAndKeyTheRest) {
    StyleResults r = analyze_style(BUSY, {}, {}, test_support::czech_dictionary());
    const Finding lampa = r.repetitions[0];
    const Finding spike = r.being_verb.spikes[0];
    const long count = r.being_verb.overall_count;
    const size_t repetitions = r.repetitions.size();

    StyleResults nothing_dismissed = r;
    // An empty dismissal set drops nothing but still appends a key to every finding as its last
    // field.
    apply_dismissals(nothing_dismissed, {});
    Json all = to_json(nothing_dismissed);
    size_t keyed = 0;
    for (const auto& key : KEYS) {
        const Json& list = all[key].is_array() ? all[key] : all[key]["spikes"];
        for (const auto& f : list) {
            auto names = keys_of(f);
            EXPECT_EQ(names.back(), "key");
            // Each stored key must equal one rebuilt from the serialized fields, with null read as
            // nullopt.
            EXPECT_EQ(f["key"], make_key(f["category"].get<std::string>(),
                                         f["para"].is_null() ? std::nullopt
                                                             : std::optional<long>(f["para"]),
                                         f["para_offset"].is_null()
                                             ? std::nullopt
                                             : std::optional<long>(f["para_offset"]),
                                         f["text"].get<std::string>()));
            ++keyed;
        }
    }
    EXPECT_GT(keyed, 12u);

    // Dismissing one repetition removes only that finding. The spike's key removes the spike but
    // leaves overall_count as it was, and a key matching nothing has no effect.
    apply_dismissals(r, {make_key(lampa), make_key(spike), "opakovani|9|9|nic"});
    EXPECT_EQ(r.repetitions.size(), repetitions - 1);
    for (const auto& f : r.repetitions) EXPECT_NE(*f.key, make_key(lampa));
    EXPECT_TRUE(r.being_verb.spikes.empty());
    EXPECT_EQ(r.being_verb.overall_count, count);
    // Findings that remain are keyed too. The name cluster has no address, so its key holds None
    // twice.
    EXPECT_EQ(r.name_consistency.size(), 1u);
    EXPECT_EQ(*r.name_consistency[0].key, "konzistence_jmen|None|None|novák / novak");
}

// On a whole novel, every located finding points at what it says: its text is the stretch at
// [start, end) (cut at 100 code points for sentences), its address is that of its start, and
// its context is the snippet around the stretch.
TEST(StyleReport, FindingsOnTheNovelPointAtTheirText) {
    std::FILE* file = std::fopen(SKRIBON_CORPUS_DIR "/babicka.txt", "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) bytes.append(buf, n);
    std::fclose(file);
    const std::u32string text = from_utf8(bytes);
    const StyleResults r = analyze_style(text, {}, {}, test_support::czech_dictionary());
    const ParagraphIndex index(text);

    // radius is the context width given to context_snippet. cut is the code-point limit on text,
    // past which an ellipsis is added, and lists checked with the whole length are never cut.
    auto check = [&](const std::vector<Finding>& list, size_t radius, size_t cut) {
        for (const Finding& f : list) {
            ASSERT_TRUE(f.start && f.end) << f.category;
            size_t start = static_cast<size_t>(*f.start), end = static_cast<size_t>(*f.end);
            std::u32string stretch = text.substr(start, end - start);
            if (stretch.size() > cut) stretch = stretch.substr(0, cut) + U"…";
            ASSERT_EQ(f.text, to_utf8(stretch)) << f.category << " " << start;
            // para and para_offset must be the address ParagraphIndex gives for the finding's
            // start.
            ASSERT_EQ(Address(f.para, f.para_offset), index.locate(start)) << f.category;
            ASSERT_EQ(f.context, to_utf8(context_snippet(text, start, end, radius)));
        }
    };
    const size_t whole = text.size();
    for (const auto* list : {&r.repetitions, &r.phrase_repetitions, &r.crutch_words, &r.cliches,
                             &r.dialogue_tags, &r.passive_voice})
        check(*list, 40, whole);
    check(r.sentence_monotony, 0, 100);
    check(r.long_sentences, 0, 100);
    for (const auto* list : {&r.repetitions, &r.phrase_repetitions})
        for (const Finding& f : *list) {
            // The previous occurrence holds the same words, ignoring case.
            size_t prev = 0;
            auto [pp, po] = Address(f.prev_para, f.prev_para_offset);
            ASSERT_TRUE(pp && po);
            // The earlier occurrence's absolute position is its segment's start plus
            // prev_para_offset, and it must lie before this finding.
            prev = index.segments()[static_cast<size_t>(*pp)].start + static_cast<size_t>(*po);
            ASSERT_LT(prev, static_cast<size_t>(*f.start));
            auto words = [](const std::u32string& s) {
                std::vector<std::u32string> out;
                for (const auto& t : tokenize_words(s)) out.emplace_back(t.word);
                return out;
            };
            std::u32string before = text.substr(prev, static_cast<size_t>(*f.prev_len));
            // Word lists are compared after lower-casing, so case and whatever tokenize_words does
            // not keep may differ.
            ASSERT_EQ(words(to_lower(before)), words(to_lower(from_utf8(f.text)))) << f.text;
        }
    size_t total = 0;
    for (const auto* list : {&r.repetitions, &r.phrase_repetitions, &r.crutch_words,
                             &r.dialogue_tags, &r.passive_voice, &r.sentence_monotony,
                             &r.long_sentences})
        total += list->size();
    // More than 1000 located findings ensure that the checks above ran on real data.
    EXPECT_GT(total, 1000u);
    for (const auto* report : {&r.demonstrative_pronouns, &r.being_verb, &r.adjective_density})
        for (const Finding& s : report->spikes)
            ASSERT_EQ(s.context, to_utf8(index.segments()[static_cast<size_t>(*s.para)].text));
}
