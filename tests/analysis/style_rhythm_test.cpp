#include <gtest/gtest.h>

#include <random>

#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/unicode.hpp"

using namespace skribon;
using namespace skribon::style_service;
using namespace skribon::style_service::detail;

namespace {

// A paragraph of sentences "x x … x." with the given word counts, and each sentence's span.
struct Built {
    std::u32string text;
    std::vector<std::pair<size_t, size_t>> spans;
};

Built sentences(const std::vector<size_t>& counts) {
    Built b;
    for (size_t n : counts) {
        if (!b.text.empty()) b.text += U" ";
        size_t start = b.text.size();
        for (size_t k = 0; k < n; ++k) b.text += k ? U" slovo" : U"Slovo";
        b.text += U".";
        b.spans.emplace_back(start, b.text.size());
    }
    return b;
}

}  // namespace

TEST(StyleRhythm, SentenceSpans) {
    using S = SentenceSpan;
    struct Case {
        std::u32string paragraph;
        std::vector<S> want;
    };
    const std::vector<Case> cases = {
        // Leading quote and dash skipped, "?!" one run, "…" no end, word-less pieces dropped.
        {U"„Ahoj,“ řekl. – Kam jdeš?! Domů… 3 kočky spí. 12.5 ... ",
         {{1, 13, 2}, {16, 26, 2}, {27, 45, 3}}},
        // No final punctuation still ends a sentence; a line feed does not.
        {U"Jedna věta\na dál", {{0, 16, 4}}},
        {U"Ano. Ne", {{0, 4, 1}, {5, 7, 1}}},
        // The start may be a digit.
        {U"Bylo jich. 5 psů.", {{0, 10, 2}, {11, 17, 1}}},
        {U"", {}},
        {U"...", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(_sentence_spans(c.paragraph), c.want) << to_utf8(c.paragraph);
}

TEST(StyleRhythm, MonotonousRuns) {
    struct Want {
        size_t first, last;  // sentence indices covered
        std::string note;
    };
    struct Case {
        std::vector<size_t> counts;
        std::vector<Want> want;
    };
    const std::string tail = " slov) – zkus délku vět víc prostřídat.";
    const std::vector<Case> cases = {
        // The run from the first sentence is too short on average; the next one qualifies.
        {{3, 6, 6, 6, 6}, {{1, 4, "4 věty za sebou mají hodně podobnou délku (kolem 6" + tail}}},
        // Spread exactly 3 is allowed; the mean 7.5 rounds to 8; the scan goes on after it.
        {{6, 7, 8, 9, 10, 11},
         {{0, 3, "4 věty za sebou mají hodně podobnou délku (kolem 8" + tail}}},
        {{6, 6, 7, 7}, {{0, 3, "4 věty za sebou mají hodně podobnou délku (kolem 6" + tail}}},
        {{6, 6, 6, 10}, {}},
        {{8, 8, 8, 8, 8, 8, 8, 8},
         {{0, 7, "8 vět za sebou má hodně podobnou délku (kolem 8" + tail}}},
        {{2, 3, 2, 3, 2, 3}, {}},
        // A rejected run leaves room for a shorter one inside it.
        {{2, 5, 5, 5, 8, 8, 8, 8},
         {{1, 7, "7 vět za sebou má hodně podobnou délku (kolem 7" + tail}}},
        {{2, 5, 5, 5, 9, 9, 9, 9},
         {{4, 7, "4 věty za sebou mají hodně podobnou délku (kolem 9" + tail}}},
        {{6, 6, 6, 6, 2, 7, 7, 7, 7}, {{0, 3, ""}, {5, 8, ""}}},
    };
    for (const auto& c : cases) {
        Built b = sentences(c.counts);
        std::u32string text = U"Nadpis\n\n\n\n" + b.text;
        const size_t offset = 10;
        auto got = detect_sentence_monotony(text);
        ASSERT_EQ(got.size(), c.want.size()) << to_utf8(b.text);
        for (size_t i = 0; i < got.size(); ++i) {
            size_t start = b.spans[c.want[i].first].first + offset;
            size_t end = b.spans[c.want[i].last].second + offset;
            EXPECT_EQ(got[i].category, "jednotvara_delka_vet");
            EXPECT_EQ(got[i].start, static_cast<long>(start));
            EXPECT_EQ(got[i].end, static_cast<long>(end));
            EXPECT_EQ(got[i].para, 2);
            EXPECT_EQ(got[i].para_offset, static_cast<long>(start - offset));
            if (!c.want[i].note.empty()) {
                EXPECT_EQ(got[i].note, c.want[i].note);
            }
        }
        // The paragraph procedure gives the same on its own.
        auto alone = _paragraph_sentence_monotony(text, b.text, offset);
        ASSERT_EQ(alone.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(to_json(alone[i]), to_json(got[i]));
    }
}

TEST(StyleRhythm, RunsStayWithinAParagraph) {
    Built a = sentences({8, 8, 8, 8});
    auto got = detect_sentence_monotony(a.text + U"\n\n" + a.text);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].para, 0);
    EXPECT_EQ(got[1].para, 1);
    EXPECT_EQ(got[1].para_offset, 0);
}

TEST(StyleRhythm, LongSentences) {
    EXPECT_TRUE(detect_long_sentences(sentences({40}).text).empty());
    auto got = detect_long_sentences(U"Krátká.\n\n" + sentences({41}).text + U" Krátká.");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].category, "dlouha_veta");
    EXPECT_EQ(got[0].note, "Věta má 41 slov – subjektivní dojem, zvaž rozdělení na kratší celky.");
    EXPECT_EQ(got[0].start, 9);
    EXPECT_EQ(got[0].para, 1);
    EXPECT_EQ(got[0].para_offset, 0);
}

TEST(StyleRhythm, TextIsCutAtOneHundredCodePoints) {
    // 40 one-letter words and one long word: 100 or 101 code points with the full stop.
    for (size_t long_word : {19u, 20u}) {
        std::u32string sentence;
        for (int k = 0; k < 40; ++k) sentence += U"x ";
        sentence += std::u32string(long_word, U'ž') + U".";
        auto got = detect_long_sentences(U"\n\n" + sentence + U"\n\nDál.");
        ASSERT_EQ(got.size(), 1u);
        std::u32string want = sentence.size() <= 100 ? sentence : sentence.substr(0, 100) + U"…";
        EXPECT_EQ(got[0].text, to_utf8(want)) << sentence.size();
        // Radius 0: the stretch itself, with "…" where the text goes on.
        EXPECT_EQ(got[0].context, to_utf8(U"…" + sentence + U"…"));
    }
}

// The runs, grown sentence by sentence exactly as described, against the detector's sliding
// window, on random paragraphs.
TEST(StyleRhythm, RunsMatchTheGreedyDefinition) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<size_t> count(1, 12), length(0, 30);
    size_t reported = 0;
    for (int round = 0; round < 500; ++round) {
        std::vector<size_t> counts(length(rng));
        for (auto& c : counts) c = count(rng) / 2 + 4;  // mostly close lengths around 6
        std::vector<std::pair<size_t, size_t>> want;
        for (size_t i = 0; i < counts.size();) {
            size_t lo = counts[i], hi = counts[i], sum = counts[i], j = i + 1;
            for (; j < counts.size(); ++j) {
                size_t nlo = std::min(lo, counts[j]), nhi = std::max(hi, counts[j]);
                if (nhi - nlo > 3) break;
                lo = nlo, hi = nhi, sum += counts[j];
            }
            if (j - i >= 4 && sum >= 6 * (j - i)) {
                want.emplace_back(i, j - 1);
                i = j;
            } else {
                ++i;
            }
        }
        Built b = sentences(counts);
        std::vector<std::pair<size_t, size_t>> got;
        for (const auto& f : detect_sentence_monotony(b.text)) {
            size_t first = 0, last = 0;
            while (b.spans[first].first != static_cast<size_t>(*f.start)) ++first;
            while (b.spans[last].second != static_cast<size_t>(*f.end)) ++last;
            got.emplace_back(first, last);
        }
        ASSERT_EQ(got, want) << round;
        reported += want.size();
    }
    EXPECT_GT(reported, 100u);
}
