// The text decoder on any bytes: the result is code points only (no surrogates, nothing above
// U+10FFFF), holds no carriage return, and is never longer than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "documents/document_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u32string text = skribon::document_parser::decode_text(bytes);
    if (text.size() > size) std::abort();
    for (char32_t c : text)
        if (c == U'\r' || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();
    return 0;
}
