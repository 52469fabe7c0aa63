/*
 * Maps each paragraph of the new text to one of the old. myers::diff_lines marks the paragraphs
 * that are equal in both texts. Inside every hunk between them, pair_block pairs removed with
 * inserted paragraphs by a dynamic programme over their similarities, keeping both orders.
 * similarity is a Dice coefficient over adjacent code-point pairs. diff_chars and map_position
 * work at the character level: the first gives characters dense ids for myers::diff, and the
 * second carries a position through the hunks that diff returns.
 */
#include "core/paragraph_alignment.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/unicode.hpp"

namespace skribon::alignment {

namespace {

// Blocks larger than this (removed × inserted) are paired by position: pairing by similarity
// costs their product.
constexpr size_t MAX_PAIRING_CELLS = 250'000;
// Two paragraphs this similar (or more) are one paragraph edited.
constexpr double PAIRING_THRESHOLD = 0.3;

// Pairs of (removed, inserted) indices inside one block, in order, maximising the total
// similarity of the pairs.
std::vector<std::pair<size_t, size_t>> pair_block(const std::u32string_view* removed, size_t n,
                                                  const std::u32string_view* inserted, size_t m) {
    std::vector<std::pair<size_t, size_t>> pairs;
    // There is nothing to pair when a hunk only removes or only inserts. Above the cell limit, the
    // first min(n, m) paragraphs pair by index: for 600 × 500, k pairs with k for every k < 500.
    if (n == 0 || m == 0) return pairs;
    if (n * m > MAX_PAIRING_CELLS) {
        for (size_t k = 0; k < std::min(n, m); ++k) pairs.emplace_back(k, k);
        return pairs;
    }
    std::vector<double> sim(n * m);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j) sim[i * m + j] = similarity(removed[i], inserted[j]);
    // best(i, j) is the largest total similarity over pairings of the first i removed and the
    // first j inserted paragraphs. A pair counts only at or above the threshold, so two paragraphs
    // of similarity 0.25 stay unpaired.
    std::vector<double> best((n + 1) * (m + 1), 0.0);
    auto B = [&](size_t i, size_t j) -> double& { return best[i * (m + 1) + j]; };
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            double v = std::max(B(i - 1, j), B(i, j - 1));
            double s = sim[(i - 1) * m + (j - 1)];
            if (s >= PAIRING_THRESHOLD) v = std::max(v, B(i - 1, j - 1) + s);
            B(i, j) = v;
        }
    // Walks back from (n, m), taking a diagonal step only where that cell's value came from a
    // pair. Exact equality holds because the comparison repeats the same sum that filled the cell.
    // Pairs come out last first and are reversed afterwards.
    for (size_t i = n, j = m; i > 0 && j > 0;) {
        double s = sim[(i - 1) * m + (j - 1)];
        if (s >= PAIRING_THRESHOLD && B(i, j) == B(i - 1, j - 1) + s) {
            pairs.emplace_back(i - 1, j - 1);
            --i;
            --j;
        } else if (B(i, j) == B(i - 1, j)) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

double similarity(std::u32string_view a, std::u32string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.empty() && b.empty()) return 1.0;
    // With fewer than two code points there is no character pair, so only equality counts.
    if (a.size() < 2 || b.size() < 2) return a == b ? 1.0 : 0.0;
    // Counts each pair of adjacent code points of a, packed into 64 bits. Each occurrence in b
    // uses up one count, so a repeated pair matches no more often than a has it.
    std::unordered_map<uint64_t, int> pairs;
    pairs.reserve(a.size());
    for (size_t i = 0; i + 1 < a.size(); ++i)
        ++pairs[(static_cast<uint64_t>(a[i]) << 32) | a[i + 1]];
    size_t common = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        auto it = pairs.find((static_cast<uint64_t>(b[i]) << 32) | b[i + 1]);
        if (it != pairs.end() && it->second > 0) {
            --it->second;
            ++common;
        }
    }
    // a and b have size − 1 pairs each, hence the divisor. "abc" and "abd" share only "ab" out of
    // 2 + 2 pairs, giving 2·1/4 = 0.5.
    return 2.0 * static_cast<double>(common) / static_cast<double>(a.size() + b.size() - 2);
}

ParagraphAlignment align_paragraphs(const std::vector<std::u32string_view>& a,
                                    const std::vector<std::u32string_view>& b) {
    ParagraphAlignment out;
    out.old_of_new.assign(b.size(), -1);
    out.block_of_new.assign(b.size(), {0, 0});
    size_t i = 0, j = 0;
    // Equal paragraphs before a hunk map one to one, with i and j advancing together; their
    // block_of_new stays {0, 0}.
    auto equal_until = [&](size_t a_end) {
        for (; i < a_end; ++i, ++j) out.old_of_new[j] = static_cast<long>(i);
    };
    for (const auto& h : myers::diff_lines(a, b)) {
        equal_until(h.a_start);
        for (size_t y = 0; y < h.b_count; ++y)
            out.block_of_new[h.b_start + y] = {h.b_start, h.b_start + h.b_count};
        // Indices from pair_block are relative to the hunk. Paragraphs of the hunk left unpaired
        // stay -1, counted as added.
        for (auto [x, y] :
             pair_block(a.data() + h.a_start, h.a_count, b.data() + h.b_start, h.b_count))
            out.old_of_new[h.b_start + y] = static_cast<long>(h.a_start + x);
        i = h.a_start + h.a_count;
        j = h.b_start + h.b_count;
    }
    // Maps the equal paragraphs after the last hunk.
    equal_until(a.size());
    return out;
}

std::vector<myers::Hunk> diff_chars(std::u32string_view a, std::u32string_view b) {
    // Ids are dense, made per call and shared by both texts, so equal characters get equal ids, as
    // myers::diff requires.
    std::unordered_map<char32_t, uint32_t> ids;
    auto symbols = [&](std::u32string_view s) {
        std::vector<uint32_t> out;
        out.reserve(s.size());
        for (char32_t c : s)
            out.push_back(ids.try_emplace(c, static_cast<uint32_t>(ids.size())).first->second);
        return out;
    };
    auto sa = symbols(a);
    auto sb = symbols(b);
    return myers::diff(sa, sb);
}

// Hunks are in order, and delta is how far equal text after the last passed hunk has moved. With
// one hunk {a 2+3, b 2+1}, position 6 maps to 4, position 3 maps to 2 and position 1 stays 1.
size_t map_position(const std::vector<myers::Hunk>& hunks, size_t pos) {
    long delta = 0;
    for (const auto& h : hunks) {
        if (pos < h.a_start) break;
        if (pos < h.a_start + h.a_count) return static_cast<size_t>(static_cast<long>(h.b_start));
        delta = static_cast<long>(h.b_start + h.b_count) - static_cast<long>(h.a_start + h.a_count);
    }
    return static_cast<size_t>(static_cast<long>(pos) + delta);
}

}  // namespace skribon::alignment
