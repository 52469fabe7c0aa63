#pragma once
// A manuscript cut into chapters at its headings. Headings come from the document's own styles
// (read where the file is read) or, for plain text, from lines that stand alone and look like
// one. The chapters tile the text: the part before the first heading is a chapter of its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skribon::chapters {

// A heading paragraph: [start, end) in the plain text, level 1 for the top.
struct Heading {
    size_t start = 0;
    size_t end = 0;
    int level = 1;
    bool operator==(const Heading&) const = default;
};

// Whether one paragraph of a plain-text manuscript reads as a heading: a single short line such
// as "Kapitola 3", "Část druhá", "IV", "12.", "1. Na statku" or a line in capitals.
bool looks_like_heading(std::u32string_view paragraph);

// The headings of a plain-text manuscript: its "\n\n" paragraphs that look like headings.
std::vector<Heading> detect_text_headings(std::u32string_view text);

struct Chapter {
    std::u32string title;  // the heading's text on one line; empty for the opening part
    size_t start = 0;      // [start, end) in the text; consecutive chapters share their border
    size_t end = 0;
    int level = 1;
};

// The chapters of a text with the given headings (in text order). The opening part before the
// first heading is left out only when it holds no text at all; a text without headings is one
// chapter.
std::vector<Chapter> split_chapters(std::u32string_view text, const std::vector<Heading>& headings);

// Index of the chapter that holds position `pos` (the last one for a position past the end).
size_t chapter_at(const std::vector<Chapter>& chapters, size_t pos);

}  // namespace skribon::chapters
