/*
 * Turns an uploaded manuscript file into the single plain-text form that the statistics and
 * positions rest on. DOCX is read by shared rules in detail, either as a pugixml tree or by the
 * streaming BodyText, which can stop once the text passes a limit. PDF is read page by page
 * through poppler. Text files go through a chain of encodings tried in a fixed order. Before
 * decoding, the signature checks compare a file's first bytes with what its extension promised,
 * and a mismatch becomes an UnreadableFileError whose message names the file.
 */
#include "documents/document_parser.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser_detail.hpp"
#include "documents/xml_stream.hpp"

namespace skribon::document_parser {

using namespace detail;

namespace {

// The final path component as UTF-8 bytes, for messages. It is copied element by element because
// u8string's element type is char8_t under C++20.
std::string display_name(const fs::path& path) {
    auto u8 = path.filename().u8string();
    return std::string(u8.begin(), u8.end());
}

// Windows-1250 from 0x80 on; 0 marks the five unassigned bytes.
constexpr char16_t CP1250_HIGH[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// ISO-8859-2 from 0xA0 on (0x80-0x9F are the C1 controls).
constexpr char16_t LATIN2_HIGH[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Bytes below 0x80 pass through as their own code points, so "Ab" gives U+0041 U+0062. At the
// first byte whose table entry is 0 the function returns false and leaves `out` partly filled;
// decode_text then replaces it with the Latin-2 result.
bool decode_cp1250(std::string_view bytes, std::u32string& out) {
    out.clear();
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(b);
        } else {
            char16_t c = CP1250_HIGH[b - 0x80];
            if (c == 0) return false;
            out.push_back(c);
        }
    }
    return true;
}

// This decoding never fails, because every byte maps to something. Bytes below 0xA0, including
// 0x80–0x9F, become the code point of the same value. The rest index LATIN2_HIGH at b − 0xA0, so
// byte 0xA0 reads entry 0.
std::u32string decode_latin2(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        out.push_back(b < 0xA0 ? char32_t(b) : char32_t(LATIN2_HIGH[b - 0xA0]));
    }
    return out;
}

// CR LF and lone CR become LF, in place.
void normalise_line_ends(std::u32string& s) {
    // Compacts in place with a read index r and a write index w ≤ r, so no second buffer is
    // needed. Example: for "a\r\r\nb", the first CR writes "\n"; the second CR also writes "\n"
    // and skips the LF after it. The result is "a\n\nb", and resize trims the string from five
    // characters to four.
    size_t w = 0;
    for (size_t r = 0; r < s.size(); ++r) {
        if (s[r] == U'\r') {
            s[w++] = U'\n';
            if (r + 1 < s.size() && s[r + 1] == U'\n') ++r;
        } else {
            s[w++] = s[r];
        }
    }
    s.resize(w);
}

// Compares the name only; unlike the is() in docx_comments, it does not check the node type.
bool is(pugi::xml_node n, const char* name) { return std::string_view(n.name()) == name; }

// A run's text appended as UTF-8, element by element.
void append_run_text(pugi::xml_node run, std::string& out) {
    // Text comes only from pcdata and cdata directly inside each w:t, so an element nested in a
    // w:t adds nothing. Any other child adds at most one character, through _run_element_char.
    // Collecting UTF-8 and widening it once matches what BodyText produces from the same runs.
    for (pugi::xml_node n : run.children()) {
        if (std::string_view(n.name()) == "w:t") {
            for (pugi::xml_node c : n.children())
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
        } else if (auto c = _run_element_char(n)) {
            out += static_cast<char>(*c);  // all of them are ASCII
        }
    }
}

}  // namespace

namespace {

// The one character a run's child element stands for, by its name and its w:type attribute.
std::optional<char32_t> run_element_char(std::string_view name, std::string_view br_type) {
    // A w:br counts only when it has no w:type or has "textWrapping"; a page or column break adds
    // no character. Any other name gives no value and is skipped by both readers.
    if (name == "w:tab" || name == "w:ptab") return U'\t';
    if (name == "w:cr") return U'\n';
    if (name == "w:noBreakHyphen") return U'-';
    if (name == "w:br" && (br_type.empty() || br_type == "textWrapping")) return U'\n';
    return std::nullopt;
}

}  // namespace

// Reads w:type from the tree node, so the tree readers and the streaming BodyText share one table.
// An absent attribute reads as "" and counts as a plain break.
std::optional<char32_t> detail::_run_element_char(pugi::xml_node e) {
    return run_element_char(e.name(), e.attribute("w:type").value());
}

// Example: "dir\\Kniha.DOCX" gives the name "Kniha.DOCX" and the lowercased suffix "docx", which
// is in SUPPORTED_TYPES. ".bashrc" (dot first), "notes." (dot last) and "README" have no
// extension. "x.pdf" also gives no value, because "pdf" is not listed.
std::optional<std::string> detect_file_type(std::string_view filename) {
    size_t slash = filename.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? filename : filename.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    std::string suffix = to_lower_utf8(name.substr(dot + 1));
    for (std::string_view t : SUPPORTED_TYPES)
        if (suffix == t) return std::string(t);
    return std::nullopt;
}

std::u32string parse(const fs::path& path, std::string_view file_type) {
    // An "odt" that reaches this call falls through to the throw, like any other type not tested
    // here.
    if (file_type == "docx" || file_type == "doc") return parse_docx(path);
    if (file_type == "pdf") return parse_pdf(path);
    if (file_type == "txt") return parse_txt(path);
    throw SkribonError("Nepodporovaný formát souboru: " + std::string(file_type));
}

namespace {

// Each view has an explicit length, so it covers exactly the signature bytes.
constexpr std::string_view kOle2Magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view ZIP_MAGIC("PK\x03\x04", 4);
constexpr std::string_view PDF_MAGIC("%PDF-", 5);
constexpr std::string_view kUtf16LeBom("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeBom("\xFE\xFF", 2);

// substr clamps to the string's length, so a string shorter than the prefix compares unequal
// instead of throwing.
bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// UTF-16 after its byte-order mark; a lone surrogate or odd last byte becomes U+FFFD.
std::u32string decode_utf16(std::string_view bytes, bool little_endian) {
    std::u32string out;
    out.reserve(bytes.size() / 2);
    // Reads the 16-bit unit at byte i in the chosen byte order; the loop keeps i + 1 inside the
    // data.
    auto unit = [&](size_t i) {
        auto lo = static_cast<unsigned char>(bytes[little_endian ? i : i + 1]);
        auto hi = static_cast<unsigned char>(bytes[little_endian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    // Starts at 2 to skip the byte-order mark. Little-endian example: FF FE 41 00 00 D8 00 DC
    // gives 'A' from unit 0x0041. The high surrogate 0xD800 followed by the low surrogate 0xDC00
    // gives 0x10000 + (0 << 10) + 0 = U+10000, and both units are consumed.
    size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        // The check i + 3 < size makes sure the following unit is complete before it is read. A
        // high surrogate with no low surrogate after it falls to the U+FFFD line below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u);
    }
    // For an even byte count, i ends equal to the size. An odd count leaves one byte: with 5
    // bytes, i stops at 4 and one U+FFFD is added.
    if (i < bytes.size()) out.push_back(U'\uFFFD');
    return out;
}

// Returns a Czech phrase naming a recognised container, or "" when none matches; both callers read
// "" as no known format.
std::string what_it_is(std::string_view bytes) {
    if (starts_with(bytes, ZIP_MAGIC))
        return "je to balík ZIP (například dokument DOCX nebo ODT), ne prostý text";
    if (starts_with(bytes, PDF_MAGIC)) return "je to dokument PDF";
    if (starts_with(bytes, kOle2Magic)) return "je to dokument Word 97–2003 (DOC)";
    return "";
}

}  // namespace

// A file with a byte-order mark returns at once, because UTF-16 text holds NUL bytes that the last
// check would refuse. Container signatures are tested before the NUL scan, so a ZIP, PDF or DOC
// gets the message naming its format rather than the generic binary-data one.
void check_text_bytes(std::string_view bytes, const std::string& name) {
    if (starts_with(bytes, kUtf16LeBom) || starts_with(bytes, kUtf16BeBom)) return;
    std::string kind = what_it_is(bytes);
    if (!kind.empty())
        throw UnreadableFileError("Soubor „" + name + "“ nelze číst jako text: " + kind +
                                  ". Nahrajte ho s příponou, která odpovídá jeho formátu.");
    if (bytes.find('\0') != std::string_view::npos)
        throw UnreadableFileError(
            "Soubor „" + name +
            "“ nelze číst jako text: obsahuje binární data (znaky NUL). Jde-li o text v kódování "
            "UTF-16 bez označení pořadí bajtů, uložte ho v textovém editoru jako UTF-8.");
}

void check_signature(const fs::path& path, std::string_view file_type) {
    std::string name = display_name(path);
    // Reads up to eight bytes, the longest signature checked. gcount shrinks the buffer for a
    // shorter file, so a zero-byte file reaches the overload empty and is reported as empty.
    std::string head(8, '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UnreadableFileError("Soubor „" + name + "“ nelze otevřít.");
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    check_signature(head, name, file_type);
}

// Only "doc", "docx" and "odt" are compared; any other type passes once the file is not empty.
// refuse always throws, so at most one message is built. Example: a "docx" upload beginning
// "%PDF-" is told it is not a DOCX document but a PDF.
void check_signature(std::string_view head, const std::string& name, std::string_view file_type) {
    if (head.empty()) throw UnreadableFileError("Soubor „" + name + "“ je prázdný.");
    auto refuse = [&](const std::string& expected) {
        std::string kind = what_it_is(head);
        throw UnreadableFileError(
            "Soubor „" + name + "“ není " + expected +
            (kind.empty() ? ": jeho obsah tomu neodpovídá" : ": " + kind) +
            ". Otevřete ho v textovém editoru a uložte ve formátu DOCX, nebo ho nahrajte s "
            "příponou, která odpovídá jeho obsahu.");
    };
    if (file_type == "doc" && !starts_with(head, kOle2Magic)) refuse("dokument Word 97–2003 (DOC)");
    if ((file_type == "docx" || file_type == "odt") && !starts_with(head, ZIP_MAGIC))
        refuse(file_type == "docx" ? "dokument DOCX" : "dokument ODT");
}

// The encodings are tried in this order: byte-order mark, strict UTF-8, Windows-1250, ISO-8859-2.
// ASCII-only bytes are valid UTF-8, so they never reach the legacy tables. A byte that
// Windows-1250 leaves unassigned sends the whole text to ISO-8859-2, which accepts any byte.
std::u32string decode_text(std::string_view bytes) {
    std::u32string text;
    if (starts_with(bytes, kUtf16LeBom) || starts_with(bytes, kUtf16BeBom))
        text = decode_utf16(bytes, starts_with(bytes, kUtf16LeBom));
    else if (is_valid_utf8(bytes))
        text = from_utf8(bytes);
    else if (!decode_cp1250(bytes, text))
        text = decode_latin2(bytes);
    normalise_line_ends(text);
    return text;
}

std::u32string parse_txt(const fs::path& path) {
    std::string bytes = files::read_all(path);
    // The refusals run on the raw bytes, before any decoding.
    check_text_bytes(bytes, display_name(path));
    return decode_text(bytes);
}

size_t detail::_load_main_document(const docx::Package& package, const std::string& display_name,
                                   pugi::xml_document& out) {
    std::string part = docx::main_document_part(package);
    if (!package.has(part))
        throw SkribonError("Soubor „" + display_name +
                           "“ není platný dokument DOCX: chybí v něm text dokumentu (" + part +
                           ").");
    const std::string& xml = package.read(part);
    // One copy of the part, handed to the tree, which parses it in place.
    void* buffer = pugi::get_memory_allocation_function()(xml.size() ? xml.size() : 1);
    // load_buffer_inplace_own takes ownership of the buffer and frees it with pugixml's
    // deallocation function, so the buffer must come from the matching allocation function. Asking
    // for at least one byte means a null result can only be a failed allocation.
    if (!buffer) throw std::bad_alloc();
    std::memcpy(buffer, xml.data(), xml.size());
    // Whitespace-only text is content here: a w:t holding one space is a real space.
    pugi::xml_parse_result r = out.load_buffer_inplace_own(
        buffer, xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!r)
        throw SkribonError("Soubor „" + display_name +
                           "“ není platný dokument DOCX: text dokumentu je poškozený (chyba XML na "
                           "pozici " +
                           std::to_string(r.offset) + ").");
    // The part's size in bytes, not the length of its text.
    return xml.size();
}

// Only direct children of w:body named w:p are returned. Paragraphs inside other body children are
// not reached. A missing w:document or w:body gives null nodes, and so an empty list.
std::vector<pugi::xml_node> detail::_body_paragraphs(const pugi::xml_document& doc) {
    std::vector<pugi::xml_node> out;
    pugi::xml_node body = doc.child("w:document").child("w:body");
    for (pugi::xml_node n : body.children())
        if (is(n, "w:p")) out.push_back(n);
    return out;
}

// Goes only one level into a w:hyperlink; runs inside any other wrapper element are left out.
// BodyText keeps the same rule.
std::vector<pugi::xml_node> detail::_paragraph_runs(pugi::xml_node paragraph) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : paragraph.children()) {
        if (is(n, "w:r")) {
            out.push_back(n);
        } else if (is(n, "w:hyperlink")) {
            for (pugi::xml_node r : n.children())
                if (is(r, "w:r")) out.push_back(r);
        }
    }
    return out;
}

std::u32string detail::_run_text(pugi::xml_node run) {
    std::string out;
    append_run_text(run, out);
    return from_utf8_lossy(out);
}

// All the runs go into one UTF-8 buffer, with nothing between them, and the buffer is widened
// once.
std::u32string detail::_paragraph_text(pugi::xml_node paragraph) {
    std::string out;
    for (pugi::xml_node r : _paragraph_runs(paragraph)) append_run_text(r, out);
    return from_utf8_lossy(out);
}

namespace {

// The body's paragraphs, their runs and the runs' text, by the rules of _body_paragraphs,
// _paragraph_runs and _run_text, read from the events of a stream. The tree's first w:body is
// the body; text counts only directly inside a w:t of a run.
class BodyText : public docx::XmlReader {
  public:
    // Reading is asked to stop once the character count exceeds stop_after_.
    explicit BodyText(std::size_t stop_after) : stop_after_(stop_after) {}

    void start(std::string_view name, const char** attributes) override {
        // depth_ counts open elements: the root is 1, w:body 2, its paragraphs 3, runs 4 (5 inside
        // a hyperlink), and a run's children one level deeper.
        ++depth_;
        // Tracked insertions, deletions and moves change what the text reads as; a comment does
        // not, so it is no reason for the notice.
        if (name == "w:ins" || name == "w:del" || name == "w:moveFrom" || name == "w:moveTo")
            has_revisions = true;
        // The root sets has_document. body_done_ makes only the first w:body count.
        if (depth_ == 1) {
            has_document = name == "w:document";
        } else if (depth_ == 2) {
            in_body_ = has_document && !body_done_ && name == "w:body";
        } else if (depth_ == 3) {
            in_paragraph_ = in_body_ && name == "w:p";
            // paragraphs_++ > 0 puts "\n\n" before every paragraph except the first, empty ones
            // included. So the paragraphs "a", "" and "b" read as "a\n\n\n\nb".
            if (in_paragraph_ && paragraphs_++ > 0) append("\n\n");
        } else if (!in_paragraph_) {
        } else if (depth_ == 4) {
            // A run directly in the paragraph, or directly in a hyperlink directly in it.
            in_hyperlink_ = name == "w:hyperlink";
            // Only a w:r marks a run; its children then sit at run_depth_ + 1.
            if (name == "w:r") run_depth_ = depth_;
        } else if (depth_ == 5 && in_hyperlink_ && name == "w:r") {
            // A run at depth 5 counts only when the depth-4 element above it is a hyperlink.
            run_depth_ = depth_;
        } else if (run_depth_ > 0 && depth_ == run_depth_ + 1) {
            if (name == "w:t")
                text_depth_ = depth_;
            else if (auto c = run_element_char(name, docx::attribute(attributes, "w:type")))
                append(std::string(1, static_cast<char>(*c)));  // all of them are ASCII
        }
    }

    // Each marker is cleared when the element that set it closes. Matching on depth works because
    // nested open elements have distinct depths, and a cleared marker (0) never matches, since
    // depth_ is at least 1 here.
    void end(std::string_view) override {
        if (depth_ == text_depth_) text_depth_ = 0;
        if (depth_ == run_depth_) run_depth_ = 0;
        if (depth_ == 4) in_hyperlink_ = false;
        if (depth_ == 3) in_paragraph_ = false;
        // Closing the first body sets body_done_, so a later w:body at depth 2 is ignored.
        if (depth_ == 2 && in_body_) {
            in_body_ = false;
            body_done_ = true;
        }
        --depth_;
    }

    // Only text standing directly in the w:t: an element nested in it is one level deeper.
    void text(std::string_view utf8) override {
        if (text_depth_ > 0 && depth_ == text_depth_) append(utf8);
    }

    // The public results that read_docx collects after the read.
    std::string utf8;
    bool has_document = false;
    bool has_revisions = false;

  private:
    void append(std::string_view s) {
        utf8 += s;
        // The XML reader hands over valid UTF-8: a character is a byte that does not continue one.
        for (char c : s) chars_ += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // The whole chunk is kept before the test, so a stopped result is longer than stop_after_.
        // Example: with stop_after_ 10, a 12-character chunk arriving at 5 characters makes chars_
        // 17, and the text holds all 17.
        if (chars_ > stop_after_) stop();
    }

    std::size_t stop_after_;
    std::size_t chars_ = 0;
    std::size_t paragraphs_ = 0;
    int depth_ = 0;
    int run_depth_ = 0;   // of the open run that counts, 0 when none
    int text_depth_ = 0;  // of the open w:t of that run, 0 when none
    bool in_body_ = false, body_done_ = false, in_paragraph_ = false, in_hyperlink_ = false;
};

}  // namespace

// Throws before reading if the main part is absent. A part that lacks a w:document root throws
// after reading, unless the reader had been stopped.
DocxText read_docx(const docx::Package& package, const std::string& name, std::size_t stop_after) {
    std::string part = docx::main_document_part(package);
    if (!package.has(part))
        throw SkribonError("Soubor „" + name +
                           "“ není platný dokument DOCX: chybí v něm text dokumentu (" + part +
                           ").");
    BodyText body(stop_after);
    docx::read_xml(package, part, name, body);
    if (!body.has_document && !body.stopped())
        throw SkribonError("Soubor „" + name +
                           "“ není platný dokument DOCX: chybí v něm tělo dokumentu.");
    DocxText out;
    out.has_revisions = body.has_revisions;
    // Widened once at the end: the peak stays near the size of the result.
    out.text = from_utf8_lossy(body.utf8);
    return out;
}

DocxText read_docx(const fs::path& path, std::size_t stop_after) {
    std::string name = display_name(path);
    // Only the XML parts and relationships; pictures and embedded fonts are never unpacked.
    docx::Package package =
        docx::Package::from_bytes(files::read_all(path), name, [](const std::string& part) {
            // A suffix test on the part name; a name shorter than the suffix fails the size
            // comparison first.
            auto ends = [&](std::string_view s) {
                return part.size() >= s.size() &&
                       part.compare(part.size() - s.size(), s.size(), s) == 0;
            };
            return ends(".xml") || ends(".rels");
        });
    return read_docx(package, name, stop_after);
}

// Reads with no limit, because the default stop_after is SIZE_MAX, and moves the text out of the
// temporary.
std::u32string parse_docx(const fs::path& path) { return std::move(read_docx(path).text); }

std::u32string parse_pdf(const fs::path& path) {
    // poppler reports damaged objects on stderr by default; the caller gets our own error.
    static std::once_flag quiet;
    // call_once installs the silent handler once per process, even when several threads enter at
    // the same time.
    std::call_once(quiet, [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    });

    std::string bytes = files::read_all(path);
    // load_from_data takes a pointer to a std::vector<char>, so the bytes are copied into one.
    // `data` stays alive for the whole function.
    std::vector<char> data(bytes.begin(), bytes.end());
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_data(&data));
    // A document that cannot be loaded (null) and a password-locked one give the same error.
    if (!doc || doc->is_locked())
        throw SkribonError("Soubor „" + display_name(path) + "“ není čitelný dokument PDF.");
    std::u32string text;
    for (int i = 0, n = doc->pages(); i < n; ++i) {
        // The separator goes in before every page except the first, even when create_page fails
        // and the page adds nothing. So page k always follows k separators: pages "A", "" and "B"
        // read as "A\n\n\n\nB".
        if (i > 0) text += U"\n\n";
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) continue;
        poppler::byte_array utf8 = page->text().to_utf8();
        std::u32string page_text = from_utf8_lossy(std::string_view(utf8.data(), utf8.size()));
        normalise_line_ends(page_text);
        // The extractor ends every page with its last line's break and a form feed; neither is
        // page text, so a page without text stays empty.
        while (!page_text.empty() && (page_text.back() == U'\f' || page_text.back() == U'\n'))
            page_text.pop_back();
        text += page_text;
    }
    return text;
}

}  // namespace skribon::document_parser
