/*
 * Decodes UTF-8 into code points strictly, leniently or for validation only, all through one
 * decoder that rejects overlong forms, surrogates and values above U+10FFFF, and encodes back
 * through append_utf8. The character classes answer ASCII directly and ask ICU about everything
 * else. Lower-casing maps one character at a time and hands the whole string to ICU only for
 * characters whose result is not one-to-one or depends on context. Trimming and splitting return
 * views into their argument, so the source string must outlive the result.
 */
#include "core/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/error.hpp"

namespace skribon {

namespace {

// Returns the decoded code point and advances i, or returns -1 on a malformed sequence.
long decode_one(std::string_view s, size_t& i) {
    // Bytes below 0x80 are a whole character. i must be below s.size() on entry.
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 to FF only values
    // above U+10FFFF, so they fail here, as do stray continuation bytes 80 to BF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    // A sequence cut off by the end of the input fails without reading past it.
    if (i + len > s.size()) return -1;
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms, such as E0 80 80, which decodes to 0 and is below the minimum
    // of 0x800, as well as UTF-16 surrogates and values beyond U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += len;
    return static_cast<long>(cp);
}


}  // namespace

std::u32string from_utf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        long cp = decode_one(s, i);
        if (cp < 0) throw SkribonError("Text není platné UTF-8.");
        out.push_back(static_cast<char32_t>(cp));
    }
    return out;
}

std::u32string from_utf8_lossy(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        long cp = decode_one(s, i);
        // Each failed lead byte becomes one U+FFFD and decoding resumes at the next byte. A
        // trailing E2 82 therefore gives two replacements: E2 fails as truncated, then 82 fails as
        // a bare continuation byte.
        if (cp < 0) {
            out.push_back(U'\uFFFD');
            ++i;
        } else {
            out.push_back(static_cast<char32_t>(cp));
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();)
        if (decode_one(s, i) < 0) return false;
    return true;
}

std::string to_utf8(std::u32string_view s) {
    std::string out;
    // Reserves one byte per code point plus a quarter as a guess; append_utf8 grows the string if
    // the text needs more.
    out.reserve(s.size() + s.size() / 4);
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

std::string to_utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

bool is_space(char32_t c) {
    // In ASCII this covers tab, line feed, vertical tab, form feed, carriage return, the
    // separators 1C to 1F and space.
    if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    // No code point from 0x21 to 0x84 is whitespace, so these skip the switch.
    if (c < 0x85) return false;
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_letter(char32_t c) {
    // OR-ing 0x20 maps A–Z onto a–z, so one range test covers both cases.
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & U_GC_L_MASK) != 0;
}

bool is_decimal_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    // Any character that ICU gives a numeric value counts, not only decimal digits.
    return u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE;
}

bool is_word_char(char32_t c) {
    if (c < 0x80)
        return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    // Outside ASCII "_" is not included, and combining marks are neither letters nor numeric.
    return is_letter(c) || is_numeric(c);
}

bool is_token_char(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    // For example, a Roman numeral has a numeric value but is not Nd, so it is a token character,
    // while a non-ASCII decimal digit is not.
    return is_letter(c) || (is_numeric(c) && !is_decimal_digit(c));
}

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_charType(static_cast<UChar32>(c)) == U_UPPERCASE_LETTER;
}

namespace {

// Builds UTF-16 by hand, lets u_strToLower with the root locale ("") do full, context-aware
// lower-casing, and reassembles surrogate pairs into code points.
std::u32string icu_lower(std::u32string_view s) {
    std::u16string in16;
    in16.reserve(s.size());
    for (char32_t d : s) {
        if (d >= 0x10000) {
            in16.push_back(static_cast<char16_t>(0xD800 + ((d - 0x10000) >> 10)));
            in16.push_back(static_cast<char16_t>(0xDC00 + ((d - 0x10000) & 0x3FF)));
        } else {
            in16.push_back(static_cast<char16_t>(d));
        }
    }
    // Three units per input unit plus 8 leaves room for expansions. A result that still does not
    // fit sets an error and ends in the exception below.
    std::u16string res(in16.size() * 3 + 8, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = u_strToLower(reinterpret_cast<UChar*>(res.data()), static_cast<int32_t>(res.size()),
                             reinterpret_cast<const UChar*>(in16.data()),
                             static_cast<int32_t>(in16.size()), "", &err);
    if (U_FAILURE(err)) throw SkribonError("Převod na malá písmena selhal.");
    res.resize(n);
    std::u32string out;
    out.reserve(res.size());
    for (size_t i = 0; i < res.size(); ++i) {
        char32_t u = res[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < res.size()) {
            u = 0x10000 + ((u - 0xD800) << 10) + (res[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(u);
    }
    return out;
}

}  // namespace

// Stays in the per-character loop until it meets U+0130 or U+03A3.
std::u32string to_lower(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size());
    // Per character, full lower-casing equals the simple mapping except for U+0130, which
    // expands, and capital sigma, whose form depends on its neighbours; ICU handles those.
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else if (c == 0x130 || c == 0x3A3) {
            // The partial output is dropped and the whole text goes to ICU, because the sigma rule
            // looks at characters before and after this one.
            return icu_lower(s);
        } else {
            out.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        }
    }
    return out;
}

// Uses the lossy decoder, so invalid bytes come back as the UTF-8 of U+FFFD instead of throwing.
std::string to_lower_utf8(std::string_view s) { return to_utf8(to_lower(from_utf8_lossy(s))); }

char32_t simple_fold(char32_t c) {
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

bool is_blank(std::u32string_view s) {
    for (char32_t c : s)
        if (!is_space(c)) return false;
    return true;
}

// An all-whitespace or empty input gives an empty view.
std::u32string_view trim(std::u32string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_space(s[b])) ++b;
    while (e > b && is_space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string trim_utf8(std::string_view s) { return to_utf8(trim(from_utf8_lossy(s))); }

// Leading, trailing and repeated whitespace produce no empty pieces; a blank input gives an empty
// vector.
std::vector<std::u32string_view> split_whitespace(std::u32string_view s) {
    std::vector<std::u32string_view> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        while (i < n && is_space(s[i])) ++i;
        size_t b = i;
        while (i < n && !is_space(s[i])) ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// Returns views into s. "a,,b" split at "," gives "a", "" and "b".
std::vector<std::u32string_view> split_exact(std::u32string_view s, std::u32string_view sep) {
    std::vector<std::u32string_view> out;
    size_t b = 0;
    while (true) {
        size_t p = s.find(sep, b);
        if (p == std::u32string_view::npos) break;
        out.push_back(s.substr(b, p - b));
        b = p + sep.size();
    }
    // The piece after the last separator is always added, so n separators give n + 1 pieces, and
    // an empty s gives one empty piece.
    out.push_back(s.substr(b));
    return out;
}

}  // namespace skribon
