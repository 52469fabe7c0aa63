// From the edited panel back to a file: HTML to paragraphs, paragraphs to DOCX or TXT, and the
// save that replaces the stored file safely.
#include <algorithm>
#include <fstream>
#include <mutex>

#include "analysis/text_model.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/limits.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/docx_package.hpp"
#include "documents/editor_detail.hpp"
#include "documents/editor_service.hpp"

namespace skribon::editor_service {

// Tag names are matched exactly, because `among` compares whole strings.
const std::vector<std::string> BLOCK_TAGS = {"p", "div"};
const std::vector<std::string> BOLD_TAGS = {"b", "strong"};
const std::vector<std::string> ITALIC_TAGS = {"i", "em"};
// The only text-align values _extract_alignment keeps.
const std::vector<std::string> ALIGNMENT_VALUES = {"left", "right", "center", "justify"};

namespace {

bool among(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// ---- Edited HTML to paragraphs ---------------------------------------------------------------

EditableHtmlParser::EditableHtmlParser() : paragraphs(1) {}

namespace {

// Returns a pointer into `attrs`, valid only while `attrs` lives, or null when the attribute is
// absent. Callers also use it to test for presence, whatever the value.
const std::string* attribute(const std::vector<html::Attribute>& attrs, std::string_view name) {
    for (const auto& a : attrs)
        if (a.name == name) return &a.value;
    return nullptr;
}

}  // namespace

void EditableHtmlParser::start_tag(std::string_view name,
                                   const std::vector<html::Attribute>& attrs) {
    // A placeholder is neither a paragraph nor text; anything typed into it would still count.
    if (attribute(attrs, KEPT_ATTR)) return;
    if (among(BLOCK_TAGS, name)) {
        // The first block reuses the paragraph the constructor made. Each later block start opens
        // a new paragraph.
        if (seen_block_) paragraphs.emplace_back();
        seen_block_ = true;
        auto alignment = detail::_extract_alignment(attrs);
        const std::string* inherited = attribute(attrs, INHERITED_ALIGN_ATTR);
        // An alignment equal to the recorded inherited one is not stored, so the paragraph is
        // saved without an alignment of its own. Example: inherited "center" with style center
        // stores nothing, while style right stores "right".
        if (alignment && !(inherited && *inherited == *alignment))
            paragraphs.back().alignment = alignment;
    } else if (among(BOLD_TAGS, name)) {
        ++bold_depth_;
    } else if (among(ITALIC_TAGS, name)) {
        ++italic_depth_;
    } else if (name == "br") {
        // A plain <br> start tag is a line break, just as the self-closing form is.
        append_run(U"\n");
    }
}

void EditableHtmlParser::self_closing_tag(std::string_view name,
                                          const std::vector<html::Attribute>&) {
    if (name == "br") append_run(U"\n");
}

void EditableHtmlParser::end_tag(std::string_view name) {
    // Depths count nested formatting tags, such as <b><strong>. They never go below zero, so a
    // stray closing tag cannot cancel a later opening one.
    if (among(BOLD_TAGS, name) && bold_depth_ > 0) --bold_depth_;
    if (among(ITALIC_TAGS, name) && italic_depth_ > 0) --italic_depth_;
}

void EditableHtmlParser::text(std::string_view text) { append_run(from_utf8_lossy(text)); }

void EditableHtmlParser::append_run(std::u32string_view text) {
    // Text is merged into the previous run when both flags match. Example: plain "a", <br>, "b"
    // becomes the single run "a\nb".
    if (text.empty()) return;
    bool bold = bold_depth_ > 0, italic = italic_depth_ > 0;
    auto& runs = paragraphs.back().runs;
    if (!runs.empty() && runs.back().bold == bold && runs.back().italic == italic)
        runs.back().text += text;
    else
        runs.push_back({std::u32string(text), bold, italic});
}

std::optional<std::string> detail::_extract_alignment(const std::vector<html::Attribute>& attrs) {
    std::u32string style;
    // When there are several style attributes, the last one wins.
    for (const auto& a : attrs)
        if (a.name == "style") style = from_utf8_lossy(a.value);
    for (auto decl : split_exact(style, U";")) {
        size_t colon = decl.find(U':');
        std::u32string_view prop = decl.substr(0, colon);
        std::u32string_view value =
            colon == std::u32string_view::npos ? std::u32string_view() : decl.substr(colon + 1);
        // Only the first text-align declaration decides. A valid value is returned trimmed and
        // lower-cased, and an invalid one gives no alignment without looking further. Example:
        // "color: red; TEXT-ALIGN: Center " gives "center". A declaration without a colon has an
        // empty value.
        if (to_lower(trim(prop)) != U"text-align") continue;
        std::string v = to_utf8(to_lower(trim(value)));
        if (among(ALIGNMENT_VALUES, v)) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<RichParagraph> parse_editable_html(std::string_view edited_html) {
    // Invalid UTF-8 is rejected before tokenizing, with a Czech message. The result is never
    // empty, because the parser starts with one paragraph.
    if (!is_valid_utf8(edited_html))
        throw SkribonError("Upravený text nelze uložit: není v kódování UTF-8.");
    EditableHtmlParser parser;
    html::tokenize(edited_html, parser);
    return std::move(parser.paragraphs);
}

std::u32string paragraphs_to_plain_text(const std::vector<RichParagraph>& paragraphs) {
    std::u32string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // The separator goes between every pair of paragraphs, even when one is blank. Example:
        // "a", a paragraph with no runs, and "b" give "a\n\n\n\nb".
        if (i > 0) out += U"\n\n";
        std::u32string text = paragraph_text(paragraphs[i]);
        if (!is_blank(text)) out += text;
    }
    return out;
}

// ---- DOCX ------------------------------------------------------------------------------------

namespace {

// These fixed parts make up the template package that write_docx writes. Each part they name is
// one write_docx writes.
constexpr const char* CONTENT_TYPES =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";

constexpr const char* PACKAGE_RELS =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

constexpr const char* DOCUMENT_RELS =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// The template's styles: a serif manuscript face, Czech, "Normal" justified with no space
// around paragraphs and single line spacing.
constexpr const char* STYLES =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr>)"
    R"(<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="Times New Roman" w:cs="Times New Roman"/>)"
    R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="cs-CZ" w:eastAsia="cs-CZ" w:bidi="ar-SA"/>)"
    R"(</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/>)"
    R"(<w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/><w:jc w:val="both"/></w:pPr></w:style>)"
    R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>)"
    R"(</w:styles>)";

// document_xml appends the paragraphs after this and then closes the body with DOCUMENT_END.
constexpr const char* DOCUMENT_START =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)";

// A4 with 2.5 cm margins.
constexpr const char* DOCUMENT_END =
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>)"
    R"(</w:sectPr></w:body></w:document>)";

// Characters XML 1.0 cannot carry at all.
bool xml_allowed(char32_t c) {
    // Below 0x20, only tab, line feed and carriage return pass.
    if (c < 0x20) return c == U'\t' || c == U'\n' || c == U'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// Quotes are left alone because the result is used only as element text. Characters xml_allowed
// rejects are dropped silently.
void append_xml_text(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        if (c == U'&')
            out += "&amp;";
        else if (c == U'<')
            out += "&lt;";
        else if (c == U'>')
            out += "&gt;";
        else if (xml_allowed(c))
            append_utf8(out, c);
    }
}

void append_run_xml(std::string& out, const RichRun& run) {
    out += "<w:r>";
    // Run properties are written only when the run is bold or italic.
    if (run.bold || run.italic) {
        out += "<w:rPr>";
        if (run.bold) out += "<w:b/>";
        if (run.italic) out += "<w:i/>";
        out += "</w:rPr>";
    }
    size_t i = 0;
    // Tabs become w:tab and '\n' or '\r' become w:br. Each stretch between them becomes one w:t
    // element with xml:space="preserve", so its spaces are kept. Example: "a\tb" gives text a, a
    // tab, then text b.
    while (i < run.text.size()) {
        char32_t c = run.text[i];
        if (c == U'\t') {
            out += "<w:tab/>";
            ++i;
        } else if (c == U'\n' || c == U'\r') {
            out += "<w:br/>";
            ++i;
        } else {
            size_t j = i;
            while (j < run.text.size() && run.text[j] != U'\t' && run.text[j] != U'\n' &&
                   run.text[j] != U'\r')
                ++j;
            out += "<w:t xml:space=\"preserve\">";
            append_xml_text(out, std::u32string_view(run.text).substr(i, j - i));
            out += "</w:t>";
            i = j;
        }
    }
    out += "</w:r>";
}

std::string document_xml(const std::vector<RichParagraph>& paragraphs) {
    std::string out = DOCUMENT_START;
    // Each paragraph after the first is indented unless the paragraph before it was blank or a
    // scene break. The flag is set after writing this paragraph's properties, so it applies to the
    // next one.
    bool no_indent = true;
    for (const auto& para : paragraphs) {
        out += "<w:p><w:pPr>";
        if (!no_indent)
            out += "<w:ind w:firstLine=\"" + std::to_string(FIRST_LINE_INDENT_TWIPS) + "\"/>";
        // Justified unless the paragraph has an alignment found in STR_TO_ALIGNMENT.
        std::string jc = "both";
        if (para.alignment)
            if (auto it = STR_TO_ALIGNMENT.find(*para.alignment); it != STR_TO_ALIGNMENT.end())
                jc = it->second;
        out += "<w:jc w:val=\"" + jc + "\"/></w:pPr>";
        std::u32string text = paragraph_text(para);
        bool blank = is_blank(text);
        no_indent = blank || style_service::is_scene_break_paragraph(text);
        // A blank paragraph keeps its properties but gets no runs. Empty runs are skipped.
        if (!blank)
            for (const auto& run : para.runs)
                if (!run.text.empty()) append_run_xml(out, run);
        out += "</w:p>";
    }
    out += DOCUMENT_END;
    return out;
}

[[noreturn]] void write_failed(const fs::path& path) {
    // Throws with only the file name in the Czech message.
    throw SkribonError("Soubor „" + platform::path_to_utf8(path.filename()) + "“ nelze zapsat.");
}

}  // namespace

// Flushes a written file to the disk, so that a rename after it cannot expose an empty file.
void sync_file(const fs::path& path) {
    if (!platform::sync_file(path)) write_failed(path);
}

// The copy keeps the original's access and modification times.
void backup_copy(const fs::path& from, const fs::path& to) {
    std::error_code exists;
    // The error_code form means a failing query counts as a missing file instead of throwing.
    if (!fs::is_regular_file(from, exists))
        throw SkribonError("Uložený soubor „" + platform::path_to_utf8(from.filename()) +
                           "“ nelze zálohovat: neexistuje.");
    std::error_code ec;
    // The times are copied only after a successful copy.
    files::copy_over(from, to, ec);
    if (ec)
        throw SkribonError("Záložní kopii souboru „" + platform::path_to_utf8(from.filename()) +
                           "“ nelze vytvořit.");
    platform::copy_file_times(from, to);
}

namespace {

// What a file can hold and give back unchanged: a carriage return would come back as a line
// feed, and DOCX cannot carry control characters at all.
std::vector<RichParagraph> fit_for_file(std::vector<RichParagraph> paragraphs, bool docx) {
    // Takes the paragraphs by value and returns the adjusted copy. Carriage returns become line
    // feeds for both formats. Control characters are also dropped for DOCX, while tabs and line
    // feeds stay.
    for (auto& p : paragraphs)
        for (auto& r : p.runs) {
            for (auto& c : r.text)
                if (c == U'\r') c = U'\n';
            if (docx) std::erase_if(r.text, [](char32_t c) { return !xml_allowed(c); });
        }
    return paragraphs;
}

}  // namespace

void write_docx(const std::vector<RichParagraph>& paragraphs, const fs::path& target_path) {
    docx::Package pkg;
    pkg.write("[Content_Types].xml", CONTENT_TYPES);
    pkg.write("_rels/.rels", PACKAGE_RELS);
    pkg.write("word/_rels/document.xml.rels", DOCUMENT_RELS);
    pkg.write("word/styles.xml", STYLES);
    pkg.write("word/document.xml", document_xml(paragraphs));
    // The five parts written here are the ones CONTENT_TYPES and the relationship parts name.
    pkg.save(target_path);
}

void write_txt(const std::vector<RichParagraph>& paragraphs, const fs::path& target_path) {
    // Line feeds become CR LF pairs. Example: "a\n\nb" is written as "a\r\n\r\nb". Binary mode
    // stops any further translation.
    std::string text = to_utf8(paragraphs_to_plain_text(paragraphs));
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::ofstream out(target_path, std::ios::binary | std::ios::trunc);
    if (!out) write_failed(target_path);
    out.write(crlf.data(), static_cast<std::streamsize>(crlf.size()));
    out.close();
    // Checking after close catches write errors as well as open errors.
    if (!out) write_failed(target_path);
}

std::vector<RichParagraph> detail::edited_paragraphs(std::string_view file_type,
                                                     std::string_view edited_html) {
    // Only "docx" and "txt" pass. Any other type throws, and the message names it.
    bool docx = file_type == "docx";
    if (!docx && file_type != "txt")
        throw SkribonError("Editace není podporována pro formát: " + std::string(file_type));
    return fit_for_file(parse_editable_html(edited_html), docx);
}

std::u32string write_edit(const fs::path& stored_path, std::string_view file_type,
                          std::string_view edited_html, const fs::path& target_path) {
    std::vector<RichParagraph> paragraphs = detail::edited_paragraphs(file_type, edited_html);
    // The same text limit as an upload: what is saved must open again.
    size_t chars = 0;
    // Sums each paragraph's length plus one. Example: a single paragraph of exactly MAX_TEXT_CHARS
    // characters gives MAX_TEXT_CHARS + 1, which still passes.
    for (const auto& p : paragraphs) chars += paragraph_text(p).size() + 1;
    if (chars > limits::MAX_TEXT_CHARS + 1)
        throw TooLargeError("Upravený text je delší než " +
                            limits::grouped(limits::MAX_TEXT_CHARS) +
                            " znaků, což je víc, než program zpracuje. Nic nebylo uloženo; "
                            "text zůstal v editoru.");
    try {
        std::u32string text;
        if (file_type == "docx") {
            text = write_docx_edit(stored_path, paragraphs, target_path);
        } else {
            write_txt(paragraphs, target_path);
            text = paragraphs_to_plain_text(paragraphs);
        }
        // The flush is inside the try, so a failed flush also removes the target.
        sync_file(target_path);
        return text;
    } catch (...) {
        std::error_code ec;
        // Any failure removes the partly written target and rethrows the same exception.
        fs::remove(target_path, ec);
        throw;
    }
}

std::u32string save_edit(const fs::path& stored_path, std::string_view file_type,
                         std::string_view edited_html) {
    // Saves within the process take turns, so two of them never write the same new file at
    // once; the last one still wins.
    static std::mutex saving;
    // The mutex is a function-local static, so it is shared by every call in the process.
    std::lock_guard<std::mutex> lock(saving);
    fs::path backup =
        stored_path.parent_path() /
        platform::path_from_utf8("backup_" + platform::path_to_utf8(stored_path.filename()));
    // The backup is made first. If it fails, the function throws before anything else is written.
    backup_copy(stored_path, backup);

    // Written beside the stored file and renamed over it only when complete, so a failure
    // never leaves a half-written manuscript behind.
    fs::path temp =
        stored_path.parent_path() /
        platform::path_from_utf8("." + platform::path_to_utf8(stored_path.filename()) + ".novy");
    std::u32string text = write_edit(stored_path, file_type, edited_html, temp);
    std::error_code ec;
    // If the rename fails, the temporary file is removed and the error names the stored file.
    platform::rename_over(temp, stored_path, ec);
    if (ec) {
        fs::remove(temp, ec);
        write_failed(stored_path);
    }
    return text;
}

}  // namespace skribon::editor_service
