/*
 * Computes the InDel distance and similarity of code-point strings. An IndelPattern turns its
 * fixed string into per-character bit masks and a 64-bit character signature. lcs_length runs the
 * bit-parallel LCS against another string, and distance, ratio and similar are derived from that
 * length. similar first tries to reject a pair with a cheap lower bound, so the LCS runs only for
 * pairs that pass. Each free function builds a throwaway pattern for a one-off comparison.
 */
#include "analysis/indel.hpp"

#include <algorithm>
#include <bit>

namespace skribon {

uint64_t char_signature(std::u32string_view s) {
    uint64_t sig = 0;
    // Each code point is multiplied by an odd 32-bit constant, and the top six bits of the product
    // pick one of 64 bits. Equal characters therefore always set the same bit.
    for (char32_t c : s) sig |= uint64_t{1} << ((static_cast<uint32_t>(c) * 0x9E3779B1u) >> 26);
    return sig;
}

// words_ is the length in 64-bit words, rounded up, so 70 characters need 2. For "abca", chars_
// becomes a, b, c, and the mask of a has bits 0 and 3 set.
IndelPattern::IndelPattern(std::u32string_view a)
    : size_(a.size()),
      words_((a.size() + 63) / 64),
      signature_(char_signature(a)),
      chars_(a.begin(), a.end()) {
    std::sort(chars_.begin(), chars_.end());
    chars_.erase(std::unique(chars_.begin(), chars_.end()), chars_.end());
    masks_.assign(chars_.size() * words_, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        size_t c = std::lower_bound(chars_.begin(), chars_.end(), a[i]) - chars_.begin();
        masks_[c * words_ + i / 64] |= uint64_t{1} << (i % 64);
    }
}

const uint64_t* IndelPattern::masks(char32_t c) const {
    auto it = std::lower_bound(chars_.begin(), chars_.end(), c);
    // Returns null for a character the pattern lacks, and callers then skip it.
    if (it == chars_.end() || *it != c) return nullptr;
    return masks_.data() + (it - chars_.begin()) * words_;
}

size_t IndelPattern::lcs_length(std::u32string_view b) const {
    if (size_ == 0 || b.empty()) return 0;
    // Allison–Dix / Hyyrö: zero bits of S mark the common subsequence found so far.
    if (words_ == 1) {  // the usual case for words and names, without any allocation
        uint64_t s = ~uint64_t{0};
        for (char32_t c : b) {
            const uint64_t* m = masks(c);
            if (!m) continue;
            uint64_t u = s & *m;
            s = (s + u) | (s - u);
        }
        // Only the low size_ bits belong to the pattern. The special case for 64 avoids a shift by
        // 64, which is undefined.
        uint64_t valid = size_ == 64 ? ~uint64_t{0} : (uint64_t{1} << size_) - 1;
        return std::popcount(~s & valid);
    }
    std::vector<uint64_t> s(words_, ~uint64_t{0});
    for (char32_t c : b) {
        const uint64_t* m = masks(c);
        if (!m) continue;  // no match: S + 0 | S - 0 leaves S unchanged
        uint64_t carry = 0;
        // The addition carries from word to word, lowest word first. The subtraction never
        // borrows, because u holds only bits that are already set in s[w].
        for (size_t w = 0; w < words_; ++w) {
            uint64_t u = s[w] & m[w];
            uint64_t sum = s[w] + u;
            uint64_t c1 = sum < s[w];
            uint64_t x = sum + carry;
            uint64_t c2 = x < sum;
            carry = c1 | c2;
            s[w] = x | (s[w] - u);
        }
    }
    size_t lcs = 0;
    for (size_t w = 0; w < words_; ++w) {
        uint64_t valid = (w + 1 < words_ || size_ % 64 == 0) ? ~uint64_t{0}
                                                             : (uint64_t{1} << (size_ % 64)) - 1;
        lcs += std::popcount(~s[w] & valid);
    }
    return lcs;
}

double IndelPattern::ratio(std::u32string_view b) const {
    // Example: "abc" against "abd" has an LCS of 2, a distance of 3 + 3 − 4 = 2, and a ratio of
    // 100 × (1 − 2/6) ≈ 66.7.
    size_t total = size_ + b.size();
    if (total == 0) return 100.0;
    return 100.0 * (1.0 - static_cast<double>(distance(b)) / static_cast<double>(total));
}

bool IndelPattern::similar(std::u32string_view b, double threshold) const {
    return similar(b, threshold, char_signature(b));
}

bool IndelPattern::similar(std::u32string_view b, double threshold, uint64_t b_signature) const {
    size_t total = size_ + b.size();
    if (total == 0) return 100.0 >= threshold;
    // The distance is at least the difference of the lengths: reject early when even that is
    // too much.
    size_t least = size_ > b.size() ? size_ - b.size() : b.size() - size_;
    least = std::max<size_t>(least, std::popcount(signature_ ^ b_signature));
    // Both sides are compared multiplied out instead of divided. Example: lengths 5 and 9 give a
    // total of 14 and a bound of at least 4. At threshold 80 the test 100 × 10 ≥ 80 × 14 fails
    // (1000 < 1120), so no LCS is computed.
    auto reaches = [&](size_t d) {
        return 100.0 * static_cast<double>(total - d) >= threshold * static_cast<double>(total);
    };
    if (!reaches(least)) return false;
    return reaches(distance(b));
}

size_t lcs_length(std::u32string_view a, std::u32string_view b) {
    return IndelPattern(a).lcs_length(b);
}

size_t indel_distance(std::u32string_view a, std::u32string_view b) {
    return IndelPattern(a).distance(b);
}

double indel_ratio(std::u32string_view a, std::u32string_view b) {
    return IndelPattern(a).ratio(b);
}

}  // namespace skribon
