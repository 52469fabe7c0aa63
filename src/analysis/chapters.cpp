#include "analysis/chapters.hpp"

#include <algorithm>

#include "analysis/text_model.hpp"
#include "core/unicode.hpp"

namespace skribon::chapters {

namespace detail {

// A heading is a line, not a sentence: longer lines are prose even when they match a pattern.
constexpr size_t MAX_HEADING_CHARS = 80;
// A line in capitals counts from this many letters and up to this many words, so that a shout
// in dialogue ("NE!") or a capitalised paragraph of prose is not taken for a heading.
constexpr size_t MIN_CAPITAL_LETTERS = 3;
constexpr size_t MAX_CAPITAL_WORDS = 8;
constexpr size_t MAX_NUMBER_DIGITS = 3;

// Words that open a heading, lower-case, each followed by a space and anything.
const std::u32string_view OPENING_WORDS[] = {U"kapitola", U"část",   U"díl",    U"kniha",
                                             U"prolog",   U"epilog", U"doslov", U"předmluva"};

bool is_roman(std::u32string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char32_t c) {
        return c == U'I' || c == U'V' || c == U'X' || c == U'L' || c == U'C' || c == U'D' ||
               c == U'M';
    });
}

bool is_arabic(std::u32string_view s) {
    return !s.empty() && s.size() <= MAX_NUMBER_DIGITS &&
           std::all_of(s.begin(), s.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

// "IV", "IV.", "12", "12." alone, or followed by a title after the full stop ("3. Na statku").
bool is_numbered(std::u32string_view line) {
    size_t n = 0;
    while (n < line.size() && !is_space(line[n]) && line[n] != U'.') ++n;
    auto number = line.substr(0, n);
    if (!is_roman(number) && !is_arabic(number)) return false;
    auto rest = line.substr(n);
    if (rest.empty() || rest == U".") return true;
    if (rest[0] != U'.') return false;
    auto title = trim(rest.substr(1));
    // A title, not the next sentence: it starts with a capital and does not run on.
    return !title.empty() && rest.size() > 1 && is_space(rest[1]) && is_upper(title[0]) &&
           title.back() != U',' && title.back() != U';';
}

bool opens_with_heading_word(std::u32string_view line) {
    auto lower = to_lower(line);
    for (auto w : OPENING_WORDS) {
        if (lower.size() == w.size() && lower == w) return true;
        if (lower.size() > w.size() && lower.compare(0, w.size(), w) == 0 &&
            is_space(lower[w.size()]))
            return true;
    }
    return false;
}

bool in_capitals(std::u32string_view line) {
    size_t letters = 0;
    for (char32_t c : line) {
        if (!is_letter(c)) continue;
        if (!is_upper(c)) return false;
        ++letters;
    }
    return letters >= MIN_CAPITAL_LETTERS && split_whitespace(line).size() <= MAX_CAPITAL_WORDS;
}

}  // namespace detail

bool looks_like_heading(std::u32string_view paragraph) {
    auto line = trim(paragraph);
    if (line.empty() || line.size() > detail::MAX_HEADING_CHARS) return false;
    if (line.find(U'\n') != std::u32string_view::npos) return false;
    // A sentence ending in a question or exclamation is speech or prose, whatever its shape.
    if (line.back() == U'?' || line.back() == U'!' || line.back() == U'…') return false;
    if (line.front() == U'„' || line.front() == U'"' || line.front() == U'–' ||
        line.front() == U'-' || line.front() == U'—')
        return false;
    return detail::is_numbered(line) || detail::opens_with_heading_word(line) ||
           detail::in_capitals(line);
}

std::vector<Heading> detect_text_headings(std::u32string_view text) {
    std::vector<Heading> out;
    for (const auto& seg : style_service::paragraph_segments(text))
        if (looks_like_heading(seg.text))
            out.push_back({seg.start, seg.start + seg.text.size(), 1});
    return out;
}

namespace {

std::u32string one_line(std::u32string_view s) {
    std::u32string out;
    bool space = false;
    for (char32_t c : trim(s)) {
        if (is_space(c)) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += U' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace

std::vector<Chapter> split_chapters(std::u32string_view text,
                                    const std::vector<Heading>& headings) {
    std::vector<Chapter> out;
    size_t first = headings.empty() ? text.size() : std::min(headings.front().start, text.size());
    if (first > 0 || headings.empty()) out.push_back({U"", 0, first, 1});
    for (size_t i = 0; i < headings.size(); ++i) {
        const auto& h = headings[i];
        size_t start = std::min(h.start, text.size());
        size_t end =
            i + 1 < headings.size() ? std::min(headings[i + 1].start, text.size()) : text.size();
        if (end < start) end = start;
        auto title_end = std::min(h.end, text.size());
        out.push_back({one_line(text.substr(start, title_end > start ? title_end - start : 0)),
                       start, end, h.level});
    }
    // An opening of whitespace alone is no chapter: it joins the first one.
    if (out.size() > 1 && out[0].title.empty() && is_blank(text.substr(0, out[0].end))) {
        out[1].start = 0;
        out.erase(out.begin());
    }
    return out;
}

size_t chapter_at(const std::vector<Chapter>& chapters, size_t pos) {
    auto it = std::upper_bound(chapters.begin(), chapters.end(), pos,
                               [](size_t p, const Chapter& c) { return p < c.start; });
    return it == chapters.begin() ? 0 : static_cast<size_t>(it - chapters.begin()) - 1;
}

}  // namespace skribon::chapters
