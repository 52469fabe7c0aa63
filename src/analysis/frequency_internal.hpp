#pragma once
// Pieces shared by the term and pace halves of the overview: the text is tokenised and
// lower-cased once and cut into the same word-order segments for every series.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/frequency_service.hpp"
#include "analysis/text_model.hpp"

namespace skribon::frequency_service {

// Lower-cased forms are interned: token i has the form forms[ids[i]]. Each distinct spelling is
// lower-cased once, and counting works on small integers.
struct Words {
    std::vector<style_service::WordToken> tokens;
    std::vector<uint32_t> ids;
    std::vector<std::u32string> forms;
    std::u32string_view lowered(size_t token) const { return forms[ids[token]]; }
};
Words _words(std::u32string_view text);

// Token index range [begin, end) of one segment; empty when begin == end.
struct SegmentRange {
    size_t begin = 0;
    size_t end = 0;
    size_t size() const { return end - begin; }
};
// Segment size max(1, n / S); token i goes to segment min(i / size, S - 1).
std::vector<SegmentRange> _segment_ranges(size_t token_count, int segment_count);

std::vector<TermEntry> _top_terms(const Words& w, int limit, int min_count);
TrendMap _term_trends(const Words& w, const std::vector<SegmentRange>& segments,
                      const std::vector<TermEntry>& terms);
std::vector<SegmentPosition> _segment_positions(std::u32string_view text, const Words& w,
                                                const std::vector<SegmentRange>& segments);
double _lexical_diversity(const Words& w);
std::vector<double> _narrative_pace(std::u32string_view text, const Words& w,
                                    const std::vector<SegmentRange>& segments);
std::vector<double> _event_density(std::u32string_view text, const Words& w,
                                   const std::vector<SegmentRange>& segments);

}  // namespace skribon::frequency_service
