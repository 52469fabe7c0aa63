#pragma once
// Text as code points: conversions at the edges and the character classes every analysis shares.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace skribon {

// Strict UTF-8 decoding; throws SkribonError on malformed input.
std::u32string from_utf8(std::string_view s);
// Decoding that cannot fail: invalid bytes become U+FFFD (for data that is already ours).
std::u32string from_utf8_lossy(std::string_view s);
bool is_valid_utf8(std::string_view s);
std::string to_utf8(std::u32string_view s);
// Appends one code point as UTF-8 without a temporary string (hot in rendering and writing).
inline void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
std::string to_utf8(char32_t c);

// Unicode whitespace as the product defines it (U+001C–U+001F included, U+200B not).
bool is_space(char32_t c);
// Letters of the five letter categories.
bool is_letter(char32_t c);
// Decimal digit (Nd).
bool is_decimal_digit(char32_t c);
// Has a numeric value (Nd, Nl, No, and letters such as CJK numerals).
bool is_numeric(char32_t c);
// Regex word character: letter, numeric or "_"; never a combining mark.
bool is_word_char(char32_t c);
// A character of a word token: a word character that is neither a decimal digit nor "_".
bool is_token_char(char32_t c);
bool is_upper(char32_t c);  // category Lu only: a titlecase letter is not upper-case

// Full Unicode lower-casing (one character may become several).
std::u32string to_lower(std::u32string_view s);
std::string to_lower_utf8(std::string_view s);
// Simple one-to-one case folding, as case-insensitive matching uses.
char32_t simple_fold(char32_t c);

// Equal texts, compared as memory: the standard comparison of code-point strings goes one code
// point at a time, and a save compares whole novels paragraph by paragraph.
inline bool same_text(std::u32string_view a, std::u32string_view b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char32_t)) == 0);
}

bool is_blank(std::u32string_view s);
std::u32string_view trim(std::u32string_view s);
std::string trim_utf8(std::string_view s);
// Splits on runs of whitespace, dropping empty pieces.
std::vector<std::u32string_view> split_whitespace(std::u32string_view s);
// Exact split at a separator, left to right, keeping empty pieces.
std::vector<std::u32string_view> split_exact(std::u32string_view s, std::u32string_view sep);

}  // namespace skribon
