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

private:
    const uint64_t* masks(char32_t c) const;

    size_t size_;
    size_t words_;
    std::vector<char32_t> chars_;   // distinct characters of the string, sorted
    std::vector<uint64_t> masks_;   // words_ masks per character, in the order of chars_
};

size_t lcs_length(std::u32string_view a, std::u32string_view b);
size_t indel_distance(std::u32string_view a, std::u32string_view b);
double indel_ratio(std::u32string_view a, std::u32string_view b);

}  // namespace skribon
