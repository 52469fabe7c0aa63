// Term frequency, term trends, segment positions and lexical diversity.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "analysis/frequency_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::frequency_service {

using detail::SegmentRange;
using detail::Words;

namespace {

bool contains(const std::vector<std::u32string>& forms, std::u32string_view w) {
    return std::find(forms.begin(), forms.end(), w) != forms.end();
}

// The families in the order in which a word is tested against them.
struct Family {
    // label points at the lemma reported for the whole family, forms at every spelling that counts
    // toward it; both point at namespace-level constants, so the table holds pointers and no
    // copies of the lists.
    const std::u32string* label;
    const std::vector<std::u32string>* forms;
};
// Built once on first call. Because _canonical takes the first family whose forms match, a
// spelling listed in two families belongs to the earlier one in this order.
const std::vector<Family>& families() {
    static const std::vector<Family> f = {{&PRESENT_BEING_LEMMA, &PRESENT_BEING_FORMS},
                                          {&PAST_BEING_LEMMA, &PAST_BEING_FORMS},
                                          {&POSSESSIVE_LEMMA, &POSSESSIVE_PRONOUN_FORMS},
                                          {&PRONOUN_LEMMA, &PERSONAL_PRONOUN_FORMS}};
    return f;
}

// Matches labels only: a lemma given as a term maps to its family, while any other string, an
// inflected form included, yields nullptr.
const Family* family_of_label(std::u32string_view term) {
    for (const auto& f : families())
        if (*f.label == term) return &f;
    return nullptr;
}

std::vector<std::string> utf8_all(const std::vector<std::u32string>& xs) {
    std::vector<std::string> out;
    out.reserve(xs.size());
    for (const auto& x : xs) out.push_back(to_utf8(x));
    return out;
}

}  // namespace

// The word is searched for in each family's forms in order; the first hit returns that family's
// label, and a word found in none is returned unchanged as its own term. Comparison is exact, so
// the caller must lowercase first.
std::u32string detail::_canonical(std::u32string_view lowered_word) {
    for (const auto& f : families())
        if (contains(*f.forms, lowered_word)) return *f.label;
    return std::u32string(lowered_word);
}

// Reverse of _canonical for reporting: a family label expands to a copy of its whole form list,
// and any other term becomes a one-element list holding itself.
std::vector<std::u32string> detail::_forms_for(std::u32string_view term) {
    if (const Family* f = family_of_label(term)) return *f->forms;
    return {std::u32string(term)};
}

// w.ids gives each token's index into w.forms, so canonicalising and filtering run once per entry
// of w.forms in the first loop, and each token then costs one array lookup.
std::vector<TermEntry> detail::top_terms(const Words& w, int limit, int min_count) {
    // Each distinct form is canonicalised and filtered once; -1 marks a form that never counts.
    std::unordered_map<std::u32string, size_t> term_index;
    std::vector<std::u32string> terms;
    std::vector<long> term_of_form(w.forms.size(), -1);
    for (size_t f = 0; f < w.forms.size(); ++f) {
        std::u32string canon = detail::_canonical(w.forms[f]);
        // Family labels skip both filters, so a being or pronoun form still counts when it is
        // shorter than MIN_TERM_LENGTH or is a stopword; length is measured in code points.
        if (!family_of_label(canon) && (canon.size() < static_cast<size_t>(MIN_TERM_LENGTH) ||
                                        style_service::REPETITION_STOPWORDS.count(canon)))
            continue;
        // Different forms of one family reach the same canon, so only the first creates a term and
        // the later ones reuse its index.
        auto [it, fresh] = term_index.try_emplace(canon, terms.size());
        if (fresh) terms.push_back(std::move(canon));
        term_of_form[f] = static_cast<long>(it->second);
    }
    // Counts in order of first occurrence; the stable sort keeps that order among equals.
    std::vector<long> first_seen(terms.size(), -1);
    std::vector<std::pair<size_t, long>> counted;  // term, count
    // first_seen[t] is term t's position inside counted, so counted lists terms by first
    // appearance in the token stream: tokens A, B, A that all pass the filter give [(A,2),(B,1)].
    for (uint32_t id : w.ids) {
        long t = term_of_form[id];
        if (t < 0) continue;
        if (first_seen[t] < 0) {
            first_seen[t] = static_cast<long>(counted.size());
            counted.emplace_back(static_cast<size_t>(t), 0);
        }
        ++counted[first_seen[t]].second;
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    std::vector<TermEntry> out;
    for (const auto& [t, count] : counted) {
        // A limit of zero or below returns nothing. Counts are sorted descending, so the first
        // count not above min_count ends the list: min_count 2 keeps only terms seen three or more
        // times.
        if (static_cast<long>(out.size()) >= limit) break;
        if (count <= min_count) break;
        const std::u32string& term = terms[t];
        out.push_back({to_utf8(term), count, utf8_all(detail::_forms_for(term)),
                       family_of_label(term) != nullptr});
    }
    return out;
}

std::vector<TermEntry> top_terms(std::u32string_view text, int limit, int min_count) {
    return detail::top_terms(detail::read_words(text), limit, min_count);
}

// Each row holds per-thousand-token rates for one term, one value per segment; a term's forms list
// decides which token spellings count for it, and rows follow the order in which terms are first
// given.
TrendMap detail::term_trends(const Words& w, const std::vector<SegmentRange>& segments,
                             const std::vector<TermEntry>& terms) {
    const size_t s = segments.size();
    TrendMap out;
    // With no tokens, every given entry gets a row of s zeros, and repeated terms are not merged
    // into one row as they are below.
    if (w.tokens.empty()) {
        for (const auto& t : terms) out.emplace_back(t.term, std::vector<double>(s, 0.0));
        return out;
    }
    // Each form names the term it counts for; a later term claims a form shared with an
    // earlier one.
    std::unordered_map<std::string, size_t> slot_of_term;
    std::vector<std::string> slots;
    std::unordered_map<std::u32string, size_t> slot_of_form;
    for (const auto& t : terms) {
        auto [it, fresh] = slot_of_term.try_emplace(t.term, slots.size());
        if (fresh) slots.push_back(t.term);
        // Forms arrive as UTF-8 and are decoded to compare with w.forms. Plain assignment, not
        // try_emplace, is what lets a later term take over a form it shares with an earlier one.
        for (const auto& f : t.forms) slot_of_form[from_utf8_lossy(f)] = it->second;
    }
    // Each entry of w.forms is resolved to a slot once, so the counting loop below does one array
    // lookup per token; -1 marks a token that counts for no term.
    std::vector<long> slot_of_id(w.forms.size(), -1);
    for (size_t f = 0; f < w.forms.size(); ++f) {
        auto it = slot_of_form.find(w.forms[f]);
        if (it != slot_of_form.end()) slot_of_id[f] = static_cast<long>(it->second);
    }
    std::vector<std::vector<long>> counts(slots.size(), std::vector<long>(s, 0));
    for (size_t seg = 0; seg < s; ++seg) {
        // Segment bounds are half-open token indices into w.ids.
        for (size_t i = segments[seg].begin; i < segments[seg].end; ++i) {
            long slot = slot_of_id[w.ids[i]];
            if (slot >= 0) ++counts[slot][seg];
        }
    }
    std::vector<std::vector<double>> values(slots.size(), std::vector<double>(s, 0.0));
    for (size_t k = 0; k < slots.size(); ++k) {
        for (size_t seg = 0; seg < s; ++seg) {
            // Example: 3 hits in a segment of 250 tokens give 3 / 250 * 1000 = 12.0. An empty
            // segment keeps 0.0 instead of dividing by zero.
            size_t n = segments[seg].size();
            if (n == 0) continue;
            // Divide first, then multiply: the order decides the last digit.
            values[k][seg] =
                round_to(static_cast<double>(counts[k][seg]) / static_cast<double>(n) * 1000.0, 2);
        }
    }
    for (size_t k = 0; k < slots.size(); ++k) out.emplace_back(slots[k], values[k]);
    return out;
}

TrendMap term_trends(std::u32string_view text, const std::vector<TermEntry>& terms,
                     int segment_count) {
    const Words w = detail::read_words(text);
    return detail::term_trends(w, detail::segment_ranges(w.tokens.size(), segment_count), terms);
}

// Gives, for each segment, the paragraph and offset of its first word. text must be the text w was
// read from, because token starts are located in it.
std::vector<SegmentPosition> detail::segment_positions(std::u32string_view text, const Words& w,
                                                       const std::vector<SegmentRange>& segments) {
    const size_t n = w.tokens.size();
    std::vector<SegmentPosition> out(segments.size());
    // With no tokens, every position stays default-constructed.
    if (n == 0) return out;
    // First words are recomputed here as multiples of n / segment count instead of being read from
    // segments. The floor of 1 keeps them advancing when there are more segments than tokens: n =
    // 3 with 5 segments gives first words 0, 1, 2, 2, 2.
    const size_t size = std::max<size_t>(1, n / segments.size());
    style_service::ParagraphIndex index(text);
    for (size_t i = 0; i < segments.size(); ++i) {
        // Empty trailing segments repeat the position of the last word.
        size_t first = std::min(i * size, n - 1);
        auto [para, offset] = index.locate(w.tokens[first].start);
        out[i] = {para, offset};
    }
    return out;
}

std::vector<SegmentPosition> segment_start_positions(std::u32string_view text, int segment_count) {
    const Words w = detail::read_words(text);
    return detail::segment_positions(text, w,
                                     detail::segment_ranges(w.tokens.size(), segment_count));
}

double lexical_diversity(std::u32string_view text) {
    return detail::lexical_diversity(detail::read_words(text));
}

// Mean segmental type-token ratio, as a percentage with one decimal. A text no longer than one
// window uses a single ratio over all of it: 30 forms in 50 tokens give 60.0. That case relies on
// w.forms holding this text's distinct spellings.
double detail::lexical_diversity(const Words& w) {
    const size_t n = w.ids.size();
    if (n == 0) return 0.0;
    const size_t window = MSTTR_WINDOW;
    if (n <= window) {
        // Multiply first, then divide.
        return round_to(100.0 * static_cast<double>(w.forms.size()) / static_cast<double>(n), 1);
    }
    // A form is new to a window when it was last seen in an earlier one.
    std::vector<size_t> last_window(w.forms.size(), SIZE_MAX);
    std::vector<double> ratios;
    // Windows follow one another without overlap, and tokens after the last full window are left
    // out, so a text of 2.5 windows yields two ratios. The SIZE_MAX start value never equals a
    // window number, so no marks need clearing.
    for (size_t start = 0, k = 0; start + window <= n; start += window, ++k) {
        size_t distinct = 0;
        for (size_t i = start; i < start + window; ++i) {
            if (last_window[w.ids[i]] != k) {
                last_window[w.ids[i]] = k;
                ++distinct;
            }
        }
        ratios.push_back(static_cast<double>(distinct) / static_cast<double>(window));
    }
    // neumaier_sum adds the ratios with compensated summation before the mean is taken.
    return round_to(100.0 * neumaier_sum(ratios) / static_cast<double>(ratios.size()), 1);
}

namespace {

// Mean segmental type-token ratio of tokens [begin, end), as _lexical_diversity gives it for a
// text holding just those tokens. `last_window` (one entry per form) and `window_no` carry on
// from range to range, so no marks need clearing between them.
double diversity_of_range(const Words& w, size_t begin, size_t end,
                          std::vector<size_t>& last_window, size_t& window_no) {
    const size_t n = end - begin;
    if (n == 0) return 0.0;
    const size_t window = MSTTR_WINDOW;
    // Each call takes a fresh stamp from window_no, so a mark left by an earlier window or an
    // earlier range can never match, and each form is counted once per window.
    auto distinct_in = [&](size_t from, size_t to) {
        size_t distinct = 0;
        const size_t k = window_no++;
        for (size_t i = from; i < to; ++i) {
            if (last_window[w.ids[i]] != k) {
                last_window[w.ids[i]] = k;
                ++distinct;
            }
        }
        return distinct;
    };
    // Unlike detail::lexical_diversity, the short case counts distinct forms within the range,
    // because w.forms covers the whole text.
    if (n <= window)
        return round_to(
            100.0 * static_cast<double>(distinct_in(begin, end)) / static_cast<double>(n), 1);
    std::vector<double> ratios;
    for (size_t start = begin; start + window <= end; start += window)
        ratios.push_back(static_cast<double>(distinct_in(start, start + window)) /
                         static_cast<double>(window));
    return round_to(100.0 * neumaier_sum(ratios) / static_cast<double>(ratios.size()), 1);
}

}  // namespace

namespace {

// parts are half-open [start, end) offsets in code points of text. An end past the text is
// clamped, and a start past its end becomes an empty part that scores 0.0. All parts share one set
// of marks and one window counter.
std::vector<double> diversity_of_parts(std::u32string_view text, const Words& w,
                                       const std::vector<std::pair<size_t, size_t>>& parts) {
    std::vector<size_t> last_window(w.forms.size(), SIZE_MAX);
    size_t window_no = 0;
    std::vector<double> out;
    out.reserve(parts.size());
    auto starts_before = [](const style_service::WordToken& t, size_t pos) {
        return t.start < pos;
    };
    for (auto [start, end] : parts) {
        end = std::min(end, text.size());
        start = std::min(start, end);
        // These binary searches need tokens ordered by start. lo is the first token starting at or
        // after start and hi the first at or after end, so [lo, hi) are the tokens that begin
        // inside the part.
        auto lo = std::lower_bound(w.tokens.begin(), w.tokens.end(), start, starts_before);
        auto hi = std::lower_bound(lo, w.tokens.end(), end, starts_before);
        // A cut is a token that straddles start, or a last inside token that runs past end.
        // Example: in "ab cd" the part [1, 5) starts inside "ab", so "b cd" is re-read and
        // measured as a text of its own.
        bool word_cut = (lo != w.tokens.begin() && std::prev(lo)->end > start) ||
                        (hi != lo && std::prev(hi)->end > end);
        // A border inside a word splits it differently on its own: the part is measured alone.
        out.push_back(word_cut ? lexical_diversity(text.substr(start, end - start))
                               : diversity_of_range(w, static_cast<size_t>(lo - w.tokens.begin()),
                                                    static_cast<size_t>(hi - w.tokens.begin()),
                                                    last_window, window_no));
    }
    return out;
}

}  // namespace

// The text is tokenised once, and each part reuses those tokens unless a border cuts a word.
std::vector<double> lexical_diversity_of_parts(
    std::u32string_view text, const std::vector<std::pair<size_t, size_t>>& parts) {
    return diversity_of_parts(text, detail::read_words(text), parts);
}

// One reading of the text serves both the overall score and the part scores.
DiversityWithParts lexical_diversity_with_parts(
    std::u32string_view text, const std::vector<std::pair<size_t, size_t>>& parts) {
    const Words w = detail::read_words(text);
    return {detail::lexical_diversity(w), diversity_of_parts(text, w, parts)};
}

}  // namespace skribon::frequency_service
