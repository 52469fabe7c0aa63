#pragma once
// Czech typography: the mechanical corrections applied to one run or line and the warnings located
// in a version's plain text. The passes over whole files live with the documents.
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/check.hpp"
#include "analysis/finding.hpp"

namespace skribon::typography_service {

inline constexpr char32_t NBSP = U'\u00A0';
inline constexpr char32_t STRAIGHT_QUOTE = U'"';

// The rules in their fixed order; each one's key is its category, its page title the label the
// writer sees.
extern const std::vector<checks::Check> TYPOGRAPHY_RULES;

// Label of a category; throws SkribonError for an unknown one.
std::string_view label_of(std::string_view category);

struct TypographyFinding {
    size_t start = 0;
    size_t end = 0;
    std::string category;
    std::string label;
    bool operator==(const TypographyFinding&) const = default;
};

struct TypographyChange {
    std::string location;
    std::string before;
    std::string after;
    // The rules that changed it, by key, in the order of their labels by code point.
    std::vector<std::string> changes;
    bool operator==(const TypographyChange&) const = default;
};

struct SegmentFix {
    std::u32string text;
    bool quote_open = false;
    std::set<std::string> changes;  // category names
};

// One segment (a DOCX run or a TXT line) through all passes in their fixed order. The quotation
// marks take their direction from neighbours within the segment, whose ends count as the ends of
// the paragraph; the DOCX pass fixes them over the whole paragraph instead (fix_paragraph_quotes).
SegmentFix fix_text_segment(std::u32string_view text, bool is_segment_start, bool quote_open);

// Both quotation passes over a paragraph's text in place; returns the categories that changed it
// ("quotes", "nested_quotes") and positions changed by each, so a caller can tell which part of
// the paragraph (which run) they touched.
struct ParagraphQuoteFix {
    std::vector<size_t> quotes;         // positions converted by the double quotation pass
    std::vector<size_t> nested_quotes;  // positions converted by the nested pass
    bool quote_open = false;
};
ParagraphQuoteFix fix_paragraph_quotes(std::u32string& text, bool quote_open);

// The warnings shown on the page, grouped by sweep, by position within a sweep.
std::vector<TypographyFinding> find_typography_issues(std::u32string_view text);

using ChangeLog = std::vector<TypographyChange>;

Json to_json(const TypographyFinding& f);
Json to_json(const std::vector<TypographyFinding>& findings);
Json to_json(const TypographyChange& c);
Json to_json(const ChangeLog& log);

}  // namespace skribon::typography_service
