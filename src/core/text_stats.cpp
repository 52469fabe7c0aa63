/*
 * Counts words as each step from whitespace into non-whitespace, counts code points, and derives
 * pages rounded to one decimal.
 */
#include "core/text_stats.hpp"

#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon {

TextStats compute_stats(std::u32string_view text) {
    TextStats s;
    bool in_word = false;
    for (char32_t c : text) {
        bool space = is_space(c);
        if (!space && !in_word) ++s.word_count;
        in_word = !space;
    }
    s.char_count = static_cast<int64_t>(text.size());
    // For example, 4500 code points give 4500 / 1800 = 2.5 pages.
    s.normostrana_count = round_to(static_cast<double>(s.char_count) / CHARS_PER_NORMOSTRANA, 1);
    return s;
}

}  // namespace skribon
