#pragma once
// Patterns over code points (PCRE2, 32-bit code units) with the product's own character classes:
// \w is letters, numerics and "_" (no combining marks), \d is Nd, \s is the product's whitespace,
// \b is the boundary of \w. Patterns are compiled once and are safe to share between threads.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace skribon {

struct RegexMatch {
    size_t start = 0;
    size_t end = 0;
    // Spans of the capture groups 1..n; a group that did not take part is {npos, npos}.
    std::vector<std::pair<size_t, size_t>> groups;
    bool group_matched(size_t i) const { return groups[i - 1].first != std::u32string_view::npos; }
};

class Regex {
public:
    enum Flags : unsigned { kNone = 0, kIgnoreCase = 1, kMultiline = 2, kDotAll = 4 };

    explicit Regex(std::u32string_view pattern, unsigned flags = kNone);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // First match starting at or after `pos`; lookbehind may look before `pos`.
    std::optional<RegexMatch> search(std::u32string_view text, size_t pos = 0) const;
    // Match anchored at `pos`.
    std::optional<RegexMatch> match_at(std::u32string_view text, size_t pos) const;
    // Whole text must match.
    bool full_match(std::u32string_view text) const;
    // Leftmost, non-overlapping matches; an empty match never repeats at one position.
    std::vector<RegexMatch> find_all(std::u32string_view text) const;
    // Pieces before, between and after the matches (capture groups are not included).
    std::vector<std::u32string_view> split(std::u32string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The pattern with the product's classes spelled out, as handed to PCRE2 (exposed for tests).
std::u32string translate_pattern(std::u32string_view pattern);

}  // namespace skribon
