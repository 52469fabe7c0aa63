/*
 * Pins down how the frequency service picks and counts the most frequent words, folds word forms
 * into family entries, spreads the listed terms over ten segments per thousand tokens, places each
 * segment's first word by paragraph and offset, and measures lexical diversity in windows of a
 * thousand words. build_frequency_data must gather exactly these results into one record with a
 * fixed JSON key order, and lexical_diversity_of_parts must measure each span as if it stood
 * alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/frequency_detail.hpp"
#include "analysis/frequency_service.hpp"
#include "analysis/text_model.hpp"
#include "core/unicode.hpp"

using namespace skribon;
using namespace skribon::frequency_service;

namespace {

// Each copy is followed by a space, the last one too, so n copies make n words.
std::u32string repeat(std::u32string_view w, size_t n) {
    std::u32string s;
    for (size_t i = 0; i < n; ++i) s += std::u32string(w) + U" ";
    return s;
}

// Keeps only term and count, so lists compare without the form lists and family flag.
std::vector<std::pair<std::string, long>> names_and_counts(const std::vector<TermEntry>& ts) {
    std::vector<std::pair<std::string, long>> out;
    for (const auto& t : ts) out.emplace_back(t.term, t.count);
    return out;
}

// n distinct made-up words of letters only.
std::u32string distinct_words(size_t n) {
    // The word is "x" followed by the base-26 digits of i, least significant first: i = 0 gives
    // "x", i = 1 "xb", i = 26 "xab", so no two indices give the same word.
    std::u32string s;
    for (size_t i = 0; i < n; ++i) {
        std::u32string w = U"x";
        for (size_t v = i; v; v /= 26) w += static_cast<char32_t>(U'a' + v % 26);
        s += w + U" ";
    }
    return s;
}

}  // namespace

TEST(FrequencyTerms, CountingAndThresholds) {
    struct Case {
        std::u32string text;
        std::vector<std::pair<std::string, long>> want;
    };
    // Six occurrences are the fewest that list a word, and case is folded. A family collects its
    // forms whatever their length: "je", "jsou" and "jste" give "jsem/jsi/jsou" 2 + 2 + 2 = 6, and
    // "ono" reaches "on/ona/ono" though three-letter words never count alone.
    for (const auto& c : std::vector<Case>{
             {repeat(U"zahrada", 5), {}},
             {repeat(U"zahrada", 6), {{"zahrada", 6}}},
             // Stop words of four or more letters, and words of three or fewer, never count.
             {repeat(U"která", 9) + repeat(U"jako", 9) + repeat(U"proto", 9) + repeat(U"dům", 9) +
                  repeat(U"les", 9),
              {}},
             {repeat(U"Praha", 3) + repeat(U"PRAHA", 3), {{"praha", 6}}},
             // Equal counts keep the order of first occurrence.
             {U"mlýn " + repeat(U"řeka", 7) + repeat(U"mlýn", 6), {{"mlýn", 7}, {"řeka", 7}}},
             {repeat(U"byla", 4) + repeat(U"byl", 3), {{"byl/byla/bylo", 7}}},
             {repeat(U"je", 2) + repeat(U"jsou", 2) + repeat(U"jste", 2) + repeat(U"jejího", 6) +
                  repeat(U"ono", 6),
              {{"jsem/jsi/jsou", 6}, {"jeho/její/jejich", 6}, {"on/ona/ono", 6}}},
         })
        EXPECT_EQ(names_and_counts(top_terms(c.text)), c.want) << to_utf8(c.text);
}

TEST(FrequencyTerms, FamilyEntryListsAllItsForms) {
    // Ten "on" and five "Ona" make one entry of 15; its form list holds every form of the family,
    // even those absent from the text, and the last field marks it as a family.
    auto terms = top_terms(repeat(U"on", 10) + repeat(U"Ona", 5));
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0], (TermEntry{"on/ona/ono", 15, {"on", "ona", "oni", "ono", "ony"}, true}));
    auto plain = top_terms(repeat(U"zahrada", 6));
    EXPECT_EQ(plain[0], (TermEntry{"zahrada", 6, {"zahrada"}, false}));
    // Any form, here "jejíma", maps to the name of its family.
    EXPECT_EQ(frequency_service::detail::_canonical(U"jejíma"), U"jeho/její/jejich");
    EXPECT_EQ(frequency_service::detail::_forms_for(U"byl/byla/bylo"),
              (std::vector<std::u32string>{U"byl", U"byla", U"byli", U"bylo", U"byly"}));
}

TEST(FrequencyTerms, LimitStopsTheList) {
    std::u32string text;
    // Forty-five words of "slovo" plus two letters; the first three occur seven times, the rest
    // six.
    for (int i = 0; i < 45; ++i) {
        std::u32string w = U"slovo";
        w += static_cast<char32_t>(U'a' + i % 26);
        w += static_cast<char32_t>(U'a' + i / 26);
        text += repeat(w, 6 + (i < 3 ? 1 : 0));
    }
    // Ties keep first-occurrence order, so after the three seven-count words comes i = 3, whose
    // letters are 'a' + 3 and 'a' + 0.
    auto terms = top_terms(text);
    // The default limit cuts the list at 40 entries; an explicit limit of 12 cuts it at 12.
    EXPECT_EQ(terms.size(), 40u);
    EXPECT_EQ(top_terms(text, 12).size(), 12u);
    EXPECT_EQ(terms[3].term, "slovoda");  // the first of the 6-count words after the three 7s
}

TEST(FrequencyTerms, TrendsPerThousandWordsInEachSegment) {
    // 30 tokens, 10 segments of 3; "zahrada" once in segment 0 and twice in segment 9.
    std::u32string text = U"zahrada a b " + repeat(U"c", 24) + U"Zahrada zahrada d";
    // A term whose forms never occur still gets a row of ten zeros.
    std::vector<TermEntry> terms = {{"zahrada", 3, {"zahrada"}, false},
                                    {"on/ona/ono", 0, {"on", "ona", "oni", "ono", "ony"}, true}};
    auto trends = term_trends(text, terms);
    ASSERT_EQ(trends.size(), 2u);
    EXPECT_EQ(trends[0].first, "zahrada");
    // One hit in three tokens is 1000 / 3 = 333.33 per thousand, two hits 666.67, rounded to two
    // decimals.
    EXPECT_EQ(trends[0].second, (std::vector<double>{333.33, 0, 0, 0, 0, 0, 0, 0, 0, 666.67}));
    EXPECT_EQ(trends[1].second, std::vector<double>(10, 0.0));
    // JSON keys follow the order of the terms, and zero is written as 0.0.
    EXPECT_EQ(to_json(trends).dump(),
              "{\"zahrada\":[333.33,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,666.67],"
              "\"on/ona/ono\":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]}");

    // 7 tokens: the empty segments are 0.0.
    auto few = term_trends(U"a b c d e f zahrada", {terms[0]});
    // Seven tokens over ten segments give one each to the first seven, so "zahrada", the seventh,
    // is 1 of 1, 1000, in segment 6; single letters count as tokens here.
    EXPECT_EQ(few[0].second, (std::vector<double>{0, 0, 0, 0, 0, 0, 1000, 0, 0, 0}));
    // Forms are compared as lower-cased words, not canonicalised again: "jsem" is not "byla".
    auto fam = term_trends(U"byla jsem", {{"byl/byla/bylo", 1, {"byl", "byla"}, true}}, 1);
    // Two tokens, one of them a listed form: 1 / 2 × 1000 = 500.
    EXPECT_EQ(fam[0].second, (std::vector<double>{500.0}));
    EXPECT_EQ(term_trends(U"", {terms[0]})[0].second, std::vector<double>(10, 0.0));
}

TEST(FrequencyTerms, SegmentPositionsAddressTheFirstWord) {
    using P = SegmentPosition;
    // Seven words over paragraphs: segments 7 to 9 repeat the seventh word's position.
    auto pos = segment_start_positions(U"a b\n\n\n\nc d e\n\n f g");
    // Paragraphs split at every "\n\n", so the four newlines leave an empty paragraph 1 and "c d
    // e" is paragraph 2; offsets count code points from the paragraph start, the leading space of
    // " f g" included, so "f" sits at 1.
    std::vector<P> want = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {2, 4},
                           {3, 1}, {3, 3}, {3, 3}, {3, 3}, {3, 3}};
    EXPECT_EQ(pos, want);
    // A text without words gives ten default positions, which the record below writes as nulls.
    EXPECT_EQ(segment_start_positions(U"  .. 12 "), std::vector<P>(10, P{}));
    auto two = segment_start_positions(U"jedna dvě tři čtyři", 2);
    // Two segments of two words: the second starts at "tři", after "jedna " and "dvě ", 6 + 4 = 10
    // code points.
    EXPECT_EQ(two, (std::vector<P>{{0, 0}, {0, 10}}));
}

TEST(FrequencyTerms, LexicalDiversityWindows) {
    struct Case {
        std::u32string text;
        double want;
    };
    // 1000 distinct words then repeats of one word: the window boundaries decide the figure.
    std::u32string thousand = distinct_words(1000);
    // The figure is the percentage of distinct words, case folded, to one decimal: "Les les pole
    // voda" has three of four, 75.0. Windows hold 1000 words and a trailing partial window is left
    // out, so 1999 words measure only the first 1000. Putting the repeats first still gives 50.1,
    // and "xb" repeats a word of distinct_words(999), leaving 999 of 1000.
    for (const auto& c : std::vector<Case>{
             {U"", 0.0},
             {U"123 ...", 0.0},
             {U"Les les pole voda", 75.0},
             {U"a b c", 100.0},
             {U"jedna dva tři", 100.0},
             {thousand, 100.0},
             {thousand + repeat(U"pes", 999), 100.0},          // 1999 words: one window
             {thousand + repeat(U"pes", 999) + U"kos", 50.1},  // two windows: 1000 and 2
             {repeat(U"pes", 999) + U"kos " + thousand, 50.1},
             {distinct_words(999) + U"xb", 99.9},  // 1000 words, one repeat
             {U"Pes PES pes", 33.3},
         })
        EXPECT_DOUBLE_EQ(lexical_diversity(c.text), c.want) << c.text.size();
}

TEST(FrequencyData, EmptyTextRecord) {
    // An empty text still has ten segments, each position null, zero figures and the too-short
    // assessment.
    Json j = to_json(build_frequency_data(U""));
    EXPECT_EQ(j.dump(),
              "{\"terms\":[],\"trends\":{},\"segment_count\":10,\"segment_positions\":["
              "{\"para\":null,\"para_offset\":null},{\"para\":null,\"para_offset\":null},"
              "{\"para\":null,\"para_offset\":null},{\"para\":null,\"para_offset\":null},"
              "{\"para\":null,\"para_offset\":null},{\"para\":null,\"para_offset\":null},"
              "{\"para\":null,\"para_offset\":null},{\"para\":null,\"para_offset\":null},"
              "{\"para\":null,\"para_offset\":null},{\"para\":null,\"para_offset\":null}],"
              "\"pace\":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],"
              "\"event_density\":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],"
              "\"pace_assessment\":\"Text je příliš krátký na toto hodnocení\"}");
}

TEST(FrequencyData, CorpusRecordAgreesWithTheSingleFunctions) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::u32string text = from_utf8(ss.str());
    // Each part of the record must equal the single function run on the same text.
    auto d = build_frequency_data(text);
    EXPECT_EQ(d.terms, top_terms(text));
    EXPECT_EQ(d.terms.size(), 40u);
    EXPECT_EQ(d.trends, term_trends(text, d.terms));
    EXPECT_EQ(d.segment_positions, segment_start_positions(text));
    EXPECT_EQ(d.pace, narrative_pace(text));
    EXPECT_EQ(d.event_density, event_density(text));
    EXPECT_FALSE(d.pace_assessment.empty());
    EXPECT_NE(d.pace_assessment, "Text je příliš krátký na toto hodnocení");
    // Keys in record order; trend keys follow the terms.
    Json j = to_json(d);
    // Keys are read in the order the JSON object yields them; the test requires that to be the
    // record's field order.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"terms", "trends", "segment_count", "segment_positions",
                                        "pace", "event_density", "pace_assessment"}));
    // The first trend key is the first term, so trends keep the order of the terms.
    EXPECT_EQ(j["trends"].begin().key(), d.terms[0].term);
    double diversity = lexical_diversity(text);
    // A loose range for the corpus, not an exact figure.
    EXPECT_GT(diversity, 30.0);
    EXPECT_LT(diversity, 80.0);
}

TEST(LexicalDiversityOfParts, EqualsEachPartMeasuredAlone) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u32string text = from_utf8_lossy(bytes);
    std::u32string_view view = text;
    // Chapter-like parts, short and long ones, a border inside a word, an empty and a clamped one.
    size_t third = view.find(U"\n\n", text.size() / 3);
    size_t mid_word = view.find(U"babička", text.size() / 2) + 3;
    // Parts are [begin, end) character ranges; {500, 500} is empty and the last but one runs 99
    // past the end.
    std::vector<std::pair<size_t, size_t>> parts = {
        {0, 1200},         {1200, third},
        {third, mid_word}, {mid_word, text.size()},
        {500, 500},        {text.size() - 40, text.size() + 99},
        {0, text.size()}};
    auto got = frequency_service::lexical_diversity_of_parts(text, parts);
    ASSERT_EQ(got.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Each part, its end clamped to the text size, must measure the same as its substring
        // alone, so the fragments of the split word count only within their own parts.
        size_t end = std::min(parts[i].second, text.size());
        EXPECT_EQ(got[i], frequency_service::lexical_diversity(
                              view.substr(parts[i].first, end - parts[i].first)))
            << i;
    }
}
