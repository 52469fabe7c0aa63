#pragma once
// Changes inside paragraphs, as a writer knows them from tracked changes: which words went and
// which came (always whole words: a struck "Prokop" beside an inserted "Prokůp" reads better than
// a changed letter inside one), a space that only changed its kind, and sentences that merely
// moved within their paragraph.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skribon::word_diff {

enum class Op { Equal, Deleted, Inserted };

struct Span {
    Op op = Op::Equal;
    std::u32string text;
    // A space replaced by another kind of space (a no-break space, say): invisible in the text,
    // so shown only on demand.
    bool space_kind = false;
    // Deleted here and inserted unchanged elsewhere in the same paragraph (or the reverse).
    bool moved = false;
    bool operator==(const Span&) const = default;
};

// The old paragraph turned into the new one as a sequence of kept, deleted and inserted pieces.
// Concatenating the Equal and Deleted texts gives the old paragraph, Equal and Inserted the new.
std::vector<Span> diff_words(std::u32string_view old_text, std::u32string_view new_text);

struct ParagraphChange {
    enum class Kind { Changed, Removed, Added };
    Kind kind = Kind::Changed;
    std::vector<Span> spans;  // for Removed and Added one span holding the whole paragraph
};

// One stretch of differing paragraphs, with its place in both texts (0-based, counts may be 0).
struct ChangeBlock {
    size_t a_start = 0;
    size_t a_count = 0;
    size_t b_start = 0;
    size_t b_count = 0;
    std::vector<ParagraphChange> paragraphs;
};

// The paragraph differences of two texts (non-blank "\n\n" paragraphs), each edited paragraph
// paired with its old form by similarity and shown word by word.
std::vector<ChangeBlock> diff_paragraphs(std::u32string_view a, std::u32string_view b);

}  // namespace skribon::word_diff
