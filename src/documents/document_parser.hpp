#pragma once
// Document intake: which uploads are accepted, and the one plain-text form of a manuscript file
// on which every statistic and position rests. Paragraphs are separated by exactly "\n\n", a line
// break inside a paragraph is "\n", and the text never holds a carriage return.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "documents/docx_package.hpp"

namespace skribon::document_parser {

namespace fs = std::filesystem;

// The upload types accepted, decided by the file name's extension; the content must then agree.
// An "odt" is converted like a "doc".
inline constexpr std::array<std::string_view, 4> SUPPORTED_TYPES = {"doc", "txt", "docx", "odt"};

// "doc", "txt", "docx" or "odt" from the final component of `filename` (UTF-8, may hold "/" or "\"
// directory parts); no value when the extension is missing or not accepted.
std::optional<std::string> detect_file_type(std::string_view filename);

// Plain text of a file by its type: "docx" and "doc" (an already converted file) read as DOCX,
// "pdf" and "txt" by their readers. Any other type fails with "Nepodporovaný formát souboru: X".
std::u32string parse(const fs::path& path, std::string_view file_type);

// A text file: UTF-16 with a byte-order mark, else strict UTF-8, else Windows-1250, else
// ISO-8859-2; CR LF and lone CR become LF. Refuses (UnreadableFileError) a file that is not text: a
// ZIP package (DOCX, ODT), a PDF, a DOC, or binary data (NUL bytes).
std::u32string parse_txt(const fs::path& path);
// The same decoding on bytes already in memory (no refusals).
std::u32string decode_text(std::string_view bytes);
// Throws UnreadableFileError naming `name` when `bytes` are not a text file's (see parse_txt).
void check_text_bytes(std::string_view bytes, const std::string& name);
// Throws UnreadableFileError when the file's first bytes do not match `file_type` ("doc",
// "docx", "odt"), or when it is empty.
void check_signature(const fs::path& path, std::string_view file_type);
// The same on the file's bytes (its first eight are enough) already read; `name` is the file's
// for the message.
void check_signature(std::string_view head, const std::string& name, std::string_view file_type);

// The body paragraphs' texts of a DOCX file joined with "\n\n". Throws SkribonError naming the
// file when it is not a readable DOCX package.
std::u32string parse_docx(const fs::path& path);

// A DOCX file's text as parse_docx reads it, and whether it holds tracked changes (insertions,
// deletions, moves); comments alone are none.
struct DocxText {
    std::u32string text;
    bool has_revisions = false;
};
// Reads the main document part as it is unpacked, without building its tree, and stops once the
// text is longer than `stop_after` characters: what it returns then is cut, and only its length
// tells. The cost is the packed file and the text kept, whatever the part's size.
DocxText read_docx(const fs::path& path, std::size_t stop_after = SIZE_MAX);
DocxText read_docx(const docx::Package& package, const std::string& display_name,
                   std::size_t stop_after = SIZE_MAX);

// The pages' texts of a PDF file joined with "\n\n" (a page without text counts as "").
std::u32string parse_pdf(const fs::path& path);

}  // namespace skribon::document_parser
