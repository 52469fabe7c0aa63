/*
 * Builds, once per text, the facts every style check reads: word tokens, paragraph segments,
 * maximal runs of word characters and sentence ends. Each token's full lower-case form is
 * interned, so equal forms share one id, handed out in order of first occurrence. Each list is
 * then indexed by paragraph segment, so a check can take one paragraph's items as a slice. Forms
 * are found through an open-addressing table keyed by a 32-bit tag of the form. Small helpers at
 * the end build located findings and shorten the text a finding shows.
 */
#include "analysis/style_facts.hpp"

#include <unicode/uchar.h>

#include <bit>

#include "core/unicode.hpp"

namespace skribon::style_service::detail {

namespace {

// ASCII takes the fast path: "| 0x20" maps 'A'..'Z' onto 'a'..'z', and digits and '_' also count.
// Every other code point goes to is_word_char.
inline bool word_char(char32_t c) {
    if (c < 0x80)
        return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    return is_word_char(c);
}

// Spans are [begin, end) in code-point indices. For example, "ab, c" gives {0,2} and {4,5}, and
// empty text gives no spans.
std::vector<Span> word_char_runs(std::u32string_view text) {
    std::vector<Span> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        if (!word_char(text[i])) {
            ++i;
            continue;
        }
        size_t b = i;
        while (i < n && word_char(text[i])) ++i;
        out.push_back({b, i});
    }
    return out;
}

// first[k] = index of the first item starting at or after segment k's start; items never
// cross a "\n\n" separator, so the items of segment k are [first[k], first[k + 1]).
template <typename Items, typename StartOf>
std::vector<size_t> index_by_segment(const std::vector<Segment>& segs, const Items& items,
                                     StartOf start_of) {
    std::vector<size_t> first;
    first.reserve(segs.size() + 1);
    size_t i = 0;
    for (const auto& s : segs) {
        while (i < items.size() && start_of(items[i]) < s.start) ++i;
        first.push_back(i);
    }
    // The sentinel makes first[k + 1] valid for the last segment as well.
    first.push_back(items.size());
    return first;
}

}  // namespace

TextFacts::TextFacts(std::u32string_view t)
    : text(t),
      tokens(tokenize_words(t)),
      paragraphs(t),
      word_runs(word_char_runs(t)),
      sentence_ends(sentence_end_runs(t)) {
    ids.reserve(tokens.size());
    // The mask in find needs a nonzero power of two before the first intern. For 100 tokens, 50 +
    // 64 = 114 rounds up to 128 slots.
    slots_.assign(std::bit_ceil(tokens.size() / 2 + 64), 0);
    // One buffer is reused for every token and cleared at its start.
    std::u32string lower;
    for (const auto& tok : tokens) {
        // Full lower-casing maps one character to one everywhere but at U+0130 and the
        // context-dependent capital sigma; those take the general route.
        lower.clear();
        for (char32_t c : tok.word) {
            if (c < 0x80) {
                lower.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
            } else if (c == 0x130 || c == 0x3A3) {
                // The whole word is recomputed, and the characters already pushed are discarded.
                lower = to_lower(tok.word);
                break;
            } else {
                lower.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
            }
        }
        // Equal lower-case forms get equal ids, so checks compare words case-insensitively by id.
        ids.push_back(intern(lower));
    }
    const auto& segs = paragraphs.segments();
    seg_first_token = index_by_segment(segs, tokens, [](const WordToken& w) { return w.start; });
    seg_first_run = index_by_segment(segs, word_runs, [](const Span& s) { return s.start; });
    seg_first_end = index_by_segment(segs, sentence_ends, [](const Span& s) { return s.start; });
}

namespace {

// The 64-bit FNV-1a result is folded by xoring its high half into the low half and keeping 32
// bits. That is enough to fill the upper half of a slot.
uint64_t form_tag(std::u32string_view lower) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over code points
    for (char32_t c : lower) h = (h ^ c) * 0x100000001b3ull;
    return (h ^ (h >> 32)) & 0xffffffffull;
}

}  // namespace

std::optional<uint32_t> TextFacts::find(std::u32string_view lower) const {
    return find(lower, form_tag(lower));
}

// This is linear probing from tag & mask, and it stops at the first empty slot. Growth keeps the
// table at most half full, so the loop always ends. A tag match is confirmed by comparing the
// stored form, which rules out collisions.
std::optional<uint32_t> TextFacts::find(std::u32string_view lower, uint64_t tag) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        uint64_t slot = slots_[i];
        if (slot == 0) return std::nullopt;
        if ((slot >> 32) == tag) {
            // Slots store id + 1, so that id 0 stays distinct from an empty slot.
            uint32_t id = static_cast<uint32_t>(slot & 0xffffffffull) - 1;
            if (*forms[id] == lower) return id;
        }
    }
}

uint32_t TextFacts::intern(std::u32string_view lower) {
    const uint64_t tag = form_tag(lower);
    if (auto known = find(lower, tag)) return *known;
    size_t mask = slots_.size() - 1;
    uint32_t id = static_cast<uint32_t>(forms.size());
    storage_.emplace_back(lower);
    forms.push_back(&storage_.back());
    // For example, with 128 slots the 65th form doubles the table to 256. Old slots are reinserted
    // using the tag kept in their upper half, so no form is hashed again.
    if (2 * forms.size() > slots_.size()) {  // keep the table at most half full
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        mask = slots_.size() - 1;
        for (uint64_t slot : old) {
            if (slot == 0) continue;
            size_t i = (slot >> 32) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    // The mask is recomputed because the table may just have grown.
    mask = slots_.size() - 1;
    size_t i = tag & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = (tag << 32) | (uint64_t{id} + 1);
    return id;
}

char32_t fold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return simple_fold(c);
}

// Each distinct form is tested against the set only once. Checks then test a token by indexing the
// result with its id.
std::vector<char> TextFacts::member_of(const std::unordered_set<std::u32string>& set) const {
    std::vector<char> out(forms.size());
    for (size_t id = 0; id < forms.size(); ++id) out[id] = set.count(*forms[id]) > 0;
    return out;
}

Finding located_finding(const TextFacts& f, std::string category, std::u32string_view shown,
                        size_t start, size_t end, size_t radius, std::string note) {
    return located_finding(f.text, f.paragraphs, std::move(category), shown, start, end, radius,
                           std::move(note));
}

Finding located_finding(std::u32string_view text, const ParagraphIndex& paragraphs,
                        std::string category, std::u32string_view shown, size_t start, size_t end,
                        size_t radius, std::string note) {
    Finding out;
    out.category = std::move(category);
    out.text = to_utf8(shown);
    out.start = static_cast<long>(start);
    out.end = static_cast<long>(end);
    // Maps the text offset to its paragraph and the offset inside that paragraph.
    auto [para, offset] = paragraphs.locate(start);
    out.para = para;
    out.para_offset = offset;
    out.context = to_utf8(context_snippet(text, start, end, radius));
    out.note = std::move(note);
    return out;
}

// For example, "abcdef" with limit 3 gives "abc…". The ellipsis is added, so the result can be
// limit + 1 code points long.
std::u32string truncated(std::u32string_view s, size_t limit) {
    if (s.size() <= limit) return std::u32string(s);
    std::u32string out(s.substr(0, limit));
    out.push_back(U'…');
    return out;
}

}  // namespace skribon::style_service::detail
