/*
 * Tests version comparison. Two plain texts are wrapped in version records, and their text with
 * their stats goes to diff_versions. The result is checked for deltas taken as newer minus older,
 * sentence lengths, repeated words that appear or go, JSON key order and paragraph hunks. The last
 * test runs the diff command on two temporary files and reads its JSON and exit status.
 */
#include <gtest/gtest.h>

#include "analysis/history_detail.hpp"
#include "analysis/history_service.hpp"
#include "core/unicode.hpp"
#include "store/manuscript_service.hpp"
#include "support/run_program.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::history_service;
namespace ms = skribon::manuscript_service;

namespace {

ms::VersionRecord version(std::u32string text) {
    ms::VersionRecord v;
    ms::set_plain_text(v, std::move(text));
    return v;
}

ComparedText side(const ms::VersionRecord& v) { return {v.plain_text, ms::stats_of(v)}; }

// `skribon diff OLD NEW`: what it printed on either stream, and its exit status.
std::string diff_command(const std::filesystem::path& older, const std::filesystem::path& newer) {
    auto r = test_support::run_skribon(
        {"diff", platform::path_to_utf8(older), platform::path_to_utf8(newer)});
    // Both streams and a "#status" marker line go into one string, so a test can cut the JSON off
    // at the marker and still search the error text.
    return r.out + r.err + "\n#status " + std::to_string(r.status);
}

}  // namespace

TEST(HistoryVersions, DeltasAreNewerMinusOlder) {
    ms::VersionRecord a = version(U"Jedna dvě."), b = version(U"Jedna dvě tři čtyři. Pět.");
    // The normostrana counts are set by hand, and the delta follows them: 1.2 − 3.4 = −2.2, with
    // the sign flipping when the order is swapped.
    a.normostrana_count = 3.4;
    b.normostrana_count = 1.2;
    auto d = diff_versions(side(a), side(b));
    // 2 words become 5 and 10 characters become 25; b's 5 words in 2 sentences average 2.5.
    EXPECT_EQ(d.word_count_delta, 3);
    EXPECT_EQ(d.char_count_delta, 15);
    EXPECT_EQ(d.normostrana_delta, -2.2);
    EXPECT_EQ(diff_versions(side(b), side(a)).normostrana_delta, 2.2);
    EXPECT_EQ(d.avg_sentence_length_a, 2.0);
    EXPECT_EQ(d.avg_sentence_length_b, 2.5);
    EXPECT_EQ(d.paragraph_diff, (std::vector<std::string>{"@@ -1 +1 @@", "-Jedna dvě.",
                                                          "+Jedna dvě tři čtyři. Pět."}));
    // A version compared with itself changes nothing.
    auto same = diff_versions(side(a), side(a));
    EXPECT_EQ(same.word_count_delta, 0);
    EXPECT_EQ(same.normostrana_delta, 0.0);
    EXPECT_TRUE(same.paragraph_diff.empty());
    EXPECT_TRUE(same.new_repetitions.empty());
}

TEST(HistoryVersions, RepeatedWordsThatAppearOrGo) {
    // a repeats "Mlýn" and "kámen"; b repeats "zahrada", "řeka" and "kámen".
    auto a = version(U"Mlýn stál. MLÝN klapal. Kámen a kámen.");
    auto b = version(U"Řeka tekla, řeka zpívala. Zahrada kvetla a zahrada voněla. Kámen a kámen.");
    // Case is folded, so "Mlýn" and "MLÝN" count as one repeated word. "kámen" repeats in both
    // versions, so it is neither new nor resolved.
    EXPECT_EQ(history_service::detail::_repeated_words(a.plain_text),
              (std::set<std::u32string>{U"kámen", U"mlýn"}));
    auto d = diff_versions(side(a), side(b));
    // Code-point order: "řeka" after "zahrada".
    EXPECT_EQ(d.new_repetitions, (std::vector<std::string>{"zahrada", "řeka"}));
    EXPECT_EQ(d.resolved_repetitions, (std::vector<std::string>{"mlýn"}));
}

TEST(HistoryVersions, JsonKeepsRecordOrder) {
    auto d = diff_versions(side(version(U"a")), side(version(U"a\n\nb")));
    // The character delta of 3 counts "b" and both line feeds. "a\n\nb" has no full stop, so its
    // two words make one sentence of 2.0.
    EXPECT_EQ(to_json(d).dump(),
              "{\"word_count_delta\":1,\"char_count_delta\":3,\"normostrana_delta\":0.0,"
              "\"avg_sentence_length_a\":1.0,\"avg_sentence_length_b\":2.0,"
              "\"new_repetitions\":[],\"resolved_repetitions\":[],"
              "\"paragraph_diff\":[\"@@ -1,0 +2 @@\",\"+b\"]}");
}

TEST(HistoryVersions, DiffCommandComparesTwoFiles) {
    auto dir = test_support::make_temp_dir("skribon-diff");
    // The old file uses CRLF line ends; its first paragraph still matches the LF text and so gives
    // no hunk.
    test_support::write_file(dir / "old.txt", "První odstavec.\r\n\r\nDruhý odstavec.");
    test_support::write_file(dir / "new.txt", "První odstavec.\n\nNový odstavec.\n\nTřetí.");
    std::string out = diff_command(dir / "old.txt", dir / "new.txt");
    auto json = Json::parse(out.substr(0, out.find("\n#status")));
    // 4 words become 5.
    EXPECT_EQ(json["word_count_delta"], 1);
    EXPECT_EQ(
        json["paragraph_diff"],
        Json::parse(R"(["@@ -2 +2,2 @@", "-Druhý odstavec.", "+Nový odstavec.", "+Třetí."])"));
    EXPECT_NE(out.find("#status 0"), std::string::npos);

    std::string missing = diff_command(dir / "nic.txt", dir / "new.txt");
    EXPECT_NE(missing.find("neexistuje"), std::string::npos) << missing;
    EXPECT_NE(missing.find("#status 1"), std::string::npos) << missing;
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
