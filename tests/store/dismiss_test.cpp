/*
 * Checks the dismissal store and the style filter together. add_dismissal records a finding key
 * for a manuscript, and get_dismissed_keys reads those keys back. filter_style_results stamps the
 * style findings with keys built from category, paragraph, offset and text, then drops the ones
 * that manuscript has dismissed. Each test starts from FeedbackProject's fresh database holding
 * manuscripts 1 and 2.
 */
#include <gtest/gtest.h>

#include "support/feedback_support.hpp"
#include "app/manuscript_analysis.hpp"
#include "analysis/finding_keys.hpp"
#include "store/dismiss_service.hpp"

using namespace skribon;
using namespace skribon::dismiss_service;
using skribon::manuscript_analysis::filter_style_results;

namespace {

class Dismiss : public test_support::FeedbackProject {};

// Builds a finding with only the fields its key is made from; std::nullopt for para or offset
// shows up as None in the key.
Finding located(const std::string& category, std::optional<long> para, std::optional<long> off,
                const std::string& text) {
    Finding f;
    f.category = category;
    f.para = para;
    f.para_offset = off;
    f.text = text;
    return f;
}

}  // namespace

TEST_F(Dismiss, StoredKeysAreUniquePerManuscript) {
    add_dismissal(1, "opakovani|3|17|prostě");
    add_dismissal(1, "opakovani|3|17|prostě");
    // The repeated key adds no second row and the empty key adds none at all, so the two rows
    // counted are manuscript 1's and manuscript 2's.
    add_dismissal(1, "");
    add_dismissal(2, "opakovani|3|17|prostě");
    EXPECT_EQ(count("dismissed_finding"), 2);
    EXPECT_EQ(get_dismissed_keys(1), std::set<std::string>{"opakovani|3|17|prostě"});
    // Deleting the manuscript row takes its dismissals with it, while manuscript 2's copy stays.
    delete_manuscript(1);
    EXPECT_TRUE(get_dismissed_keys(1).empty());
    EXPECT_EQ(get_dismissed_keys(2).size(), 1u);
}

TEST_F(Dismiss, FilterKeysEveryFindingAndDropsTheDismissed) {
    style_service::StyleResults r;
    r.repetitions = {located("opakovani", 3, 17, "Prostě"), located("opakovani", 4, 0, "Prostě")};
    r.name_consistency = {located("konzistence_jmen", std::nullopt, std::nullopt, " Jan / Jann ")};
    r.being_verb.overall_count = 7;
    r.being_verb.spikes = {located("sloveso_byt", 2, std::nullopt, "")};
    r.long_sentences = {located("dlouha_veta", 0, 0, "Věta")};

    // A copy filtered before any dismissal shows that keys are filled in even when nothing is
    // dropped.
    style_service::StyleResults none = r;
    filter_style_results(none, 1);
    EXPECT_EQ(none.repetitions.size(), 2u);
    EXPECT_EQ(none.repetitions[0].key, "opakovani|3|17|prostě");
    // The text part of a key is trimmed and lowercased, so " Jan / Jann " with no position gives
    // konzistence_jmen|None|None|jan / jann.
    EXPECT_EQ(none.name_consistency[0].key, "konzistence_jmen|None|None|jan / jann");
    EXPECT_EQ(none.being_verb.spikes[0].key, "sloveso_byt|2|None|");
    EXPECT_EQ(none.long_sentences[0].key, "dlouha_veta|0|0|věta");

    add_dismissal(1, "opakovani|3|17|prostě");
    add_dismissal(1, "sloveso_byt|2|None|");
    filter_style_results(r, 1);
    ASSERT_EQ(r.repetitions.size(), 1u);
    EXPECT_EQ(r.repetitions[0].key, "opakovani|4|0|prostě");
    // The spike's key matched, so the spike goes, but overall_count is a plain number and keeps
    // its 7.
    EXPECT_TRUE(r.being_verb.spikes.empty());
    EXPECT_EQ(r.being_verb.overall_count, 7);
    EXPECT_EQ(r.name_consistency.size(), 1u);
}
