#pragma once
// Which paragraph of an edited text is which paragraph of the text before: equal paragraphs by
// the line differ, and inside each block of differences the removed and inserted paragraphs
// paired by similarity of their texts (not by position), so an edited paragraph is found again
// even when paragraphs were added or removed around it.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/myers_diff.hpp"

namespace skribon::alignment {

struct ParagraphAlignment {
    // For each new paragraph, the old one it is (-1: added).
    std::vector<long> old_of_new;
    // For each new paragraph in a block of differences, that block's range of new paragraphs
    // ([first, end)); {0, 0} for a paragraph equal to its old one.
    std::vector<std::pair<size_t, size_t>> block_of_new;
};

ParagraphAlignment align_paragraphs(const std::vector<std::u32string_view>& old_paragraphs,
                                    const std::vector<std::u32string_view>& new_paragraphs);

// Similarity of two texts (trimmed) in [0, 1]: the Dice coefficient of their character pairs.
double similarity(std::u32string_view a, std::u32string_view b);

// Character-level differences of two texts.
std::vector<myers::Hunk> diff_chars(std::u32string_view a, std::u32string_view b);

// Where a position of `a` lands in `b` under the hunks: moved with the equal text around it; a
// position inside a changed stretch lands at the start of its replacement.
size_t map_position(const std::vector<myers::Hunk>& hunks, size_t pos);

}  // namespace skribon::alignment
