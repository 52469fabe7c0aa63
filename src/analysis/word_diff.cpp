#include "analysis/word_diff.hpp"

#include <cstdint>
#include <unordered_map>

#include "analysis/text_model.hpp"
#include "core/myers_diff.hpp"
#include "core/paragraph_alignment.hpp"
#include "core/unicode.hpp"

namespace skribon::word_diff {

namespace detail {

// Paragraphs longer than this (in tokens, both sides together) are shown as replaced whole: the
// differ's cost grows with their product when they have little in common.
constexpr size_t MAX_PARAGRAPH_TOKENS = 6000;
// A deleted and an inserted piece count as one moved piece from this many characters on, so that
// a repeated "a" or "se" is not reported as moved.
constexpr size_t MIN_MOVED_LENGTH = 8;

enum class Kind { Word, Space, Other };

struct Token {
    std::u32string_view text;
    Kind kind;
};

Kind kind_of(char32_t c) {
    if (is_space(c)) return Kind::Space;
    if (is_word_char(c)) return Kind::Word;
    return Kind::Other;
}

// Words are maximal runs of word characters; every space and every other character is a token of
// its own, so that a no-break space replacing a space is a change of one token.
std::vector<Token> tokenize(std::u32string_view s) {
    std::vector<Token> out;
    for (size_t i = 0; i < s.size();) {
        Kind k = kind_of(s[i]);
        size_t j = i + 1;
        if (k == Kind::Word)
            while (j < s.size() && kind_of(s[j]) == Kind::Word) ++j;
        out.push_back({s.substr(i, j - i), k});
        i = j;
    }
    return out;
}

void push(std::vector<Span>& out, Op op, std::u32string_view text, bool space_kind = false) {
    if (text.empty()) return;
    if (!out.empty() && out.back().op == op && out.back().space_kind == space_kind &&
        !out.back().moved) {
        out.back().text += text;
        return;
    }
    out.push_back({op, std::u32string(text), space_kind, false});
}

std::u32string join(const std::vector<Token>& t, size_t start, size_t count) {
    std::u32string s;
    for (size_t i = start; i < start + count; ++i) s += t[i].text;
    return s;
}

// Only a space changes in place (into another kind of space); a changed word is replaced whole.
bool edited_in_place(const Token& a, const Token& b) {
    // Equal tokens stand in a replacement only where one was joined across a space.
    return a.kind == Kind::Space && b.kind == Kind::Space && a.text != b.text;
}

bool space_edit(const myers::Hunk& h, const std::vector<Token>& a, const std::vector<Token>& b) {
    if (h.a_count != h.b_count) return false;
    for (size_t k = 0; k < h.a_count; ++k)
        if (!edited_in_place(a[h.a_start + k], b[h.b_start + k])) return false;
    return true;
}

// A lone space kept between two replacements splits one rewritten phrase into word-sized pieces
// that read badly ("byl" → "měla", " ", "velký" → "malou"); such hunks are joined across the
// space, unless one of them is only a space's change of kind.
std::vector<myers::Hunk> join_across_spaces(const std::vector<myers::Hunk>& hunks,
                                            const std::vector<Token>& a,
                                            const std::vector<Token>& b) {
    std::vector<myers::Hunk> out;
    for (const auto& h : hunks) {
        if (!out.empty()) {
            auto& last = out.back();
            bool one_space = h.a_start == last.a_start + last.a_count + 1 &&
                             a[h.a_start - 1].kind == Kind::Space;
            bool replacements =
                last.a_count > 0 && last.b_count > 0 && h.a_count > 0 && h.b_count > 0;
            if (one_space && replacements && !space_edit(last, a, b) && !space_edit(h, a, b)) {
                last.a_count = h.a_start + h.a_count - last.a_start;
                last.b_count = h.b_start + h.b_count - last.b_start;
                continue;
            }
        }
        out.push_back(h);
    }
    return out;
}

// The differ may put an insertion or deletion anywhere within a run of repeated tokens
// ("slunce{+. Ráno pršelo+}." and "slunce. {+Ráno pršelo. +}" say the same). Each is moved as
// far right as the equal text allows, so that a piece starts with its first word, as a writer
// would have typed it, and a moved sentence reads the same on both sides.
void slide_right(std::vector<myers::Hunk>& hunks, const std::vector<uint32_t>& a,
                 const std::vector<uint32_t>& b) {
    for (size_t k = 0; k < hunks.size(); ++k) {
        auto& h = hunks[k];
        size_t a_limit = k + 1 < hunks.size() ? hunks[k + 1].a_start : a.size();
        if (h.a_count == 0 && h.b_count > 0) {
            while (h.a_start < a_limit && h.b_start + h.b_count < b.size() &&
                   b[h.b_start] == b[h.b_start + h.b_count])
                ++h.a_start, ++h.b_start;
        } else if (h.b_count == 0 && h.a_count > 0) {
            size_t b_limit = k + 1 < hunks.size() ? hunks[k + 1].b_start : b.size();
            while (h.a_start + h.a_count < a_limit && h.b_start < b_limit &&
                   a[h.a_start] == a[h.a_start + h.a_count])
                ++h.a_start, ++h.b_start;
        }
    }
}

void mark_moves(std::vector<Span>& spans) {
    for (auto& d : spans) {
        if (d.op != Op::Deleted || d.space_kind || d.moved) continue;
        auto dt = trim(d.text);
        if (dt.size() < MIN_MOVED_LENGTH) continue;
        for (auto& i : spans) {
            if (i.op != Op::Inserted || i.space_kind || i.moved) continue;
            if (trim(i.text) == dt) {
                d.moved = i.moved = true;
                break;
            }
        }
    }
}

}  // namespace detail

std::vector<Span> diff_words(std::u32string_view old_text, std::u32string_view new_text) {
    using namespace detail;
    std::vector<Span> out;
    if (old_text == new_text) {
        push(out, Op::Equal, old_text);
        return out;
    }
    auto ta = tokenize(old_text);
    auto tb = tokenize(new_text);
    if (ta.size() + tb.size() > MAX_PARAGRAPH_TOKENS) {
        push(out, Op::Deleted, old_text);
        push(out, Op::Inserted, new_text);
        return out;
    }
    std::unordered_map<std::u32string_view, uint32_t> ids;
    auto symbols = [&](const std::vector<Token>& t) {
        std::vector<uint32_t> s;
        s.reserve(t.size());
        for (const auto& tok : t)
            s.push_back(ids.try_emplace(tok.text, static_cast<uint32_t>(ids.size())).first->second);
        return s;
    };
    auto sa = symbols(ta);
    auto sb = symbols(tb);
    auto raw = myers::diff(sa, sb);
    slide_right(raw, sa, sb);
    auto hunks = join_across_spaces(raw, ta, tb);

    size_t i = 0;
    for (const auto& h : hunks) {
        push(out, Op::Equal, join(ta, i, h.a_start - i));
        if (h.a_count == h.b_count) {
            // Token by token: a space's change of kind on its own, runs of other replacements
            // whole.
            size_t k = 0;
            while (k < h.a_count) {
                const auto& x = ta[h.a_start + k];
                const auto& y = tb[h.b_start + k];
                if (edited_in_place(x, y)) {
                    push(out, Op::Deleted, x.text, true);
                    push(out, Op::Inserted, y.text, true);
                    ++k;
                    continue;
                }
                size_t e = k + 1;
                while (e < h.a_count && !edited_in_place(ta[h.a_start + e], tb[h.b_start + e])) ++e;
                push(out, Op::Deleted, join(ta, h.a_start + k, e - k));
                push(out, Op::Inserted, join(tb, h.b_start + k, e - k));
                k = e;
            }
        } else {
            push(out, Op::Deleted, join(ta, h.a_start, h.a_count));
            push(out, Op::Inserted, join(tb, h.b_start, h.b_count));
        }
        i = h.a_start + h.a_count;
    }
    push(out, Op::Equal, join(ta, i, ta.size() - i));
    mark_moves(out);
    return out;
}

std::vector<ChangeBlock> diff_paragraphs(std::u32string_view a, std::u32string_view b) {
    auto pa = style_service::split_paragraphs(a);
    auto pb = style_service::split_paragraphs(b);
    auto pairing = alignment::align_paragraphs(pa, pb);
    std::vector<ChangeBlock> blocks;
    for (const auto& h : myers::diff_lines(pa, pb)) {
        ChangeBlock block{h.a_start, h.a_count, h.b_start, h.b_count, {}};
        size_t next_old = h.a_start;
        auto removed_until = [&](size_t end) {
            for (; next_old < end; ++next_old)
                block.paragraphs.push_back(
                    {ParagraphChange::Kind::Removed,
                     {{Op::Deleted, std::u32string(pa[next_old]), false, false}}});
        };
        for (size_t j = h.b_start; j < h.b_start + h.b_count; ++j) {
            long old = pairing.old_of_new[j];
            bool paired = old >= static_cast<long>(h.a_start) &&
                          old < static_cast<long>(h.a_start + h.a_count) &&
                          static_cast<size_t>(old) >= next_old;
            if (!paired) {
                block.paragraphs.push_back({ParagraphChange::Kind::Added,
                                            {{Op::Inserted, std::u32string(pb[j]), false, false}}});
                continue;
            }
            removed_until(static_cast<size_t>(old));
            block.paragraphs.push_back(
                {ParagraphChange::Kind::Changed, diff_words(pa[old], pb[j])});
            next_old = static_cast<size_t>(old) + 1;
        }
        removed_until(h.a_start + h.a_count);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace skribon::word_diff
