#pragma once
// Comparison of two versions of one manuscript: statistics deltas, average sentence length,
// closely repeated words that appeared or went away, and the paragraph diff.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "core/text_stats.hpp"

namespace skribon::history_service {

struct VersionDiff {
    long long word_count_delta = 0;
    long long char_count_delta = 0;
    double normostrana_delta = 0.0;
    double avg_sentence_length_a = 0.0;
    double avg_sentence_length_b = 0.0;
    std::vector<std::string> new_repetitions;
    std::vector<std::string> resolved_repetitions;
    std::vector<std::string> paragraph_diff;
};

Json to_json(const VersionDiff& d);

// One side of a comparison: a version's text and its statistics as stored with it.
struct ComparedText {
    std::u32string_view plain_text;
    TextStats stats;
};

// Compares the older version a with the newer version b: every delta is b minus a.
VersionDiff diff_versions(const ComparedText& version_a, const ComparedText& version_b);

// Word tokens per sentence, one decimal; 0.0 when the text holds no non-blank sentence.
double average_sentence_length(std::u32string_view text);

}  // namespace skribon::history_service
