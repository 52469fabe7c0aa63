/*
 * Splits the text at its headings and returns nothing when there are fewer than two chapters. Each
 * chapter's slice is then run through the same pace, event-density and term measures as a single
 * segment, so every series gets one value per chapter, in chapter order. The term list is fixed
 * once from the whole text. newest_by_chapters loads only the newest version and turns the result
 * into JSON.
 */
#include "app/chapter_overview.hpp"

#include <algorithm>

#include "analysis/text_model.hpp"
#include "app/chapter_view.hpp"
#include "core/unicode.hpp"

namespace skribon::chapter_overview {

namespace {

// A one-segment measure gives the chapter's figure as its first value; an empty result counts as
// 0.
double first_or_zero(const std::vector<double>& values) { return values.empty() ? 0.0 : values[0]; }

}  // namespace

std::optional<ChapterOverview> by_chapters(std::u32string_view text,
                                           const std::vector<chapters::Heading>& headings) {
    auto parts = chapters::split_chapters(text, headings);
    if (parts.size() < 2) return std::nullopt;
    ChapterOverview out;
    // Terms are picked from the whole text, so every chapter is measured against the same list.
    // Each trend starts empty and gains exactly one value per chapter.
    auto terms = frequency_service::top_terms(text);
    for (const auto& t : terms) out.trends.emplace_back(t.term, std::vector<double>{});
    style_service::ParagraphIndex index(text);
    for (const auto& c : parts) {
        auto slice = text.substr(c.start, c.end - c.start);
        size_t first = c.start;
        while (first < c.end && is_space(text[first])) ++first;
        out.chapters.push_back({to_utf8(c.title),
                                index.locate(first < c.end ? first : c.start).first.value_or(0),
                                compute_stats(slice).word_count});
        // One segment per chapter: the figures are the chapter's own.
        out.pace.push_back(first_or_zero(frequency_service::narrative_pace(slice, 1)));
        out.event_density.push_back(first_or_zero(frequency_service::event_density(slice, 1)));
        auto trends = frequency_service::term_trends(slice, terms, 1);
        for (auto& [term, values] : out.trends) {
            // A term absent from this chapter's trends still gets a 0, which keeps every series as
            // long as the chapter list.
            auto it = std::find_if(trends.begin(), trends.end(),
                                   [&](const auto& t) { return t.first == term; });
            values.push_back(it == trends.end() ? 0.0 : first_or_zero(it->second));
        }
    }
    return out;
}

std::optional<ChapterOverview> by_chapters(const manuscript_service::VersionRecord& version) {
    return by_chapters(version.plain_text, chapter_view::headings_of(version));
}

std::optional<Json> newest_by_chapters(int64_t manuscript_id) {
    auto m = manuscript_service::get_manuscript_with_newest_text(manuscript_id);
    if (!m || m->versions.empty()) return std::nullopt;
    // The newest version is the front of the list, the only one loaded with its text.
    auto overview = by_chapters(m->versions.front());
    // Fewer than two chapters give an empty chapter list rather than nothing, so nothing is left
    // to mean an unknown or empty manuscript.
    return overview ? to_json(*overview) : Json{{"chapters", Json::array()}};
}

Json to_json(const ChapterOverview& o) {
    Json chapters = Json::array();
    for (const auto& c : o.chapters)
        chapters.push_back(Json{{"title", c.title.empty() ? "Před první kapitolou" : c.title},
                                {"opening", c.title.empty()},
                                {"para", c.para},
                                {"word_count", c.word_count}});
    return Json{{"chapters", chapters},
                {"trends", frequency_service::to_json(o.trends)},
                {"pace", o.pace},
                {"event_density", o.event_density}};
}

}  // namespace skribon::chapter_overview
