#pragma once
// Repetitions as their scans find them, before they are findings. A text of one word repeated
// has one per word; the page, which lists a few hundred of a group, keeps these and makes
// findings only of what it lists.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/style_service.hpp"
#include "analysis/text_model.hpp"

namespace skribon::style_service {

// Where a repetition stands, where the previous occurrence stood and how many words lie between.
struct RepetitionHit {
    uint32_t start, end, prev_start, prev_end, distance;
};
// The two repetition groups as hits.
struct RepetitionHits {
    std::vector<RepetitionHit> repetitions;
    std::vector<RepetitionHit> phrase_repetitions;
    // The list of the check with this key; null for the other checks.
    std::vector<RepetitionHit>* of(std::string_view key);
    const std::vector<RepetitionHit>* of(std::string_view key) const {
        return const_cast<RepetitionHits*>(this)->of(key);
    }
};
// The category of the findings of the repetition check with this key.
std::string_view hit_category(std::string_view key);
// The finding a hit of the repetition check with this key stands for, as the check makes it.
Finding hit_finding(std::string_view key, std::u32string_view text,
                    const ParagraphIndex& paragraphs, const RepetitionHit& hit);

// Every check of the table once, the repetition checks handing their hits to `hits` and leaving
// their lists empty.
StyleResults analyze_style(const detail::TextFacts& facts,
                           const std::set<std::u32string>& extra_crutch_words,
                           const std::vector<std::u32string>& extra_cliches,
                           SpellChecker* dictionary, RepetitionHits* hits);

}  // namespace skribon::style_service
