#pragma once
// The typography passes' inner steps: each pass's edits for the DOCX pass, which puts a run's
// non-text content back in place, and the single passes the rules' own tests try one by one.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/typography_service.hpp"

namespace skribon::typography_service::detail {

// One replacement of a pass: [start, end) of the pass's input became replacement_length
// characters. The DOCX pass uses them to put a run's non-text content back in place.
struct Edit {
    size_t start;
    size_t end;
    size_t replacement_length;
};
using PassEdits = std::vector<Edit>;

// fix_text_segment that also records each pass's edits (one entry per pass) when `trace` is set.
SegmentFix fix_segment_traced(std::u32string_view text, bool is_segment_start, bool quote_open,
                              std::vector<PassEdits>* trace);
// The passes that work within one run or line, all but the quotation marks (which replace one
// character by one and move nothing).
SegmentFix fix_segment_before_quotes(std::u32string_view text, bool is_segment_start,
                                     std::vector<PassEdits>* trace);

struct QuoteFix {
    std::u32string text;
    bool quote_open = false;
    bool changed = false;
};
// Straight double quotation marks by their neighbours, the state deciding only where those do
// not; Czech marks already present set the state too. `text` is a whole paragraph or line.
QuoteFix _fix_quotes(std::u32string_view text, bool quote_open);
// Straight single quotation marks that pair up become ‚ ‘; every other one is an apostrophe.
QuoteFix _fix_nested_quotes(std::u32string_view text);

// Runs of more than one blank paragraph of a plain text merged into one; the text and how many
// blank paragraphs went.
std::pair<std::u32string, size_t> _collapse_blank_paragraphs_txt(std::u32string_view text);

}  // namespace skribon::typography_service::detail
