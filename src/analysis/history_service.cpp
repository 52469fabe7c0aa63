/*
 * Compares two stored versions of a text. diff_versions takes the count deltas straight from each
 * side's stored statistics and recomputes the average sentence length from each plain text. It
 * diffs the sets of closely repeated words that the style detector finds, and renders a
 * zero-context diff over the paragraphs. All work is done on UTF-32 text, and each string is
 * converted to UTF-8 only when it goes into the result. to_json copies every field under its own
 * name.
 */
#include "analysis/history_service.hpp"

#include "analysis/history_detail.hpp"
#include "analysis/style_service.hpp"
#include "analysis/text_model.hpp"
#include "core/myers_diff.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::history_service {

namespace sm = skribon::style_service;

double average_sentence_length(std::u32string_view text) {
    // Pieces before, between and after the sentence-end runs; paragraph breaks do not count.
    auto runs = sm::sentence_end_runs(text);
    auto tokens = sm::tokenize_words(text);
    long sentences = 0;
    size_t words = 0;
    size_t piece_start = 0;
    size_t t = 0;
    // Each non-blank piece counts as one sentence, and every token inside it counts as a word. t
    // only moves forward, so the tokens are walked once over all pieces. Example: for "Ahoj. Jak
    // se máš?" with runs "." and "?", the pieces are "Ahoj", " Jak se máš" and an empty tail,
    // which gives 2 sentences, 4 words and 2.0.
    auto take_piece = [&](size_t begin, size_t end) {
        if (is_blank(text.substr(begin, end - begin))) return;
        ++sentences;
        // Runs never hold letters, so every token lies wholly inside one piece.
        while (t < tokens.size() && tokens[t].start < begin) ++t;
        while (t < tokens.size() && tokens[t].end <= end) ++t, ++words;
    };
    for (const auto& run : runs) {
        take_piece(piece_start, run.start);
        piece_start = run.end;
    }
    take_piece(piece_start, text.size());
    if (sentences == 0) return 0.0;
    return round_to(static_cast<double>(words) / static_cast<double>(sentences), 1);
}

namespace {

// Renders one side of a hunk header from a 0-based start. With start 3, one line gives "4", two
// lines give "4,2" and none gives "3,0".
std::u32string range_text(size_t start, size_t count) {
    // Lines are numbered from 1; an empty range names the line before the change.
    auto num = [](size_t v) {
        auto s = std::to_string(v);
        return std::u32string(s.begin(), s.end());
    };
    if (count == 1) return num(start + 1);
    if (count == 0) return num(start) + U",0";
    return num(start + 1) + U"," + num(count);
}

}  // namespace

std::vector<std::u32string> detail::paragraph_diff(std::u32string_view a, std::u32string_view b) {
    auto pa = sm::split_paragraphs(a);
    auto pb = sm::split_paragraphs(b);
    std::vector<std::u32string> lines;
    // Each hunk adds its header, then every removed paragraph of a, then every added paragraph of
    // b, with no unchanged context between them.
    for (const auto& h : myers::diff_lines(pa, pb)) {
        lines.push_back(U"@@ -" + range_text(h.a_start, h.a_count) + U" +" +
                        range_text(h.b_start, h.b_count) + U" @@");
        for (size_t i = 0; i < h.a_count; ++i)
            lines.push_back(U"-" + std::u32string(pa[h.a_start + i]));
        for (size_t i = 0; i < h.b_count; ++i)
            lines.push_back(U"+" + std::u32string(pb[h.b_start + i]));
    }
    return lines;
}

std::set<std::u32string> detail::_repeated_words(std::u32string_view text) {
    std::set<std::u32string> out;
    // Lower-casing merges repetitions that differ only in case, and the set drops duplicates.
    for (const auto& f : sm::detect_repetitions(text))
        out.insert(to_lower(from_utf8_lossy(f.text)));
    return out;
}

VersionDiff diff_versions(const ComparedText& a, const ComparedText& b) {
    VersionDiff d;
    // Deltas are signed, so a shorter newer version gives negative counts. The page delta is
    // rounded to one decimal.
    d.word_count_delta = b.stats.word_count - a.stats.word_count;
    d.char_count_delta = b.stats.char_count - a.stats.char_count;
    d.normostrana_delta = round_to(b.stats.normostrana_count - a.stats.normostrana_count, 1);
    d.avg_sentence_length_a = average_sentence_length(a.plain_text);
    d.avg_sentence_length_b = average_sentence_length(b.plain_text);
    const auto rep_a = detail::_repeated_words(a.plain_text);
    const auto rep_b = detail::_repeated_words(b.plain_text);
    // Sets of u32 strings are already in code-point order.
    for (const auto& w : rep_b)
        if (!rep_a.count(w)) d.new_repetitions.push_back(to_utf8(w));
    for (const auto& w : rep_a)
        if (!rep_b.count(w)) d.resolved_repetitions.push_back(to_utf8(w));
    for (const auto& line : detail::paragraph_diff(a.plain_text, b.plain_text))
        d.paragraph_diff.push_back(to_utf8(line));
    return d;
}

Json to_json(const VersionDiff& d) {
    Json j;
    j["word_count_delta"] = d.word_count_delta;
    j["char_count_delta"] = d.char_count_delta;
    j["normostrana_delta"] = d.normostrana_delta;
    j["avg_sentence_length_a"] = d.avg_sentence_length_a;
    j["avg_sentence_length_b"] = d.avg_sentence_length_b;
    j["new_repetitions"] = d.new_repetitions;
    j["resolved_repetitions"] = d.resolved_repetitions;
    j["paragraph_diff"] = d.paragraph_diff;
    return j;
}

}  // namespace skribon::history_service
