/*
 * Pins down the pace measures of the frequency service on small texts: how segment_ranges splits a
 * token count into contiguous segments, the words-per-sentence figures of narrative_pace, the
 * per-segment percentages of event_density, the class thresholds and trend tests behind
 * assess_pace, and that prose_figures matches the separate functions. The expected assessment
 * sentences are compared character for character, so any change to the service's wording must be
 * made here too.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/frequency_detail.hpp"
#include "analysis/frequency_service.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"

using namespace skribon;
using namespace skribon::frequency_service;

namespace {
// Sentences that assess_pace returns; a full assessment is a state sentence, one space, then a
// trend sentence, as the all-zero cases below show.
const std::string STATE_SHORT_LOW =
    "Rychlé střídání myšlenek či dialogů bez fyzické akce. Text působí úsečně a zrychluje tempo "
    "vyprávění i ve zcela nedějových momentech.";
const std::string STATE_MID_LOW =
    "Klidnější vyprávění. Převažují úvahy, reflexe nebo pomalejší scény. Průměrná délka vět "
    "dodává textu rozvahu, aniž by se zbytečně vlekl.";
const std::string TREND_FLAT =
    "Stabilní a neměnné tempo. Křivky nevykazují téměř žádné výkyvy, text si drží stejný rytmus "
    "od začátku do konce. Pozor na případnou stereotypii.";
}  // namespace

TEST(FrequencySegments, SizesFollowWordOrder) {
    struct Case {
        size_t tokens;
        int segments;
        std::vector<size_t> sizes;
    };
    // With at least as many tokens as segments, each segment gets the floor of tokens / segments
    // and the last takes the rest: 25 over 10 is nine segments of 2 and a last one of 25 − 18 = 7.
    // With fewer tokens, as 7 over 10, the first seven get one each and the last three are empty.
    for (const auto& c : std::vector<Case>{
             {25, 10, {2, 2, 2, 2, 2, 2, 2, 2, 2, 7}},
             {7, 10, {1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
             {0, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
             {30, 10, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
             {5, 1, {5}},
         }) {
        auto ranges = frequency_service::detail::segment_ranges(c.tokens, c.segments);
        std::vector<size_t> sizes;
        // Starting at 0, each range must begin where the previous one ended, so the segments cover
        // the tokens with no gap or overlap.
        size_t expected_begin = 0;
        for (const auto& r : ranges) {
            EXPECT_EQ(r.begin, expected_begin);
            expected_begin = r.end;
            sizes.push_back(r.size());
        }
        EXPECT_EQ(sizes, c.sizes) << c.tokens;
    }
    EXPECT_THROW(frequency_service::detail::segment_ranges(5, 0), SkribonError);
}

TEST(FrequencyPace, SentencesPerSegment) {
    struct Case {
        std::u32string text;
        int segments;
        std::vector<double> want;
    };
    // Each figure is a segment's words divided by the sentence ends inside it, taken as at least
    // one, to two decimals: "Ano! Ne?! Možná... Asi." has four words and three ends, since "?!"
    // and "..." each count once, so 4 / 3 = 1.33. Digits and punctuation are not words, so "...
    // 123 !!!" and empty segments give 0.0.
    for (const auto& c : std::vector<Case>{
             // The full stop after the last word lies past the span: one sentence end, not two.
             {U"Šel domů. Pak spal.", 1, {4.0}},
             {U"Bez konce věty tady", 1, {4.0}},
             {U"Ano! Ne?! Možná... Asi.", 1, {1.33}},
             {U"Jedna dvě. Tři čtyři. Pět šest.", 3, {2.0, 2.0, 2.0}},
             {U"Šel domů.", 3, {1.0, 1.0, 0.0}},
             {U"", 3, {0.0, 0.0, 0.0}},
             {U"... 123 !!!", 2, {0.0, 0.0}},
         })
        EXPECT_EQ(narrative_pace(c.text, c.segments), c.want) << to_utf8(c.text);
}

// Figures are percentages of a segment's words to one decimal: 55.6 is five of the nine words of
// the first text.
TEST(FrequencyPace, EventDensityCountsPastTenseEndings) {
    struct Case {
        std::u32string text;
        std::vector<double> want;
    };
    for (const auto& c : std::vector<Case>{
             {U"Řekla, že přišel a odešel. Auto stálo u školy", {55.6}},
             {U"Škola a tělo, místo a KOLO", {0.0}},
             {U"byl byla šla řekl ŘEKLI", {40.0}},
             {U"Přišel_2 domů", {0.0}},  // the run of word characters ends in a digit
             {U"", {0.0}},
         })
        EXPECT_EQ(event_density(c.text, 1), c.want) << to_utf8(c.text);
    // Each segment is searched on its own span: "přišel" lies in the second one only.
    EXPECT_EQ(event_density(U"doma přišel", 2), (std::vector<double>{0.0, 100.0}));
}

// The same value goes to both classifiers: sentence length is "stredni" from 8.0 through 15.0,
// while density is "stredni" by 10.0 and turns "vysoka" only above 20.0.
TEST(FrequencyPace, ClassThresholdsAreInclusiveInTheMiddle) {
    struct Case {
        double avg;
        std::string length, density;
    };
    for (const auto& c : std::vector<Case>{{7.99, "kratke", "nizka"},
                                           {8.0, "stredni", "nizka"},
                                           {10.0, "stredni", "stredni"},
                                           {15.0, "stredni", "stredni"},
                                           {15.01, "dlouhe", "stredni"},
                                           {20.0, "dlouhe", "stredni"},
                                           {20.01, "dlouhe", "vysoka"}}) {
        EXPECT_EQ(frequency_service::detail::_classify_sentence_length(c.avg), c.length) << c.avg;
        EXPECT_EQ(frequency_service::detail::_classify_event_density(c.avg), c.density) << c.avg;
    }
}

TEST(FrequencyPace, TrendTestsAreStrict) {
    struct Case {
        std::vector<double> pace, density;
        std::string want;
    };
    for (const auto& c : std::vector<Case>{
             // Combined volatility exactly 0.22: not volatile; the density falls off.
             {{8, 8, 8}, {50, 25, 6}, "zpomalujici"},
             // Combined direction exactly -0.1 and +0.1: not flat.
             {{2, 8, 8, 5}, {25, 20, 25, 25}, "zpomalujici"},
             {{5, 8, 8, 2}, {25, 25, 20, 25}, "gradujici"},
             {{0, 0, 0}, {0, 0, 0}, "monotonni"},
             {{10, 2, 10, 2}, {5, 30, 5, 30}, "rozkolisany"},
             {{10}, {5}, "monotonni"},
         })
        EXPECT_EQ(frequency_service::detail::_classify_trend(c.pace, c.density), c.want);
    // With the middle value in the second half, the halves are {1} and {2, 3}, and 2.5 − 1 gives
    // 1.5.
    EXPECT_DOUBLE_EQ(frequency_service::detail::_trend_direction({1, 2, 3}),
                     1.5);  // the middle value is in the second half
    // 1.5 equals the mean of the steps |3 − 1| and |2 − 3|; a single value has no step and gives
    // 0.0.
    EXPECT_DOUBLE_EQ(frequency_service::detail::_trend_volatility({1, 3, 2}), 1.5);
    EXPECT_EQ(frequency_service::detail::_trend_volatility({4}), 0.0);
}

TEST(FrequencyPace, AssessmentUsesCompensatedAverages) {
    // A plain sum gives 79.99999999999999 and so "kratke"; the compensated sum gives 80.0.
    const std::vector<double> pace = {8.33, 7.67, 8.9, 7.3, 8.4, 8.33, 8.1, 7.2, 8.1, 7.67};
    // A density of 5.0 everywhere keeps the density class "nizka", and the pace average 80.0 / 10
    // = 8.0 sits exactly on the lower bound of the middle length class.
    const std::vector<double> flat(10, 5.0);
    std::string got = assess_pace(pace, flat, 5000);
    // Only the state sentence is compared; whatever trend sentence follows is left open.
    EXPECT_EQ(got.substr(0, STATE_MID_LOW.size()), STATE_MID_LOW);

    // Below 5000 characters the figures are not judged, even when none are given.
    EXPECT_EQ(assess_pace(pace, flat, 4999), "Text je příliš krátký na toto hodnocení");
    EXPECT_EQ(assess_pace({}, {}, 4999), "Text je příliš krátký na toto hodnocení");
    // At 5000 characters with no pace figures the assessment is empty rather than the too-short
    // message.
    EXPECT_EQ(assess_pace({}, flat, 5000), "");
    std::vector<double> zeros(10, 0.0);
    EXPECT_EQ(assess_pace(zeros, zeros, 5000), STATE_SHORT_LOW + " " + TREND_FLAT);
}

TEST(FrequencyPace, LongTextWithoutLettersGetsTheQuietestAssessment) {
    // Exactly 5000 characters, the shortest length that is judged, with no word in it; the default
    // of ten segments applies.
    std::u32string text(5000, U'.');
    auto pace = narrative_pace(text);
    auto density = event_density(text);
    EXPECT_EQ(pace, std::vector<double>(10, 0.0));
    EXPECT_EQ(density, std::vector<double>(10, 0.0));
    EXPECT_EQ(assess_pace(pace, density, text.size()), STATE_SHORT_LOW + " " + TREND_FLAT);
}

TEST(FrequencyPace, EmptySegmentsCountAsZeroInAverages) {
    // Seven one-word sentences: seven segments of pace 1.0, three empty ones of 0.0.
    std::u32string text = U"Šel. Šel. Šel. Šel. Šel. Šel. Šel.";
    auto pace = narrative_pace(text);
    EXPECT_EQ(pace, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

// The corpus decoded leniently, a short text and an empty one: the combined prose_figures must
// equal each measure computed alone, the assessment of build_frequency_data included.
TEST(ProseFigures, EqualTheSeparateMeasuresOnTheCorpus) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::u32string text :
         {from_utf8_lossy(bytes), std::u32string(U"Krátký text."), std::u32string()}) {
        auto f = prose_figures(text);
        EXPECT_EQ(f.lexical_diversity, lexical_diversity(text));
        EXPECT_EQ(f.pace, narrative_pace(text));
        EXPECT_EQ(f.event_density, event_density(text));
        EXPECT_EQ(f.pace_assessment, build_frequency_data(text).pace_assessment);
    }
}
