#include "app/chapter_view.hpp"

#include <algorithm>
#include <filesystem>

#include "analysis/direct_speech.hpp"
#include "analysis/frequency_service.hpp"
#include "analysis/text_model.hpp"
#include "app/finding_groups.hpp"
#include "core/numbers.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"
#include "documents/docx_outline.hpp"

namespace skribon::chapter_view {

namespace {

double per_page(long count, const TextStats& stats) {
    // Per normostrana of the chapter's exact length, not of the rounded figure, so that a short
    // chapter is not divided by zero or by a tenth.
    if (stats.char_count == 0) return 0;
    return round_to(
        static_cast<double>(count) * CHARS_PER_NORMOSTRANA / static_cast<double>(stats.char_count),
        1);
}

bool headings_fit(const std::vector<chapters::Heading>& headings, std::u32string_view text) {
    for (const auto& h : headings)
        if (h.end > text.size() || h.start > h.end) return false;
    return true;
}

}  // namespace

std::vector<chapters::Heading> headings_of(const manuscript_service::VersionRecord& version,
                                           const docx::Package* stored) {
    const auto& text = version.plain_text;
    if (version.file_type == "docx") {
        try {
            const std::filesystem::path path = platform::path_from_utf8(version.stored_path);
            auto found = stored ? docx_outline::read_headings(
                                      *stored, platform::path_to_utf8(path.filename()))
                                : docx_outline::read_headings(path);
            // The stored text is the file's; a file changed behind our back is read as text.
            if (!found.empty() && headings_fit(found, text)) return found;
        } catch (const std::exception&) {
            // An unreadable file still has its stored text, cut by the text's own headings.
        }
    }
    return chapters::detect_text_headings(text);
}

std::vector<ChapterRow> chapter_rows(const manuscript_view::ManuscriptView& view,
                                     const std::vector<chapters::Heading>& headings) {
    std::u32string_view text = view.latest().plain_text;
    auto parts = chapters::split_chapters(text, headings);
    style_service::ParagraphIndex index(text);
    // Each chapter's diversity is most of the table's cost: the view has measured it from the
    // words of the whole text; other headings take one tokenisation for every chapter.
    std::vector<double> diversity = view.chapter_diversity;
    if (headings != view.headings || diversity.size() != parts.size()) {
        std::vector<std::pair<size_t, size_t>> bounds;
        bounds.reserve(parts.size());
        for (const auto& c : parts) bounds.emplace_back(c.start, c.end);
        diversity = frequency_service::lexical_diversity_of_parts(text, bounds);
    }
    std::vector<ChapterRow> rows;
    rows.reserve(parts.size());
    for (const auto& c : parts) {
        ChapterRow r;
        r.title = to_utf8(c.title);
        r.level = c.level;
        r.start = c.start;
        r.end = c.end;
        // The first non-blank character is where the chapter shows on the page.
        size_t first = c.start;
        while (first < c.end && is_space(text[first])) ++first;
        r.para = index.locate(first < c.end ? first : c.start).first.value_or(0);
        auto slice = text.substr(c.start, c.end - c.start);
        r.stats = compute_stats(slice);
        r.lexical_diversity = diversity[rows.size()];
        rows.push_back(std::move(r));
    }
    if (rows.empty()) return rows;

    for (const auto& g : finding_groups::all()) {
        std::vector<long> counts(rows.size(), 0);
        for (size_t pos : finding_groups::positions(view, g.key))
            ++counts[chapters::chapter_at(parts, pos)];
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].groups.push_back(
                {g.key, g.title, counts[i], per_page(counts[i], rows[i].stats)});
            rows[i].findings += counts[i];
        }
    }

    // Dialogue share: the part of the chapter's text that stands in direct speech (by characters,
    // which needs no second pass over the words).
    std::vector<size_t> spoken(rows.size(), 0);
    for (const auto& span : direct_speech::spans(text)) {
        for (size_t i = chapters::chapter_at(parts, span.start); i < parts.size(); ++i) {
            if (parts[i].start >= span.end) break;
            size_t from = std::max(span.start, parts[i].start);
            size_t to = std::min(span.end, parts[i].end);
            if (to > from) spoken[i] += to - from;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].findings_per_normostrana = per_page(rows[i].findings, rows[i].stats);
        size_t length = parts[i].end - parts[i].start;
        rows[i].dialogue_share =
            length
                ? round_to(100.0 * static_cast<double>(spoken[i]) / static_cast<double>(length), 1)
                : 0.0;
    }
    return rows;
}

std::vector<ChapterRow> chapter_rows(const manuscript_view::ManuscriptView& view) {
    // A composed view has found the headings already (reading a DOCX's styles again costs).
    return chapter_rows(
        view, view.chapter_diversity.empty() ? headings_of(view.latest()) : view.headings);
}

}  // namespace skribon::chapter_view
