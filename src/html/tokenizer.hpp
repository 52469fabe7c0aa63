#pragma once
// A small HTML tokenizer: start, self-closing and end tags (names lower-cased, attributes with
// their character references resolved) and text (references resolved) in document order.
// Comments, declarations and processing instructions are dropped. It never builds a tree and
// never fails: any byte sequence is tokenized in one linear pass.
#include <string>
#include <string_view>
#include <vector>

namespace skribon::html {

struct Attribute {
    std::string name;   // lower-cased
    std::string value;  // references resolved; empty for an attribute without a value
};

class TokenHandler {
public:
    virtual ~TokenHandler() = default;
    virtual void start_tag(std::string_view /*name*/, const std::vector<Attribute>& /*attrs*/) {}
    // "<br/>": a start tag closed by "/>".
    virtual void self_closing_tag(std::string_view /*name*/,
                                  const std::vector<Attribute>& /*attrs*/) {}
    virtual void end_tag(std::string_view /*name*/) {}
    // Consecutive text may arrive in several pieces.
    virtual void text(std::string_view /*text*/) {}
};

// Input line ends (CR LF, lone CR) are read as LF, as browsers do.
void tokenize(std::string_view html, TokenHandler& handler);

// Resolves numeric and named character references in UTF-8 text. In attribute values a named
// reference without ";" followed by "=" or a letter or digit is left as it stands.
std::string decode_references(std::string_view text, bool in_attribute = false);

}  // namespace skribon::html
