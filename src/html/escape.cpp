/*
 * Maps the five characters & < > " ' to entities and passes everything else through. The UTF-32
 * overloads encode other code points as UTF-8, while the UTF-8 overload copies other bytes
 * unchanged.
 */
#include "html/escape.hpp"

#include "core/unicode.hpp"

namespace skribon::html {

namespace {

// The entity for an escaped character, or nothing.
const char* entity(char32_t c) {
    switch (c) {
        case U'&':
            return "&amp;";
        case U'<':
            return "&lt;";
        case U'>':
            return "&gt;";
        case U'"':
            return "&quot;";
        case U'\'':
            return "&#x27;";
        default:
            return nullptr;
    }
}

}  // namespace

void append_escaped(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        if (const char* e = entity(c))
            out += e;
        else
            append_utf8(out, c);
    }
}

std::string escape_html(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

std::string escape_html(std::string_view utf8_text) {
    std::string out;
    out.reserve(utf8_text.size() + utf8_text.size() / 8);
    for (char c : utf8_text) {
        // The cast keeps the bytes of multi-byte sequences at 128 to 255, where no case matches,
        // so those sequences are copied intact.
        if (const char* e = entity(static_cast<unsigned char>(c)))
            out += e;
        else
            out += c;
    }
    return out;
}

}  // namespace skribon::html
