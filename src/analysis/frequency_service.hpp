#pragma once
// The manuscript overview: most frequent terms and their course over ten segments of the text,
// where each segment begins, lexical diversity, narrative pace and event density per segment,
// and a Czech assessment of the pace.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/finding.hpp"

namespace skribon::frequency_service {

inline constexpr int MIN_TERM_LENGTH = 4;
inline constexpr int MIN_TERM_COUNT = 5;
inline constexpr int DEFAULT_TERM_LIMIT = 40;
inline constexpr int DEFAULT_SEGMENT_COUNT = 10;
inline constexpr int MSTTR_WINDOW = 1000;

// Families of short forms counted as one term each; forms in code-point order.
extern const std::u32string PRESENT_BEING_LEMMA;
extern const std::vector<std::u32string> PRESENT_BEING_FORMS;
extern const std::u32string PAST_BEING_LEMMA;
extern const std::vector<std::u32string> PAST_BEING_FORMS;
extern const std::u32string POSSESSIVE_LEMMA;
extern const std::vector<std::u32string> POSSESSIVE_PRONOUN_FORMS;
extern const std::u32string PRONOUN_LEMMA;
extern const std::vector<std::u32string> PERSONAL_PRONOUN_FORMS;
extern const std::vector<std::u32string> GROUPED_LEMMAS;

inline constexpr int MIN_CHARS_FOR_ASSESSMENT = 5000;
inline constexpr double SENTENCE_LENGTH_SHORT_MAX = 8;
inline constexpr double SENTENCE_LENGTH_LONG_MIN = 15;
inline constexpr double EVENT_DENSITY_LOW_MAX = 10;
inline constexpr double EVENT_DENSITY_HIGH_MIN = 20;
inline constexpr double PACE_TREND_VOLATILITY_THRESHOLD = 0.22;
inline constexpr double PACE_TREND_FLAT_THRESHOLD = 0.1;
extern const std::u32string VERB_PAST_SUFFIX_PATTERN;  // VERB_PAST_SUFFIX_RE, uncompiled
extern const std::vector<std::u32string> VERB_PAST_SUFFIX_STOP;
extern const std::string PACE_ASSESSMENT_TOO_SHORT_TEXT;

struct TermEntry {
    std::string term;  // lower-cased word or family label
    long count = 0;
    std::vector<std::string> forms;  // the family's forms, or the term alone
    bool grouped = false;
    bool operator==(const TermEntry&) const = default;
};

// Term -> values per segment, in the order of the term list.
using TrendMap = std::vector<std::pair<std::string, std::vector<double>>>;

struct SegmentPosition {
    std::optional<long> para;
    std::optional<long> para_offset;
    bool operator==(const SegmentPosition&) const = default;
};

struct FrequencyData {
    std::vector<TermEntry> terms;
    TrendMap trends;
    int segment_count = DEFAULT_SEGMENT_COUNT;
    std::vector<SegmentPosition> segment_positions;
    std::vector<double> pace;
    std::vector<double> event_density;
    std::string pace_assessment;
};

Json to_json(const TermEntry& t);
Json to_json(const TrendMap& trends);
Json to_json(const SegmentPosition& p);
Json to_json(const FrequencyData& d);

// Terms counted more than `min_count` times, most frequent first, at most `limit`.
std::vector<TermEntry> top_terms(std::u32string_view text, int limit = DEFAULT_TERM_LIMIT,
                                 int min_count = MIN_TERM_COUNT);
// Occurrences per 1000 words of each term's forms in each segment, 2 decimals.
TrendMap term_trends(std::u32string_view text, const std::vector<TermEntry>& terms,
                     int segment_count = DEFAULT_SEGMENT_COUNT);
std::vector<SegmentPosition> segment_start_positions(std::u32string_view text,
                                                     int segment_count = DEFAULT_SEGMENT_COUNT);
// Mean segmental type-token ratio in percent, 1 decimal.
double lexical_diversity(std::u32string_view text);
// lexical_diversity of each [start, end) part of the text, from one tokenisation of the whole.
std::vector<double> lexical_diversity_of_parts(std::u32string_view text,
                                               const std::vector<std::pair<size_t, size_t>>& parts);
// Both at once: the whole text's lexical diversity and its parts', from one tokenisation.
struct DiversityWithParts {
    double whole = 0;
    std::vector<double> parts;
};
DiversityWithParts lexical_diversity_with_parts(
    std::u32string_view text, const std::vector<std::pair<size_t, size_t>>& parts);

// Words per sentence in each segment, 2 decimals.
std::vector<double> narrative_pace(std::u32string_view text,
                                   int segment_count = DEFAULT_SEGMENT_COUNT);
// Past-tense-looking words per 100 words in each segment, 1 decimal.
std::vector<double> event_density(std::u32string_view text,
                                  int segment_count = DEFAULT_SEGMENT_COUNT);
std::string assess_pace(const std::vector<double>& pace, const std::vector<double>& density,
                        size_t char_count);

FrequencyData build_frequency_data(std::u32string_view text, int term_limit = DEFAULT_TERM_LIMIT,
                                   int segment_count = DEFAULT_SEGMENT_COUNT);

// A text's lexical diversity, pace and event density by tenths and its pace assessment, as the
// functions above give them, from one tokenisation: what the versions' table shows of a version.
struct ProseFigures {
    double lexical_diversity = 0;
    std::vector<double> pace;
    std::vector<double> event_density;
    std::string pace_assessment;
};
ProseFigures prose_figures(std::u32string_view text);

}  // namespace skribon::frequency_service
