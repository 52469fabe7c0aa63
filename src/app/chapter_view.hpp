#pragma once
// The manuscript by chapters: where each starts on the page, and per chapter its words,
// normostrany, findings per normostrana by group, share of dialogue and lexical diversity, from
// the findings of a view already composed (no analysis runs again).
#include <optional>
#include <string>
#include <vector>

#include "analysis/chapters.hpp"
#include "app/manuscript_view.hpp"
#include "core/text_stats.hpp"
#include "documents/docx_package.hpp"

namespace skribon::chapter_view {

struct GroupRate {
    std::string key;
    std::string title;
    long count = 0;
    double per_normostrana = 0;  // one decimal
};

struct ChapterRow {
    std::string title;  // empty for the part before the first heading
    int level = 1;
    size_t start = 0;
    size_t end = 0;
    long para = 0;  // the page's paragraph where the chapter starts
    TextStats stats;
    long findings = 0;
    double findings_per_normostrana = 0;  // one decimal
    std::vector<GroupRate> groups;        // every group, in the groups' order
    double dialogue_share = 0;            // per cent of the chapter's text, one decimal
    double lexical_diversity = 0;
};

// The headings of a version: a DOCX file's heading paragraphs, else (a TXT file, or a DOCX whose
// writer set chapters apart without heading styles) the lines that look like headings.
// `stored`, when given, is the version's DOCX as already read, so its file is not read again.
std::vector<chapters::Heading> headings_of(const manuscript_service::VersionRecord& version,
                                           const docx::Package* stored = nullptr);

std::vector<ChapterRow> chapter_rows(const manuscript_view::ManuscriptView& view,
                                     const std::vector<chapters::Heading>& headings);
// The same for the view's newest version with its own headings.
std::vector<ChapterRow> chapter_rows(const manuscript_view::ManuscriptView& view);

}  // namespace skribon::chapter_view
