#pragma once
// How the plain text of a version is cut into words, sentence ends and paragraphs, and how a
// position becomes the paragraph address the page highlights. Shared by every analysis.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skribon::style_service {

struct WordToken {
    std::u32string_view word;  // a view into the analysed text
    size_t start;
    size_t end;
};

struct Span {
    size_t start;
    size_t end;
};

using Address = std::pair<std::optional<long>, std::optional<long>>;  // (para, para_offset)

// WORD_RE "[^\W\d_]+": maximal runs of letters and non-decimal numerics.
std::vector<WordToken> tokenize_words(std::u32string_view text);
// SENTENCE_END_RE "[.!?]+": maximal runs of ASCII full stops, exclamation and question marks.
std::vector<Span> sentence_end_runs(std::u32string_view text);
// The non-blank "\n\n" segments, unchanged.
std::vector<std::u32string_view> split_paragraphs(std::u32string_view text);
// All "\n\n" segments with their start offsets, blank ones included.
struct Segment {
    std::u32string_view text;
    size_t start;
};
std::vector<Segment> paragraph_segments(std::u32string_view text);
bool is_scene_break_paragraph(std::u32string_view paragraph);
std::u32string context_snippet(std::u32string_view text, size_t start, size_t end,
                               size_t radius = 40);
// Paragraph address of a position; O(number of paragraphs). Use ParagraphIndex in loops.
Address paragraph_address(std::u32string_view text, std::optional<size_t> start);

// The segments of one text, built once, so that many positions are located in O(log n) each.
class ParagraphIndex {
public:
    explicit ParagraphIndex(std::u32string_view text);
    Address locate(std::optional<size_t> start) const;
    const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
    std::vector<bool> blank_;
};

}  // namespace skribon::style_service
