/*
 * Splits HTML into text, start-tag, end-tag and self-closing-tag events for a TokenHandler,
 * decoding character references in text and attribute values. tokenize turns CR and CRLF into LF,
 * and Tokenizer::run then scans from one '<' to the next. It emits the text before each tag and
 * reads the tag, or skips a comment, doctype or processing instruction without any event. After
 * the start tag of script, style, textarea and the like, raw_content emits everything up to the
 * matching end tag as one text. name_ and attrs_ are cleared and refilled at each tag.
 */
#include "html/tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/unicode.hpp"

namespace skribon::html {

namespace {

struct Entity {
    std::string_view name;
    const char32_t* value;
};

// find_entity binary-searches this table, so its entries must be sorted by name in
// std::string_view order.
constexpr Entity ENTITIES[] = {
#include "html/entities_table.inc"
};
// Bounds how many bytes after the '&' decode_one examines for a name, including its ';'.
constexpr size_t LONGEST_ENTITY = 32;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// '\r' is absent here because tokenize has already turned it into '\n'.
bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char32_t* find_entity(std::string_view name) {
    auto it = std::lower_bound(std::begin(ENTITIES), std::end(ENTITIES), name,
                               [](const Entity& e, std::string_view n) { return e.name < n; });
    if (it != std::end(ENTITIES) && it->name == name) return it->value;
    return nullptr;
}

// Numeric references to C1 controls mean the Windows-1252 characters of those bytes.
char32_t numeric_reference_value(uint32_t v) {
    static constexpr std::array<char32_t, 32> kC1 = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // Zero, values beyond Unicode and surrogates all become U+FFFD.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
    // For example, &#128; yields kC1[0]. Entries equal to their own code keep the control.
    if (v >= 0x80 && v <= 0x9F) return kC1[v - 0x80];
    return static_cast<char32_t>(v);
}

// Decodes the reference starting at s[i] == '&'. Appends its value to `out` and returns the
// number of bytes consumed, or 0 when no reference starts here.
size_t decode_one(std::string_view s, size_t i, bool in_attribute, std::string& out) {
    // The numeric form accepts a missing ';'. With no digits at all ("&#;", "&#x"), it returns 0
    // and the '&' stays literal.
    size_t j = i + 1;
    if (j < s.size() && s[j] == '#') {
        ++j;
        bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
        if (hex) ++j;
        size_t digits_start = j;
        uint32_t v = 0;
        while (j < s.size() && (hex ? is_hex(s[j]) : is_digit(s[j]))) {
            char c = s[j];
            uint32_t d = is_digit(c) ? uint32_t(c - '0') : uint32_t(lower(c) - 'a' + 10);
            // Once v passes 0x10FFFF it stops growing. Before that check v is at most 0x10FFFF, so
            // v*16+15 cannot wrap uint32_t.
            v = v > 0x10FFFF ? v : v * (hex ? 16 : 10) + d;  // saturate: anything too big is U+FFFD
            ++j;
        }
        if (j == digits_start) return 0;
        if (j < s.size() && s[j] == ';') ++j;
        out += to_utf8(numeric_reference_value(v));
        return j - i;
    }
    // Named: the longest name in the table that the text continues with.
    size_t limit = std::min(s.size() - j, LONGEST_ENTITY);
    size_t avail = 0;
    while (avail < limit && is_alnum(s[j + avail])) ++avail;
    if (avail == 0) return 0;
    if (avail < limit && s[j + avail] == ';') ++avail;
    // The longest match wins. With "abc;" available, the loop tries "abc;", "abc", "ab" and "a"
    // and takes the first that the table holds.
    for (size_t len = avail; len > 0; --len) {
        const char32_t* value = find_entity(s.substr(j, len));
        if (!value) continue;
        bool terminated = s[j + len - 1] == ';';
        // In an attribute, an unterminated match followed by '=' or an alphanumeric is not a
        // reference. Returning 0 here keeps the whole sequence as literal text, without trying
        // shorter names.
        if (in_attribute && !terminated && j + len < s.size() &&
            (s[j + len] == '=' || is_alnum(s[j + len])))
            return 0;
        out += to_utf8(std::u32string_view(value));
        // Adds one for the '&' itself.
        return len + 1;
    }
    return 0;
}

// kRawText content is emitted undecoded and kRcData content decoded. Both end only at the
// element's own end tag.
enum class ContentModel { kData, kRawText, kRcData };

ContentModel content_model_after(std::string_view tag) {
    if (tag == "script" || tag == "style" || tag == "xmp" || tag == "iframe" ||
        tag == "noembed" || tag == "noframes")
        return ContentModel::kRawText;
    if (tag == "textarea" || tag == "title") return ContentModel::kRcData;
    return ContentModel::kData;
}

class Tokenizer {
public:
    Tokenizer(std::string_view s, TokenHandler& h) : s_(s), h_(h) {}

    void run() {
        // Marks where the pending text starts. A '<' that opens no markup stays inside it.
        size_t text_start = 0;
        while (pos_ < s_.size()) {
            size_t lt = s_.find('<', pos_);
            if (lt == std::string_view::npos) break;
            pos_ = lt;
            char next = lt + 1 < s_.size() ? s_[lt + 1] : '\0';
            // Only a letter, '/', '!' or '?' after '<' opens markup, so "a < b" is text.
            bool is_markup = is_alpha(next) || next == '/' || next == '!' || next == '?';
            if (!is_markup) {
                pos_ = lt + 1;  // a lone "<" is text
                continue;
            }
            emit_text(s_.substr(text_start, lt - text_start), true);
            if (is_alpha(next)) {
                pos_ = lt + 1;
                // When the tag is unterminated, the text before it has already been emitted and
                // the rest of the input is discarded.
                if (!tag(false)) return;  // unterminated tag at the end: dropped
            } else if (next == '/') {
                if (lt + 2 < s_.size() && is_alpha(s_[lt + 2])) {
                    pos_ = lt + 2;
                    if (!tag(true)) return;
                } else if (lt + 2 < s_.size() && s_[lt + 2] == '>') {
                    pos_ = lt + 3;  // "</>" is nothing
                } else {
                    // An end tag not starting with a letter, such as "</ x>", is skipped up to the
                    // next '>'.
                    skip_bogus_comment(lt + 2);
                }
            } else if (next == '!' && s_.substr(lt + 2, 2) == "--") {
                skip_comment(lt + 4);
            } else {
                // Covers "<!DOCTYPE …>", "<?…>" and other "<!" forms. Each is skipped up to the
                // next '>'.
                skip_bogus_comment(lt + 2);
            }
            text_start = pos_;
        }
        emit_text(s_.substr(text_start), true);
    }

private:
    // decode is false only for raw-text content. Text without '&' goes to the handler without
    // being copied.
    void emit_text(std::string_view t, bool decode) {
        if (t.empty()) return;
        if (!decode || t.find('&') == std::string_view::npos) {
            h_.text(t);
            return;
        }
        h_.text(decode_references(t, false));
    }

    void skip_comment(size_t from) {
        // "<!-->" and "<!--->" are complete, empty comments.
        if (s_.substr(from, 1) == ">") {
            pos_ = from + 1;
            return;
        }
        if (s_.substr(from, 2) == "->") {
            pos_ = from + 2;
            return;
        }
        size_t end = s_.find("-->", from);
        // An unterminated comment swallows the rest of the input.
        pos_ = end == std::string_view::npos ? s_.size() : end + 3;
    }

    void skip_bogus_comment(size_t from) {
        size_t end = s_.find('>', from);
        pos_ = end == std::string_view::npos ? s_.size() : end + 1;
    }

    // Reads a tag whose name starts at pos_. Returns false when the input ends inside it.
    bool tag(bool is_end) {
        name_.clear();
        attrs_.clear();
        // The name runs to whitespace, '/' or '>', with only ASCII letters lowercased. Any other
        // character, even '<' or '"', belongs to it.
        while (pos_ < s_.size() && !is_tag_space(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '>')
            name_ += lower(s_[pos_++]);
        bool self_closing = false;
        for (;;) {
            while (pos_ < s_.size() && is_tag_space(s_[pos_])) ++pos_;
            if (pos_ >= s_.size()) return false;
            char c = s_[pos_];
            if (c == '>') {
                ++pos_;
                break;
            }
            // A '/' not followed by '>' is ignored, as in "<a / b>".
            if (c == '/') {
                ++pos_;
                if (pos_ < s_.size() && s_[pos_] == '>') {
                    ++pos_;
                    self_closing = true;
                    break;
                }
                continue;
            }
            Attribute a;
            // Taking the first character unconditionally means "<a =x>" yields an attribute named
            // "=x" with an empty value.
            a.name += lower(s_[pos_++]);  // may be "=": it then belongs to the name
            while (pos_ < s_.size() && !is_tag_space(s_[pos_]) && s_[pos_] != '/' &&
                   s_[pos_] != '>' && s_[pos_] != '=')
                a.name += lower(s_[pos_++]);
            // When no '=' follows, parsing resumes right after the name, so the attribute has no
            // value.
            size_t after_name = pos_;
            while (pos_ < s_.size() && is_tag_space(s_[pos_])) ++pos_;
            if (pos_ < s_.size() && s_[pos_] == '=') {
                ++pos_;
                while (pos_ < s_.size() && is_tag_space(s_[pos_])) ++pos_;
                if (pos_ >= s_.size()) return false;
                char q = s_[pos_];
                if (q == '"' || q == '\'') {
                    size_t end = s_.find(q, pos_ + 1);
                    // An unclosed quote makes the whole tag unterminated.
                    if (end == std::string_view::npos) return false;
                    a.value = decode_references(s_.substr(pos_ + 1, end - pos_ - 1), true);
                    pos_ = end + 1;
                } else {
                    size_t start = pos_;
                    while (pos_ < s_.size() && !is_tag_space(s_[pos_]) && s_[pos_] != '>') ++pos_;
                    a.value = decode_references(s_.substr(start, pos_ - start), true);
                }
            } else {
                pos_ = after_name;
            }
            attrs_.push_back(std::move(a));
        }
        // The attributes of an end tag are parsed but dropped. "</br/>" still counts as an end
        // tag, because is_end is checked first.
        if (is_end) {
            h_.end_tag(name_);
            return true;
        }
        // A self-closing tag never enters raw content, so "<script/>" does not swallow the text
        // after it.
        if (self_closing) {
            h_.self_closing_tag(name_, attrs_);
            return true;
        }
        h_.start_tag(name_, attrs_);
        ContentModel model = content_model_after(name_);
        if (model != ContentModel::kData) raw_content(model == ContentModel::kRcData);
        return true;
    }

    // The content of script, style, textarea and the like is text up to its own end tag.
    void raw_content(bool decode) {
        // name_ is already lowercase, so only the input's characters need lowering in the
        // comparison below.
        std::string closer = "</" + name_;
        size_t search = pos_;
        for (;;) {
            size_t lt = s_.find("</", search);
            if (lt == std::string_view::npos) {
                // With no matching end tag, the rest of the input becomes this element's text.
                emit_text(s_.substr(pos_), decode);
                pos_ = s_.size();
                return;
            }
            // Stops the comparison from reading past the input's end.
            bool same = lt + closer.size() <= s_.size();
            for (size_t k = 2; same && k < closer.size(); ++k)
                same = lower(s_[lt + k]) == closer[k];
            size_t after = lt + closer.size();
            // The name must end there, so inside script "</scripts>" does not close it.
            if (same && (after >= s_.size() || is_tag_space(s_[after]) || s_[after] == '/' ||
                         s_[after] == '>')) {
                emit_text(s_.substr(pos_, lt - pos_), decode);
                // The main loop then sees "</" and reports the end tag to the handler.
                pos_ = lt;  // the end tag is read by the main loop
                return;
            }
            search = lt + 2;
        }
    }

    std::string_view s_;
    TokenHandler& h_;
    size_t pos_ = 0;
    std::string name_;
    std::vector<Attribute> attrs_;
};

}  // namespace

// Copies the runs between '&'s. A failed reference keeps its '&' and scanning resumes just after
// it.
std::string decode_references(std::string_view text, bool in_attribute) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        size_t used = decode_one(text, amp, in_attribute, out);
        if (used == 0) {
            out += '&';
            i = amp + 1;
        } else {
            i = amp + used;
        }
    }
    return out;
}

void tokenize(std::string_view html, TokenHandler& handler) {
    // Without any '\r', the input is tokenized in place without a copy.
    if (html.find('\r') == std::string_view::npos) {
        Tokenizer(html, handler).run();
        return;
    }
    // The Tokenizer keeps views into this string, which lives until run() returns.
    std::string normalized;
    normalized.reserve(html.size());
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '\r') {
            normalized += '\n';
            if (i + 1 < html.size() && html[i + 1] == '\n') ++i;
        } else {
            normalized += html[i];
        }
    }
    Tokenizer(normalized, handler).run();
}

}  // namespace skribon::html
