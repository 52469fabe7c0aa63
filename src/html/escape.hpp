#pragma once
// The one HTML escaping of the program: & < > " ' as &amp; &lt; &gt; &quot; &#x27;, fit for
// element content and attribute values alike.
#include <string>
#include <string_view>

namespace skribon::html {

void append_escaped(std::string& out, std::u32string_view text);
std::string escape_html(std::u32string_view text);
// The same on UTF-8 text, byte for byte (every escaped character is ASCII).
std::string escape_html(std::string_view utf8_text);

}  // namespace skribon::html
