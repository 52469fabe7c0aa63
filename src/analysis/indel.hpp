#pragma once
// InDel similarity of two code-point strings: the distance counts single-character insertions
// and deletions, which is the two lengths minus twice their longest common subsequence. The
// subsequence length is computed bit-parallel, 64 characters of the first string per word.
#include <cstdint>
#include <string_view>
#include <vector>

namespace skribon {

// A fixed string, prepared once to be compared against many others.
class IndelPattern {
public:
    explicit IndelPattern(std::u32string_view a);
    size_t size() const { return size_; }
    size_t lcs_length(std::u32string_view b) const;
    size_t distance(std::u32string_view b) const { return size_ + b.size() - 2 * lcs_length(b); }
    // 100 × (1 − distance ÷ sum of lengths); 100 for two empty strings.
    double ratio(std::u32string_view b) const;
    // Whether ratio(b) ≥ threshold, decided on exact integers (no rounding at the boundary).
    bool similar(std::u32string_view b, double threshold) const;
    // The same, given char_signature(b), which rules most unlike strings out in O(1).
    bool similar(std::u32string_view b, double threshold, uint64_t b_signature) const;
    uint64_t signature() const { return signature_; }

private:
    const uint64_t* masks(char32_t c) const;

    size_t size_;
    size_t words_;
    uint64_t signature_;
    std::vector<char32_t> chars_;   // distinct characters of the string, sorted
    std::vector<uint64_t> masks_;   // words_ masks per character, in the order of chars_
};

// One bit per character present (hashed into 64 bits). Every character of one string whose bit
// the other lacks can take no part in a common subsequence, so the InDel distance is at least
// the number of differing bits.
uint64_t char_signature(std::u32string_view s);

size_t lcs_length(std::u32string_view a, std::u32string_view b);
size_t indel_distance(std::u32string_view a, std::u32string_view b);
double indel_ratio(std::u32string_view a, std::u32string_view b);

}  // namespace skribon
