#pragma once
// Size limits on what the program takes in, each far above any real manuscript (a novel of a
// million words written in a word processor stays well inside all of them). They keep hostile or
// damaged input from taking the machine's memory; each is checked before the work it guards.
#include <cstddef>
#include <cstdint>
#include <string>

namespace skribon::limits {

// An uploaded file (DOCX, TXT, DOC), in bytes.
inline constexpr std::size_t MAX_UPLOAD_BYTES = 100u * 1024 * 1024;
// A whole request body (uploads and edit saves), in bytes.
inline constexpr std::size_t MAX_REQUEST_BYTES = 128u * 1024 * 1024;
// One part of a DOCX package once unpacked, in bytes.
inline constexpr std::size_t MAX_DOCX_PART_BYTES = 128u * 1024 * 1024;
// All the parts of one DOCX package that are read, unpacked, in bytes.
inline constexpr std::size_t MAX_DOCX_TOTAL_BYTES = 192u * 1024 * 1024;
// The text of a manuscript, in characters (code points): about 2.5 million words.
inline constexpr std::size_t MAX_TEXT_CHARS = 16'000'000;
// A word added to the whitelist, in characters.
inline constexpr std::size_t MAX_WHITELIST_WORD_CHARS = 200;
// The key of a dismissed finding, in bytes.
inline constexpr std::size_t MAX_DISMISS_KEY_BYTES = 2000;
// A custom crutch word or cliché phrase, in characters.
inline constexpr std::size_t MAX_CUSTOM_PHRASE_CHARS = 300;

// "100 MB" style sizes for the messages.
inline std::string megabytes(std::size_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// "16 000 000" with the thin grouping a Czech reader expects.
inline std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u00a0";
        out += digits[i];
    }
    return out;
}

}  // namespace skribon::limits
