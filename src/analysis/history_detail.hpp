#pragma once
// The steps of the version comparison, exposed for its tests and benchmark.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skribon::history_service::detail {

// The lower-cased words that the close-repetition detector reports in the text.
std::set<std::u32string> _repeated_words(std::u32string_view text);

// Unified-diff lines with zero context over the non-blank paragraphs of both texts.
std::vector<std::u32string> paragraph_diff(std::u32string_view a, std::u32string_view b);

}  // namespace skribon::history_service::detail
