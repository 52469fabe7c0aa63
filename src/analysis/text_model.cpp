/*
 * Cuts a text into word tokens, runs of sentence-ending marks and "\n\n"-separated paragraph
 * segments, each reported by code-point offsets into the text it was given. It also turns an
 * offset into a (paragraph, offset in paragraph) address. paragraph_address scans from the start
 * on every call, while ParagraphIndex cuts the segments once and binary-searches them. Both count
 * blank segments when numbering paragraphs, and both return an empty address for no position, a
 * position in a "\n\n" separator, one at or past the text's end, or one inside a blank segment.
 */
#include "analysis/text_model.hpp"

#include <algorithm>

#include "core/unicode.hpp"

namespace skribon::style_service {

std::vector<WordToken> tokenize_words(std::u32string_view text) {
    // Counted first: growing a novel's token list by doubling copies it over and over and
    // touches fresh pages each time, which made the cost grow faster than the text.
    size_t count = 0;
    // A token starts wherever a token character follows a non-token one, which is the same cut the
    // second loop makes, so `count` equals the number of tokens pushed.
    bool in_token = false;
    for (char32_t c : text) {
        bool t = is_token_char(c);
        count += t && !in_token;
        in_token = t;
    }
    std::vector<WordToken> out;
    out.reserve(count);
    size_t i = 0, n = text.size();
    while (i < n) {
        if (!is_token_char(text[i])) {
            ++i;
            continue;
        }
        size_t b = i;
        while (i < n && is_token_char(text[i])) ++i;
        // The view points into the caller's text, so that text must outlive the tokens; `end` is
        // exclusive.
        out.push_back({text.substr(b, i - b), b, i});
    }
    return out;
}

std::vector<Span> sentence_end_runs(std::u32string_view text) {
    // Only ASCII marks count, so "…" (U+2026) gives no run.
    auto is_end = [](char32_t c) { return c == U'.' || c == U'!' || c == U'?'; };
    std::vector<Span> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        if (!is_end(text[i])) {
            ++i;
            continue;
        }
        size_t b = i;
        while (i < n && is_end(text[i])) ++i;
        // A whole run is one span: "Ano?!" gives [3, 5), not two spans.
        out.push_back({b, i});
    }
    return out;
}

std::vector<Segment> paragraph_segments(std::u32string_view text) {
    std::vector<Segment> out;
    size_t b = 0;
    while (true) {
        // "A\n\n\n\nB" gives "A" at 0, "" at 3 and "B" at 5, while "A\n\n\nB" gives "A" at 0 and
        // "\nB" at 3, a segment that is not empty.
        size_t p = text.find(U"\n\n", b);
        if (p == std::u32string_view::npos) break;
        out.push_back({text.substr(b, p - b), b});
        b = p + 2;
    }
    // The last piece is always pushed, so an empty text gives one empty segment and a text ending
    // in "\n\n" ends with an empty one.
    out.push_back({text.substr(b), b});
    return out;
}

std::vector<std::u32string_view> split_paragraphs(std::u32string_view text) {
    std::vector<std::u32string_view> out;
    for (const auto& s : paragraph_segments(text))
        if (!is_blank(s.text)) out.push_back(s.text);
    return out;
}

namespace {
bool is_scene_marker(char32_t c) {
    return c == U'*' || c == U'-' || c == U'–' || c == U'—' || c == U'#' || c == U'•' ||
           c == U'·';
}
}  // namespace

bool is_scene_break_paragraph(std::u32string_view paragraph) {
    // Groups of markers separated by whitespace; after trimming, any character is one or the other.
    std::u32string_view t = trim(paragraph);
    // A whitespace-only paragraph is blank, not a scene break.
    if (t.empty()) return false;
    for (char32_t c : t)
        if (!is_scene_marker(c) && !is_space(c)) return false;
    return true;
}

std::u32string context_snippet(std::u32string_view text, size_t start, size_t end, size_t radius) {
    size_t from = start > radius ? start - radius : 0;
    size_t to = std::min(text.size(), end + radius);
    std::u32string out;
    // With start 100, end 105 and radius 40, the window is [60, 145), marked "…" on each side
    // where text was cut; newlines become spaces to keep the snippet on one line.
    if (from > 0) out.push_back(U'…');
    for (size_t i = from; i < to; ++i) out.push_back(text[i] == U'\n' ? U' ' : text[i]);
    if (to < text.size()) out.push_back(U'…');
    return out;
}

Address paragraph_address(std::u32string_view text, std::optional<size_t> start) {
    if (!start) return {};
    size_t pos = *start;
    long index = 0;
    size_t seg_start = 0;
    while (true) {
        size_t p = text.find(U"\n\n", seg_start);
        size_t seg_end = p == std::u32string_view::npos ? text.size() : p;
        if (pos >= seg_start && pos < seg_end) {
            if (is_blank(text.substr(seg_start, seg_end - seg_start))) return {};
            // `index` counts every earlier segment, blank ones included.
            return {index, static_cast<long>(pos - seg_start)};
        }
        if (p == std::u32string_view::npos) return {};
        seg_start = p + 2;
        ++index;
    }
}

ParagraphIndex::ParagraphIndex(std::u32string_view text) : segments_(paragraph_segments(text)) {
    // Blankness is computed once per segment and kept parallel to segments_, so locate never
    // rescans text.
    blank_.reserve(segments_.size());
    for (const auto& s : segments_) blank_.push_back(is_blank(s.text));
}

Address ParagraphIndex::locate(std::optional<size_t> start) const {
    if (!start) return {};
    size_t pos = *start;
    // Segment starts ascend, so upper_bound finds the first segment starting after pos, and the
    // one before it is the only candidate.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                               [](size_t p, const Segment& s) { return p < s.start; });
    if (it == segments_.begin()) return {};
    --it;
    // A position inside the "\n\n" separator lies past the candidate's text.
    if (pos >= it->start + it->text.size()) return {};
    size_t index = static_cast<size_t>(it - segments_.begin());
    if (blank_[index]) return {};
    return {static_cast<long>(index), static_cast<long>(pos - it->start)};
}

}  // namespace skribon::style_service
