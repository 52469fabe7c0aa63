#pragma once
// The three figures every version carries: words, code points and standard manuscript pages.
#include <cstdint>
#include <string_view>

namespace skribon {

// Characters per standard manuscript page (normostrana).
inline constexpr int CHARS_PER_NORMOSTRANA = 1800;

struct TextStats {
    int64_t word_count = 0;        // pieces left after splitting on whitespace runs
    int64_t char_count = 0;        // code points, line feeds included
    double normostrana_count = 0;  // char_count / 1800, one decimal
};

TextStats compute_stats(std::u32string_view text);

}  // namespace skribon
