/*
 * Computes once per text the facts that style checks share: word tokens, paragraph segments, runs
 * of word characters, sentence ends, and for each segment the index of its first item in each
 * list. Tokens are interned by lowercase form: ids gives each token's form number and forms the
 * form strings, so member_of checks a word set once per distinct form rather than once per token.
 * located_finding turns a code-point range of the text into a Finding with paragraph position and
 * context, and truncated shortens shown text.
 */
#include "services/style_facts.hpp"

#include "core/unicode.hpp"

namespace skribon::style_service::detail {

namespace {

// Maximal runs of word characters as half-open spans: "ab, c" gives {0,2} and {4,5}.
std::vector<Span> word_char_runs(std::u32string_view text) {
    std::vector<Span> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        if (!is_word_char(text[i])) {
            ++i;
            continue;
        }
        size_t b = i;
        while (i < n && is_word_char(text[i])) ++i;
        out.push_back({b, i});
    }
    return out;
}

// first[k] = index of the first item starting at or after segment k's start; items never
// cross a "\n\n" separator, so the items of segment k are [first[k], first[k + 1]).
template <typename Items, typename StartOf>
std::vector<size_t> index_by_segment(const std::vector<Segment>& segs, const Items& items,
                                     StartOf start_of) {
    // A single linear merge, which requires both segments and items to be sorted by start. For
    // example, segments starting at 0 and 10 with items starting at 2, 5 and 12 give first = {0,
    // 2, 3}.
    std::vector<size_t> first;
    first.reserve(segs.size() + 1);
    size_t i = 0;
    for (const auto& s : segs) {
        while (i < items.size() && start_of(items[i]) < s.start) ++i;
        first.push_back(i);
    }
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
    for (const auto& tok : tokens) {
        // A form's id is its order of first appearance. forms keeps pointers to intern_'s keys,
        // which relies on intern_ not moving its keys as it grows.
        auto [it, fresh] = intern_.try_emplace(to_lower(tok.word), static_cast<uint32_t>(forms.size()));
        if (fresh) forms.push_back(&it->first);
        ids.push_back(it->second);
    }
    const auto& segs = paragraphs.segments();
    seg_first_token = index_by_segment(segs, tokens, [](const WordToken& w) { return w.start; });
    seg_first_run = index_by_segment(segs, word_runs, [](const Span& s) { return s.start; });
    seg_first_end = index_by_segment(segs, sentence_ends, [](const Span& s) { return s.start; });
}

// Indexed by form id: 1 where the form is in the set. The set must hold lowercase words to match.
std::vector<char> TextFacts::member_of(const std::unordered_set<std::u32string>& set) const {
    std::vector<char> out(forms.size());
    for (size_t id = 0; id < forms.size(); ++id) out[id] = set.count(*forms[id]) > 0;
    return out;
}

// start and end are code-point offsets into f.text. The paragraph number and offset are taken from
// start alone.
Finding located_finding(const TextFacts& f, std::string category, std::u32string_view shown,
                        size_t start, size_t end, size_t radius, std::string note) {
    Finding out;
    out.category = std::move(category);
    out.text = to_utf8(shown);
    out.start = static_cast<long>(start);
    out.end = static_cast<long>(end);
    auto [para, offset] = f.paragraphs.locate(start);
    out.para = para;
    out.para_offset = offset;
    out.context = to_utf8(_context_snippet(f.text, start, end, radius));
    out.note = std::move(note);
    return out;
}

// The result is at most limit + 1 code points: "abcdef" with limit 3 gives "abc…".
std::u32string truncated(std::u32string_view s, size_t limit) {
    if (s.size() <= limit) return std::u32string(s);
    std::u32string out(s.substr(0, limit));
    out.push_back(U'…');
    return out;
}

}  // namespace skribon::style_service::detail
