/*
 * Checks the paragraph diff behind version history. Worked cases fix the exact hunk headers and
 * lines. Random symbol sequences check that the Myers differ keeps a longest common subsequence,
 * measured against a dynamic-programming table. Random edits to runs of the corpus novel check
 * that replaying the hunks onto the old paragraphs gives the new ones. The helpers parse and apply
 * zero-context hunks and join paragraphs with blank lines, so that split_paragraphs reads the same
 * paragraphs back. A last table fixes the average sentence length.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "analysis/history_detail.hpp"
#include "analysis/history_service.hpp"
#include "analysis/text_model.hpp"
#include "core/myers_diff.hpp"
#include "core/unicode.hpp"

using namespace skribon;
using history_service::detail::paragraph_diff;

namespace {

std::vector<std::string> diff_lines(const std::u32string& a, const std::u32string& b) {
    std::vector<std::string> out;
    for (const auto& l : paragraph_diff(a, b)) out.push_back(to_utf8(l));
    return out;
}

// "{start}" or "{start},{count}" as a header writes a range.
std::pair<size_t, size_t> parse_range(const std::string& r) {
    // "2" gives {2, 1} and "1,0" gives {1, 0}; std::stoul throws on a start that is not a number.
    auto comma = r.find(',');
    if (comma == std::string::npos) return {std::stoul(r), 1};
    return {std::stoul(r.substr(0, comma)), std::stoul(r.substr(comma + 1))};
}

// Applies unified hunks with zero context to a's lines, checking every removed line.
std::vector<std::u32string> apply_hunks(const std::vector<std::u32string>& a,
                                        const std::vector<std::u32string>& diff) {
    // Each hunk copies the untouched lines before it, checks and skips its removed lines, then
    // appends its added lines; checking the header's new start against the lines already written
    // makes a wrong offset fail even when the text comes out right.
    std::vector<std::u32string> out;
    size_t next = 0;  // first line of a not yet copied
    size_t i = 0;
    while (i < diff.size()) {
        std::string header = to_utf8(diff[i++]);
        std::istringstream hs(header);
        std::string at1, old_r, new_r, at2;
        hs >> at1 >> old_r >> new_r >> at2;
        if (at1 != "@@" || at2 != "@@" || old_r[0] != '-' || new_r[0] != '+') {
            ADD_FAILURE() << "bad header " << header;
            return {};
        }
        auto [os, oc] = parse_range(old_r.substr(1));
        auto [ns, nc] = parse_range(new_r.substr(1));
        size_t from = oc == 0 ? os : os - 1;  // an empty range names the line before
        // Hunks must come in order and must not overlap.
        EXPECT_GE(from, next) << header;
        while (next < from) out.push_back(a[next++]);
        for (size_t k = 0; k < oc; ++k, ++next, ++i) {
            EXPECT_EQ(diff[i].substr(0, 1), U"-");
            EXPECT_EQ(diff[i].substr(1), a[next]);
        }
        // An empty new range names the line before, so "@@ -2 +1,0 @@" requires exactly one line
        // already written.
        EXPECT_EQ(out.size(), nc == 0 ? ns : ns - 1) << header;
        for (size_t k = 0; k < nc; ++k, ++i) {
            EXPECT_EQ(diff[i].substr(0, 1), U"+");
            out.push_back(diff[i].substr(1));
        }
    }
    while (next < a.size()) out.push_back(a[next++]);
    return out;
}

std::u32string join(const std::vector<std::u32string>& ps) {
    std::u32string s;
    // The blank-line separator matches the paragraph split, which the corpus test relies on when
    // it diffs the joined texts.
    for (size_t i = 0; i < ps.size(); ++i) s += (i ? U"\n\n" : U"") + ps[i];
    return s;
}

std::vector<std::u32string> paragraphs(const std::u32string& text) {
    std::vector<std::u32string> out;
    for (auto p : style_service::split_paragraphs(text)) out.emplace_back(p);
    return out;
}

// Reference table in O(|a|·|b|): t[i][j] is the longest common subsequence of the first i symbols
// of a and the first j symbols of b.
size_t lcs_length(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            t[i][j] =
                a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

}  // namespace

TEST(HistoryDiff, WorkedExamples) {
    struct Case {
        std::u32string a, b;
        std::vector<std::string> want;
    };
    // A single-line range omits its count, and an empty old side reads "-0,0". Text of only
    // whitespace has no paragraphs. A paragraph starting with "-" or "+" keeps that character
    // after the hunk's sign.
    const std::vector<Case> cases = {
        {U"p1\n\np2\n\np3", U"p1\n\nX\n\np3", {"@@ -2 +2 @@", "-p2", "+X"}},
        {U"p1\n\np2\n\np3", U"p1\n\np3", {"@@ -2 +1,0 @@", "-p2"}},
        {U"p1\n\np2\n\np3", U"p1\n\nN\n\np2\n\np3", {"@@ -1,0 +2 @@", "+N"}},
        {U"", U"p1\n\np2\n\np3", {"@@ -0,0 +1,3 @@", "+p1", "+p2", "+p3"}},
        {U"  \n\n\n\n", U"p1\n\np2\n\np3", {"@@ -0,0 +1,3 @@", "+p1", "+p2", "+p3"}},
        {U"p1\n\np2\n\np3", U"", {"@@ -1,3 +0,0 @@", "-p1", "-p2", "-p3"}},
        {U"a\n\nb\n\nc\n\nd", U"a\n\nx\n\ny\n\nd", {"@@ -2,2 +2,2 @@", "-b", "-c", "+x", "+y"}},
        {U"p1\n\np2\n\np3\n\np4",
         U"X\n\np2\n\nY\n\nZ\n\np4",
         {"@@ -1 +1 @@", "-p1", "+X", "@@ -3 +3,2 @@", "-p3", "+Y", "+Z"}},
        {U"a\n\n---", U"a", {"@@ -2 +1,0 @@", "----"}},
        {U"a", U"a\n\n++x", {"@@ -1,0 +2 @@", "+++x"}},
        // Blank paragraphs never show; case, whitespace and inner line feeds do.
        {U"a\n\nb", U"a\n\n\n\n \n\nb\n\n", {}},
        {U"a\n\nb", U"A\n\nb ", {"@@ -1,2 +1,2 @@", "-a", "-b", "+A", "+b "}},
        {U"x\ny", U"x\nz", {"@@ -1 +1 @@", "-x\ny", "+x\nz"}},
        {U"", U"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(diff_lines(c.a, c.b), c.want) << to_utf8(c.a) << " | " << to_utf8(c.b);
}

TEST(HistoryDiff, DifferFindsALongestCommonSubsequence) {
    // Small alphabets force many equal symbols and many equally good alignments.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Odd rounds draw from three symbols and even rounds from six; lengths from 0 to 14
        // include empty sides.
        std::uniform_int_distribution<int> len(0, 14), sym(0, round % 2 ? 2 : 5);
        std::vector<uint32_t> a(len(rng)), b(len(rng));
        for (auto& x : a) x = sym(rng);
        for (auto& x : b) x = sym(rng);
        size_t removed = 0;
        auto hunks = myers::diff(a, b);
        for (size_t k = 0; k < hunks.size(); ++k) {
            const auto& h = hunks[k];
            EXPECT_TRUE(h.a_count + h.b_count > 0);
            if (k > 0) {  // hunks are separated by at least one equal symbol
                EXPECT_GT(h.a_start, hunks[k - 1].a_start + hunks[k - 1].a_count);
                EXPECT_GT(h.b_start, hunks[k - 1].b_start + hunks[k - 1].b_count);
            }
            removed += h.a_count;
        }
        // Every symbol of a that no hunk removes is matched, so the kept count is the length of a
        // common subsequence; equality with the table shows it is a longest one.
        EXPECT_EQ(a.size() - removed, lcs_length(a, b)) << "round " << round;
    }
}

TEST(HistoryDiff, HunksTurnOldParagraphsIntoNewOnCorpusEdits) {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto all = paragraphs(from_utf8(ss.str()));
    ASSERT_GT(all.size(), 300u);
    std::mt19937 rng(2024);
    for (int round = 0; round < 30; ++round) {
        // The window is at most 40 + 29·2 = 98 paragraphs, so a start no later than 120 before the
        // end keeps it inside the novel.
        std::uniform_int_distribution<size_t> start(0, all.size() - 120);
        size_t s = start(rng);
        std::vector<std::u32string> a(all.begin() + s, all.begin() + s + 40 + round * 2);
        std::vector<std::u32string> b = a;
        std::uniform_int_distribution<int> op(0, 4);
        int edits = 1 + round % 12;
        for (int e = 0; e < edits; ++e) {
            // Deletions can empty b; the range then collapses to {0}, and each operation that
            // needs an element checks the size first.
            std::uniform_int_distribution<size_t> at(0, b.empty() ? 0 : b.size() - 1);
            size_t i = at(rng);
            switch (op(rng)) {
                case 0:
                    if (!b.empty()) b.erase(b.begin() + i);
                    break;
                case 1:
                    b.insert(b.begin() + i, U"Nový odstavec " + std::u32string(1, U'a' + e));
                    break;
                case 2:
                    if (!b.empty()) b[i] += U" Doplněno.";
                    break;
                case 3:
                    // The partner wraps modulo the size and can equal i in a short b, which makes
                    // the swap a no-op.
                    if (b.size() > 1) std::swap(b[i], b[(i + 7) % b.size()]);
                    break;
                case 4:
                    // Takes a paragraph from elsewhere in the novel, wrapping modulo its length;
                    // it may duplicate a paragraph already in b.
                    b.insert(b.begin() + i, all[(s + 500 + e) % all.size()]);
                    break;
            }
        }
        auto diff = paragraph_diff(join(a), join(b));
        EXPECT_EQ(apply_hunks(a, diff), b) << "round " << round;
    }
}

TEST(HistoryDiff, AverageSentenceLength) {
    struct Case {
        std::u32string text;
        double want;
    };
    // In these expected values "Ahoj. Jak se máš? Dobře!" is 5 words in 3 sentences, 1.7 to one
    // decimal. The number in "Rok 2024." is not a word, giving 4/2 = 2.0, yet "2024." alone still
    // closes a sentence (2/3 gives 0.7).
    for (const auto& c : std::vector<Case>{{U"Ahoj. Jak se máš? Dobře!", 1.7},
                                           {U"Rok 2024. Byl to rok.", 2.0},
                                           {U"Kapitola 1\n\nByl večer.", 3.0},
                                           {U"Konec. 2024. Začátek.", 0.7},
                                           {U"", 0.0},
                                           {U"...", 0.0},
                                           {U"  \n\n ", 0.0},
                                           {U"Bez tečky na konci", 4.0},
                                           {U"Jedna. Dvě slova", 1.5}})
        EXPECT_DOUBLE_EQ(history_service::average_sentence_length(c.text), c.want)
            << to_utf8(c.text);
}
