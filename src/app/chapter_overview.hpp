#pragma once
// The overview's courses (term occurrences, pace, event density) by chapter rather than by tenths
// of the text, for a manuscript with at least two chapters: the same measures, each run on one
// chapter's text as a single segment.
#include <optional>
#include <string>
#include <vector>

#include "analysis/chapters.hpp"
#include "analysis/frequency_service.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::chapter_overview {

struct Chapter {
    std::string title;  // empty for the part before the first heading
    long para = 0;      // the page's paragraph where the chapter starts
    int64_t word_count = 0;
};

struct ChapterOverview {
    std::vector<Chapter> chapters;
    frequency_service::TrendMap trends;  // the overview's terms, one value per chapter
    std::vector<double> pace;            // words per sentence per chapter
    std::vector<double> event_density;   // past-tense-looking words per 100 words per chapter
};

// Nothing for a text with fewer than two chapters (the tenths serve it better).
std::optional<ChapterOverview> by_chapters(std::u32string_view text,
                                           const std::vector<chapters::Heading>& headings);
// The same for a version with its own headings.
std::optional<ChapterOverview> by_chapters(const manuscript_service::VersionRecord& version);

Json to_json(const ChapterOverview& overview);

// The courses of the newest version as the overview's script asks for them ({"chapters": []}
// for fewer than two chapters); nothing for an unknown or empty manuscript. Only the newest
// text is loaded.
std::optional<Json> newest_by_chapters(int64_t manuscript_id);

}  // namespace skribon::chapter_overview
