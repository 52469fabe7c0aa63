/*
 * Finds direct speech in one left-to-right pass over lines. A line whose first non-space character
 * is a dash is speech to its end; otherwise each „ opens a span that runs to the next “ or to a
 * blank line. Spans are merged as they are added, and Cursor walks them forward to answer position
 * queries.
 */
#include "analysis/direct_speech.hpp"

namespace skribon::direct_speech {

namespace {
bool is_dash(char32_t c) { return c == U'–' || c == U'—' || c == U'-'; }
bool is_inline_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0'; }
}  // namespace

std::vector<style_service::Span> spans(std::u32string_view text) {
    std::vector<style_service::Span> out;
    auto add = [&](size_t from, size_t to) {
        if (to <= from) return;
        // A span starting at or before the previous end is merged into it, which keeps the list
        // sorted and free of overlaps.
        if (!out.empty() && from <= out.back().end) {
            if (to > out.back().end) out.back().end = to;
            return;
        }
        out.push_back({from, to});
    };
    const size_t n = text.size();
    size_t i = 0;
    bool line_start = true;
    while (i < n) {
        size_t line_end = text.find(U'\n', i);
        if (line_end == std::u32string_view::npos) line_end = n;
        if (line_start) {
            size_t k = i;
            while (k < line_end && is_inline_space(text[k])) ++k;
            if (k < line_end && is_dash(text[k])) {
                add(k, line_end);
                i = line_end + 1;
                continue;
            }
        }
        // Quotations within the line; an open one may run on over single line breaks.
        size_t j = i;
        while (j < line_end && text[j] != U'„') ++j;
        if (j == line_end) {
            i = line_end + 1;
            line_start = true;
            continue;
        }
        // Only a closing “ or a "\n\n" ends the search; single line breaks do not.
        size_t close = j + 1;
        while (close < n && text[close] != U'“' &&
               !(text[close] == U'\n' && close + 1 < n && text[close + 1] == U'\n'))
            ++close;
        const bool closed = close < n && text[close] == U'“';
        add(j, closed ? close + 1 : close);
        // Go on right after the quotation, which is mid-line unless it ran to a paragraph end.
        i = closed ? close + 1 : close;
        line_start = !closed;
    }
    return out;
}

bool Cursor::inside(size_t pos) {
    while (next_ < spans_.size() && spans_[next_].end <= pos) ++next_;
    return next_ < spans_.size() && spans_[next_].start <= pos;
}

}  // namespace skribon::direct_speech
