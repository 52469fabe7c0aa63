/*
 * Checks the Czech typography passes. fix_text_segment runs the space, dash, ellipsis, line-dash,
 * preposition, unit, ordinal, abbreviation and quote rules on one segment, and reports the set of
 * categories that changed it. _fix_quotes and _fix_nested_quotes are also exercised on their own.
 * The quote state that one segment returns is fed into the next, so segments have to be fixed in
 * reading order. find_typography_issues turns the same rules into positioned findings, and
 * label_of maps each category to its Czech label.
 */
#include <gtest/gtest.h>

#include "analysis/typography_detail.hpp"
#include "analysis/typography_service.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"

using namespace skribon::typography_service;
using namespace skribon::typography_service::detail;
using skribon::to_utf8;
using Cats = std::set<std::string>;

namespace {

// Converts to UTF-8 so that a failed expectation prints the Czech text readably rather than as raw
// char32_t values.
std::string show(const std::u32string& s) { return to_utf8(s); }

}  // namespace

TEST(TypographyRules, FixTextSegmentAppliesPassesInOrder) {
    // The start flag says whether the segment begins a line. The two "- Ahoj - řekl." cases show
    // that a leading hyphen becomes a dash under "line_dash" only when start is true, while the
    // inner " - " is converted either way.
    struct Case {
        std::u32string in;
        bool start;
        std::u32string want;
        Cats changes;
    };
    // Among the edge cases below: two dots stay, while three or four dots become one ellipsis. A
    // hyphen with a no-break space on either side is left alone. A unit binds only when the word
    // ends the unit ("kg." binds, "kgx" and "gramů" do not).
    const std::vector<Case> cases = {
        // a double space inside a dash is collapsed before the dash rule looks
        {U"b  - c", true, U"b – c", {"spaces", "dash"}},
        {U"- Ahoj - řekl.", true, U"– Ahoj – řekl.", {"dash", "line_dash"}},
        {U"- Ahoj - řekl.", false, U"- Ahoj – řekl.", {"dash"}},
        {U"-Ano.", true, U"-Ano.", {}},
        {U"Bylo to...", true, U"Bylo to…", {"ellipsis"}},
        {U"Čekal....", true, U"Čekal…", {"ellipsis"}},
        {U"Čekal..", true, U"Čekal..", {}},
        {U"1 - 2", true, U"1 – 2", {"dash"}},
        {U"x\u00A0- b", true, U"x\u00A0- b", {}},
        {U"x -\u00A0b", true, U"x -\u00A0b", {}},
        {U" - b", true, U" - b", {}},  // nothing before the first space
        // lookbehind sees the pass's input: both letters are bound in one pass
        {U"a v domě", true, U"a\u00A0v\u00A0domě", {"preposition"}},
        {U"a\u00A0v domě", true, U"a\u00A0v domě", {}},
        {U"v \t domě", true, U"v\u00A0domě", {"preposition"}},
        {U"jsem v ", true, U"jsem v ", {}},
        {U"_a b", true, U"_a b", {}},
        {U"3 a 4", true, U"3 a\u00A04", {"preposition"}},
        {U"s\tsebou", true, U"s\u00A0sebou", {"preposition"}},
        {U"Kolem O ní", true, U"Kolem O\u00A0ní", {"preposition"}},
        {U"b c", true, U"b c", {}},  // not one of the sixteen letters
        {U"10  kg", true, U"10\u00A0kg", {"spaces", "unit"}},
        {U"5 % lidí", true, U"5 % lidí", {}},
        {U"5 %.", true, U"5 %.", {}},
        {U"5 %", true, U"5 %", {}},
        {U"5 %x", true, U"5\u00A0%x", {"unit"}},
        {U"Ve 20 °C.", true, U"Ve 20\u00A0°C.", {"unit"}},
        {U"5 kg.", true, U"5\u00A0kg.", {"unit"}},
        {U"2 km/h", true, U"2\u00A0km/h", {"unit"}},
        {U"5 kgx", true, U"5 kgx", {}},
        {U"7 gramů", true, U"7 gramů", {}},
        {U"3 Kčs", true, U"3 Kčs", {}},
        {U"4 dkg", true, U"4\u00A0dkg", {"unit"}},
        {U"4\tml", true, U"4\u00A0ml", {"unit"}},
        {U"Řekl \"ahoj\" a \"nazdar\"", true, U"Řekl „ahoj“ a\u00A0„nazdar“",
         {"preposition", "quotes"}},
        {U"", true, U"", {}},
    };
    for (const auto& c : cases) {
        // Every case starts outside a quotation, so the previous quote state passed in is false.
        SegmentFix r = fix_text_segment(c.in, c.start, false);
        EXPECT_EQ(show(r.text), show(c.want)) << show(c.in);
        // changes is a std::set, so the order in which rules fire does not matter, and a rule that
        // fires several times is listed once. For example, two quote pairs still give a single
        // "quotes".
        EXPECT_EQ(r.changes, c.changes) << show(c.in);
        // No case leaves an unmatched straight double quote, so none ends with a quotation still
        // open.
        EXPECT_FALSE(r.quote_open) << show(c.in);
    }
}

// The first segment opens a quotation and reports quote_open. Handing that state to the second
// segment makes its trailing straight mark close with “ instead of opening again.
TEST(TypographyRules, QuoteStateCarriesAcrossSegments) {
    SegmentFix first = fix_text_segment(U"\"Pojď", true, false);
    EXPECT_EQ(show(first.text), "„Pojď");
    EXPECT_TRUE(first.quote_open);
    SegmentFix second = fix_text_segment(U"sem.\"", false, first.quote_open);
    EXPECT_EQ(show(second.text), "sem.“");
    EXPECT_FALSE(second.quote_open);

    // The empty segment leaves an open state open.
    SegmentFix empty = fix_text_segment(U"", false, true);
    EXPECT_TRUE(empty.quote_open);
    EXPECT_TRUE(empty.changes.empty());
}

// Only the straight double quote is rewritten. Czech marks and single quotes pass through, yet
// already-present Czech marks still update the open state. Whitespace (including the no-break
// space), brackets, dashes and a slash before the mark make it opening. When the mark is at the
// very start of the text it opens; at the very end it closes. Otherwise the neighbours decide, and
// the state only breaks a tie.
TEST(TypographyRules, FixQuotesTouchesOnlyStraightMarks) {
    struct Case {
        std::u32string in;
        bool open_before;
        std::u32string want;
        bool open_after;
        bool changed;
    };
    for (const auto& c : std::vector<Case>{
             {U"„už“ 'ne'", false, U"„už“ 'ne'", false, false},
             // neighbours that decide nothing leave it to the state
             {U"a\"b\"c", false, U"a„b“c", false, true},
             {U"\"", true, U"“", false, true},
             {U"\"", false, U"„", true, true},
             {U"bez", true, U"bez", true, false},
             // a line that starts inside a quotation: the neighbours decide, not alternation
             {U"neumím,\" pokračoval. \"Jestli", false, U"neumím,“ pokračoval. „Jestli", true,
              true},
             // Czech marks already in the text set the state
             {U"„Ahoj, \" řekl.", false, U"„Ahoj, “ řekl.", false, true},
             {U"„Ano,\" řekl. \"Ne.“ A \"dost\".", false, U"„Ano,“ řekl. „Ne.“ A „dost“.", false,
              true},
             {U"„Dlouhá řeč", false, U"„Dlouhá řeč", true, false},
             // opening after whitespace (the no-break space included) and brackets and dashes
             {U"v\u00A0\"Praze\"", false, U"v\u00A0„Praze“", false, true},
             {U"(\"citát\") a –\"tak\"–", false, U"(„citát“) a –„tak“–", false, true},
             {U"/\"x\"/", false, U"/„x“/", false, true},
             // an odd mark at the end closes, at the start opens, whatever the state
             {U"konec.\"", false, U"konec.“", false, true},
             {U"\"Začátek", true, U"„Začátek", true, true},
             {U"\"A\"!\"B\"?", false, U"„A“!„B“?", false, true},
         }) {
        // changed is false exactly when the input had no straight double quote, as in the first
        // and the "bez" cases, even though the state may still move.
        QuoteFix q = _fix_quotes(c.in, c.open_before);
        EXPECT_EQ(show(q.text), show(c.want)) << show(c.in);
        EXPECT_EQ(q.quote_open, c.open_after) << show(c.in);
        EXPECT_EQ(q.changed, c.changed) << show(c.in);
    }
}

// Single quotes become ‚ and ‘ only as a pair: an opening candidate followed by a closing one.
// Apostrophes inside words or before digits are not candidates. A lone candidate stays straight,
// and when two opening candidates come before one closing candidate, only the later one is
// converted.
TEST(TypographyRules, NestedQuotesConvertOnlyInPairs) {
    struct Case {
        std::u32string in;
        std::u32string want;
    };
    for (const auto& c : std::vector<Case>{
             {U"„Řekl 'ne' a šel.“", U"„Řekl ‚ne‘ a šel.“"},
             {U"„'Ne,' řekl.“", U"„‚Ne,‘ řekl.“"},
             {U"'Tak!'", U"‚Tak!‘"},
             {U"(\'x') '\"", U"(‚x‘) '\""},
             // apostrophes stay
             {U"O'Brien a d'Artagnan v roce '68.", U"O'Brien a d'Artagnan v roce '68."},
             {U"Rock'n'roll", U"Rock'n'roll"},
             {U"ve '68 řekl 'ano'", U"ve '68 řekl ‚ano‘"},
             // an opening candidate followed by another before any closing one stays
             {U"'a 'bé c'", U"'a ‚bé c‘"},
             {U"'osamělý", U"'osamělý"},
             {U"konec'", U"konec'"},
             {U"", U""},
         }) {
        QuoteFix q = _fix_nested_quotes(c.in);
        EXPECT_EQ(show(q.text), show(c.want)) << show(c.in);
        // changed must agree exactly with whether the output differs from the input, including the
        // empty case.
        EXPECT_EQ(q.changed, c.in != c.want) << show(c.in);
    }
    // Through the whole segment pass: after the double quotation marks, with its own label.
    SegmentFix fix = fix_text_segment(U"\"Řekl 'ne'.\"", true, false);
    EXPECT_EQ(show(fix.text), "„Řekl ‚ne‘.“");
    // The double-quote pass and the nested pass each add their own category to the same set.
    EXPECT_EQ(fix.changes, (Cats{"quotes", "nested_quotes"}));
    EXPECT_EQ(label_of("nested_quotes"), "vnořené uvozovky → české");
}

// An ordinal here is one to four digits and a full stop, not preceded by a full stop or a word
// character, and followed by a lowercase word. "1850." binds, "12345." does not, and "11. Pak" is
// left alone as a sentence end. Abbreviations bind to the next word or number, but not when the
// stop ends a longer word ("Mistr.") or when a dash follows. In "11.  pluk" the double space is
// collapsed first, so both "spaces" and "ordinal" are reported.
TEST(TypographyRules, OrdinalsAndAbbreviationsGetNoBreakSpace) {
    struct Case {
        std::u32string in;
        std::u32string want;
        Cats changes;
    };
    for (const auto& c : std::vector<Case>{
             {U"11. pluk", U"11.\u00A0pluk", {"ordinal"}},
             {U"Dne 28. prosince 1850", U"Dne 28.\u00A0prosince 1850", {"ordinal"}},
             {U"Roku 1850. ledna", U"Roku 1850.\u00A0ledna", {"ordinal"}},
             {U"Bylo jich 11. Pak", U"Bylo jich 11. Pak", {}},  // a new sentence
             {U"12345. den", U"12345. den", {}},                // five digits
             {U"1.12. ledna", U"1.12. ledna", {}},              // after a full stop
             {U"x1. den", U"x1. den", {}},                      // after a word character
             {U"11.  pluk", U"11.\u00A0pluk", {"spaces", "ordinal"}},
             {U"dr. Novák a prof. Ing. Kos",
              U"dr.\u00A0Novák a\u00A0prof.\u00A0Ing.\u00A0Kos",
              {"preposition", "abbreviation"}},
             {U"MUDr. Jan, str. 5, č. 3",
              U"MUDr.\u00A0Jan, str.\u00A05, č.\u00A03",
              {"abbreviation"}},
             {U"c. k. úřad, sv. Jan", U"c.\u00A0k.\u00A0úřad, sv.\u00A0Jan", {"abbreviation"}},
             {U"Mistr. Pak", U"Mistr. Pak", {}},  // "str" inside a word
             {U"prof. – tak", U"prof. – tak", {}},
         }) {
        SegmentFix r = fix_text_segment(c.in, true, false);
        EXPECT_EQ(show(r.text), show(c.want)) << show(c.in);
        EXPECT_EQ(r.changes, c.changes) << show(c.in);
    }
    EXPECT_EQ(label_of("ordinal"), "nezlomitelná mezera za řadovou číslovkou");
    EXPECT_EQ(label_of("abbreviation"), "nezlomitelná mezera za zkratkou");
}

// Findings come sweep by sweep, and each sweep is in text order, so a later "spaces" finding still
// precedes an earlier "ellipsis". Offsets count char32_t from the start with an exclusive end. In
// "A  b...\n- c \"d\"" the two spaces are 1–3, "..." is 4–7, "- " is 8–10, and the quotes sit at
// 12 and 14.
TEST(TypographyRules, FindingsAreGroupedBySweep) {
    struct Want {
        size_t start, end;
        std::string category;
    };
    struct Case {
        std::u32string text;
        std::vector<Want> want;
    };
    const std::vector<Case> cases = {
        {U"A  b...\n- c \"d\"",
         {{1, 3, "spaces"}, {4, 7, "ellipsis"}, {8, 10, "line_dash"}, {12, 13, "quotes"},
          {14, 15, "quotes"}}},
        {U"„Ne...“ - řekla.\n\n- Ano  \"ano\".",
         {{23, 25, "spaces"}, {3, 6, "ellipsis"}, {7, 10, "dash"}, {18, 20, "line_dash"},
          {25, 26, "quotes"}, {29, 30, "quotes"}}},
        // a line-start dash followed by a second space gives overlapping findings
        {U"-  a", {{1, 3, "spaces"}, {0, 2, "line_dash"}}},
        // prepositions and units are not reported
        {U"a v 5 kg", {}},
        {U"", {}},
    };
    for (const auto& c : cases) {
        auto got = find_typography_issues(c.text);
        ASSERT_EQ(got.size(), c.want.size()) << show(c.text);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.want[i].start) << show(c.text) << " #" << i;
            EXPECT_EQ(got[i].end, c.want[i].end) << show(c.text) << " #" << i;
            EXPECT_EQ(got[i].category, c.want[i].category) << show(c.text) << " #" << i;
            // Each finding carries the label that label_of gives for its category.
            EXPECT_EQ(got[i].label, label_of(got[i].category));
        }
    }
}

// The exact dump pins both the key order (start, end, category, label) and the offsets: "..." in
// "a...b" spans 1 to 4. An unknown category makes label_of throw SkribonError.
TEST(TypographyRules, FindingJsonKeepsKeyOrder) {
    auto j = to_json(find_typography_issues(U"a...b"));
    EXPECT_EQ(j.dump(), R"([{"start":1,"end":4,"category":"ellipsis","label":"trojtečka → elipsa"}])");
    EXPECT_THROW(label_of("nic"), skribon::SkribonError);
}
