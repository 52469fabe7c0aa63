#pragma once
// Pieces shared by the term and pace halves of the overview: the text is tokenised and
// lower-cased once and cut into the same word-order segments for every series.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/frequency_service.hpp"
#include "analysis/text_model.hpp"

namespace skribon::frequency_service::detail {

// Lower-cased forms are interned: token i has the form forms[ids[i]]. Each distinct spelling is
// lower-cased once, and counting works on small integers.
struct Words {
    std::vector<style_service::WordToken> tokens;
    std::vector<uint32_t> ids;
    std::vector<std::u32string> forms;
    std::u32string_view lowered(size_t token) const { return forms[ids[token]]; }
};
Words read_words(std::u32string_view text);

// Token index range [begin, end) of one segment; empty when begin == end.
struct SegmentRange {
    size_t begin = 0;
    size_t end = 0;
    size_t size() const { return end - begin; }
};
// Segment size max(1, n / S); token i goes to segment min(i / size, S - 1).
std::vector<SegmentRange> segment_ranges(size_t token_count, int segment_count);

std::vector<TermEntry> top_terms(const Words& w, int limit, int min_count);
TrendMap term_trends(const Words& w, const std::vector<SegmentRange>& segments,
                     const std::vector<TermEntry>& terms);
std::vector<SegmentPosition> segment_positions(std::u32string_view text, const Words& w,
                                               const std::vector<SegmentRange>& segments);
double lexical_diversity(const Words& w);
std::vector<double> narrative_pace(std::u32string_view text, const Words& w,
                                   const std::vector<SegmentRange>& segments);
std::vector<double> event_density(std::u32string_view text, const Words& w,
                                  const std::vector<SegmentRange>& segments);

// Named steps of the terms and the pace, exposed for their tests.
std::u32string _canonical(std::u32string_view lowered_word);
std::vector<std::u32string> _forms_for(std::u32string_view term);
std::string _classify_sentence_length(double avg);
std::string _classify_event_density(double avg);
double _trend_volatility(const std::vector<double>& values);
double _trend_direction(const std::vector<double>& values);
std::string _classify_trend(const std::vector<double>& pace, const std::vector<double>& density);

}  // namespace skribon::frequency_service::detail
