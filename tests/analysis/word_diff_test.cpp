/*
 * Checks word_diff. diff_words splits two texts into Equal, Deleted and Inserted spans on whole
 * words, and flags spans that only change a space's kind or that moved elsewhere. diff_paragraphs
 * pairs paragraphs by likeness and groups the differing ones into blocks. render flattens spans
 * into one readable line, and side rebuilds a single text from them; that rebuild is how the cases
 * prove the spans cover both inputs exactly.
 */
#include "analysis/word_diff.hpp"

#include <gtest/gtest.h>

#include "core/unicode.hpp"

using namespace skribon;
using word_diff::Op;

namespace {

// Kept text as is, "[-…-]" deleted, "{+…+}" inserted; "~" marks a space's change of kind,
// "»" a moved piece. NBSP shows as "°", so that a space's kind is visible in the expectation.
std::string render(const std::vector<word_diff::Span>& spans) {
    std::string out;
    for (const auto& s : spans) {
        std::string text;
        for (char32_t c : s.text) text += c == U'\u00A0' ? std::string("°") : to_utf8(c);
        // A span can carry both marks, in which case "~" is written before "»".
        std::string mark = std::string(s.space_kind ? "~" : "") + (s.moved ? "»" : "");
        if (s.op == Op::Equal) out += text;
        if (s.op == Op::Deleted) out += "[-" + mark + text + "-]";
        if (s.op == Op::Inserted) out += "{+" + mark + text + "+}";
    }
    return out;
}

// Equal spans belong to both texts. Dropping Inserted therefore yields the before text, and
// dropping Deleted yields the after text.
std::u32string side(const std::vector<word_diff::Span>& spans, Op skipped) {
    std::u32string out;
    for (const auto& s : spans)
        if (s.op != skipped) out += s.text;
    return out;
}

}  // namespace

// Notable rules in these cases: one changed letter replaces the whole word; a plain space turning
// into a no-break space is a ~-marked pair of its own; changed words separated only by a space
// merge into one replacement ("velký pes" → "malá kočka"); a whole sentence that changes place is
// marked » on both sides; and a single short word swapping places is an ordinary delete and
// insert.
TEST(WordDiff, MarksWholeWordsSpacesAndMoves) {
    struct Case {
        const char* name;
        const char32_t* before;
        const char32_t* after;
        const char* expected;
    };
    const Case cases[] = {
        {"identical", U"Pes spal.", U"Pes spal.", "Pes spal."},
        {"one word inserted", U"Pes spal na dvoře.", U"Pes tvrdě spal na dvoře.",
         "Pes {+tvrdě +}spal na dvoře."},
        {"one word deleted", U"Pes tvrdě spal.", U"Pes spal.", "Pes [-tvrdě -]spal."},
        {"one word replaced", U"Pes spal na dvoře.", U"Pes spal na zahradě.",
         "Pes spal na [-dvoře-]{+zahradě+}."},
        {"a letter changes the whole word", U"Viděl kočku na střeše.", U"Viděl kočky na střeše.",
         "Viděl [-kočku-]{+kočky+} na střeše."},
        {"a name respelled", U"Prokop přišel po půlnoci.", U"Prokůp přišel po noci.",
         "[-Prokop-]{+Prokůp+} přišel po [-půlnoci-]{+noci+}."},
        {"space became no-break", U"Šel k lesu.", U"Šel k\u00A0lesu.", "Šel k[-~ -]{+~°+}lesu."},
        {"no-break and a word in one stretch", U"Šel k lesu rychle.", U"Šel k\u00A0lesu pomalu.",
         "Šel k[-~ -]{+~°+}lesu [-rychle-]{+pomalu+}."},
        {"rewritten phrase stays one change", U"Byl tam velký pes.", U"Byla tam malá kočka.",
         "[-Byl-]{+Byla+} tam [-velký pes-]{+malá kočka+}."},
        {"moved sentence", U"Ráno pršelo. Pak vyšlo slunce. Šli jsme ven.",
         U"Pak vyšlo slunce. Ráno pršelo. Šli jsme ven.",
         "[-»Ráno pršelo. -]Pak vyšlo slunce. {+»Ráno pršelo. +}Šli jsme ven."},
        {"short repeated piece is not a move", U"a b c", U"b a c", "[-a -]b {+a +}c"},
        {"everything replaced", U"Ano.", U"Ne!", "[-Ano.-]{+Ne!+}"},
        {"from empty", U"", U"Nový.", "{+Nový.+}"},
    };
    for (const auto& c : cases) {
        auto spans = word_diff::diff_words(c.before, c.after);
        EXPECT_EQ(render(spans), c.expected) << c.name;
        EXPECT_EQ(side(spans, Op::Inserted), c.before) << c.name;
        EXPECT_EQ(side(spans, Op::Deleted), c.after) << c.name;
    }
}

// With 4000 words on each side, the expected result is just two spans: all of a followed by all of
// b.
TEST(WordDiff, HugeParagraphIsReplacedWhole) {
    std::u32string a, b;
    for (int i = 0; i < 4000; ++i) a += U"slovo ", b += U"jiné ";
    auto spans = word_diff::diff_words(a, b);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].text, a);
    EXPECT_EQ(spans[1].text, b);
}

// "Pes spal na dvoře." is paired with "Pes spal na zahradě." even though they sit at different
// positions. The unmatched new paragraph is Added and "Konec." is Removed. The identical first
// paragraph stays outside the block, so the block starts at a's paragraph 1 and covers two
// paragraphs of b. Identical texts give no blocks at all.
TEST(WordDiff, ParagraphsArePairedByLikenessNotPosition) {
    std::u32string a = U"První odstavec.\n\nPes spal na dvoře.\n\nKonec.";
    std::u32string b = U"První odstavec.\n\nÚplně nový odstavec o ničem.\n\nPes spal na zahradě.";
    auto blocks = word_diff::diff_paragraphs(a, b);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& ps = blocks[0].paragraphs;
    using K = word_diff::ParagraphChange::Kind;
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ps[0].kind, K::Added);
    EXPECT_EQ(ps[1].kind, K::Changed);
    EXPECT_EQ(render(ps[1].spans), "Pes spal na [-dvoře-]{+zahradě+}.");
    EXPECT_EQ(ps[2].kind, K::Removed);
    EXPECT_EQ(render(ps[2].spans), "[-Konec.-]");
    EXPECT_EQ(blocks[0].a_start, 1u);
    EXPECT_EQ(blocks[0].b_count, 2u);
    EXPECT_TRUE(word_diff::diff_paragraphs(a, a).empty());
}
