#pragma once
// What the manuscript page shows of its newest version, kept between views. The page lists at
// most a few hundred findings per group, so it keeps only those (most telling first) beside
// every group's whole count and the chapter table, which counts every finding: a group of
// hundreds of thousands costs the page what a few hundred do, and a kept page stays small.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chapter_view.hpp"
#include "app/manuscript_view.hpp"
#include "analysis/synonym_forms.hpp"

namespace skribon::manuscript_page {

struct PageView {
    // Its lists most telling first and cut to finding_groups::PAGE_LIST_LIMIT; spelling and
    // typography, which the page counts and marks in the text but does not list, keep the
    // text's order.
    manuscript_view::ManuscriptView view;
    std::map<std::string, size_t> counts;  // every group's whole count, by the group's key
    std::vector<chapter_view::ChapterRow> chapters;
    // The synonyms of the listed repeated words, by the word in lower case.
    std::map<std::string, synonym_forms::SynonymOffer> synonyms;

    size_t count(const std::string& key) const {
        auto it = counts.find(key);
        return it == counts.end() ? 0 : it->second;
    }
};

// Takes the counts and the chapter table of a composed view, then cuts its lists.
PageView bounded(manuscript_view::ManuscriptView view);

// The page of the manuscript's newest version. The analyses run only when the text, its stored
// file or anything the findings depend on (dismissals, whitelist, own words, rule profile, the
// dictionary) differs from a page kept from an earlier view; the manuscript's record and
// whitelist are always read afresh. Nothing when no manuscript has the id or it has no version.
std::optional<PageView> view(int64_t manuscript_id);

// How many times view() has analysed a text since the start (tests and benchmarks tell a kept
// page from a fresh one by it), and forgetting every kept page.
size_t analyses_run();
void clear_cache();

}  // namespace skribon::manuscript_page
