/*
 * Writes a Finding as JSON text straight into a caller's buffer. append_json emits the fields in a
 * fixed order and lets the finding's Shape choose which position fields appear. The two
 * append_field overloads write a comma-led key followed by either an escaped string or a number or
 * null, and append_string does the escaping for every string.
 */
#include "analysis/finding_json.hpp"

namespace skribon {

namespace {

void append_string(std::string_view s, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;  // the start of the stretch that needs no escape
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the plain run before the escaped character; setting plain to i + 1 leaves the
        // character itself out of the next run.
        out.append(s, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 15];
        }
    }
    // Writes the tail after the last escape, or the whole string when nothing needed escaping.
    out.append(s, plain, s.size() - plain);
    out += '"';
}

void append_field(const char* name, std::string_view value, std::string& out) {
    out += ",\"";
    out += name;
    out += "\":";
    append_string(value, out);
}

void append_field(const char* name, const std::optional<long>& value, std::string& out) {
    out += ",\"";
    out += name;
    out += "\":";
    // An absent value is written as the literal null, not as a quoted string.
    out += value ? std::to_string(*value) : "null";
}

}  // namespace

void append_json(const Finding& f, std::string& out) {
    // Category goes first and has no comma, because every append_field starts with one.
    out += "{\"category\":";
    append_string(f.category, out);
    append_field("text", f.text, out);
    append_field("start", f.start, out);
    append_field("end", f.end, out);
    // Spelling findings leave out para and para_offset; the other two shapes write them even when
    // they are null.
    if (f.shape != Finding::Shape::kSpelling) {
        append_field("para", f.para, out);
        append_field("para_offset", f.para_offset, out);
    }
    if (f.shape == Finding::Shape::kRepetition) {
        append_field("prev_para", f.prev_para, out);
        append_field("prev_para_offset", f.prev_para_offset, out);
        append_field("prev_len", f.prev_len, out);
    }
    append_field("context", f.context, out);
    append_field("note", f.note, out);
    // An unset suggestion or key is left out entirely rather than written as null.
    if (f.suggestion) append_field("suggestion", *f.suggestion, out);
    if (f.key) append_field("key", *f.key, out);
    out += '}';
}

}  // namespace skribon
