#pragma once
// Line-sequence differ: Myers' O((N+M)·D) shortest edit script in linear space.
// Lines are compared exactly; the result lists the stretches of differences between the
// lines that stay equal.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skribon::myers {

// One maximal stretch of differences: a[a_start, a_start + a_count) is replaced by
// b[b_start, b_start + b_count). Indices are 0-based; one of the counts may be 0.
struct Hunk {
    size_t a_start = 0;
    size_t a_count = 0;
    size_t b_start = 0;
    size_t b_count = 0;
    bool operator==(const Hunk&) const = default;
};

// Differences between two sequences of symbols, in order. Equal sequences give no hunk.
// Symbols are small dense ids (as diff_lines makes them): the differ indexes tables by them.
std::vector<Hunk> diff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// The same for two sequences of lines; lines are first mapped to symbols so that the
// differ compares integers only.
std::vector<Hunk> diff_lines(const std::vector<std::u32string_view>& a,
                             const std::vector<std::u32string_view>& b);

}  // namespace skribon::myers
