// Sentence rhythm: runs of sentences of monotonously similar length, and very long sentences.
// Sentences never cross a paragraph separator.
#include <deque>

#include "analysis/style_detail.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::style_service {

namespace {

// Letters and digits mark where a sentence's reported text begins; anything before them in the
// sentence is trimmed off.
bool is_alnum(char32_t c) { return is_letter(c) || is_numeric(c); }

// Sentence spans of one paragraph from its tokens and sentence-end runs, given with positions
// in a text where the paragraph starts at `offset`.
std::vector<SentenceSpan> spans_in(std::u32string_view para, size_t offset,
                                   const WordToken* tok, const WordToken* tok_end,
                                   const Span* run, const Span* run_end) {
    std::vector<SentenceSpan> out;
    size_t from = 0;
    // Closes the sentence that ends at paragraph position `to` by taking every remaining token
    // that starts before `to`. Because `tok` only moves forward, each token is counted in at most
    // one sentence. A stretch with no token adds no span but still moves `from`; the space between
    // two end runs is such a stretch. For "Ano. Ne." with end runs ending at 4 and 8, the spans
    // are {0, 4, 1} and {5, 8, 1}. The end includes the punctuation run, and the second start
    // skips the space.
    auto close = [&](size_t to) {
        size_t words = 0;
        while (tok != tok_end && tok->start - offset < to) ++tok, ++words;
        if (words > 0) {
            size_t s = from;
            while (s < to && !is_alnum(para[s])) ++s;
            out.push_back({s, to, words});
        }
        from = to;
    };
    // Every sentence-end run closes a sentence at its own end. Subtracting `offset` turns the
    // run's text position into a paragraph position.
    for (; run != run_end; ++run) close(run->end - offset);
    // Text after the last end run is a sentence with no closing punctuation, and it becomes a
    // final sentence. When the last run ends the paragraph, nothing more is added.
    if (from != para.size()) close(para.size());
    return out;
}

// Locates positions either with a prepared index or, for a one-off call, by walking the text.
struct Locator {
    // With prepared facts, the paragraph index answers. Without them, the text is walked for each
    // position, which is what the one-off paragraph check relies on.
    const detail::TextFacts* facts = nullptr;
    std::u32string_view text;
    Address operator()(size_t pos) const {
        return facts ? facts->paragraphs.locate(pos) : paragraph_address(text, pos);
    }
};

// Builds a finding over the absolute range [start, end). Its shown text is cut to 100 code points,
// its paragraph and offset come from the locator, and its context is taken around the same range.
Finding stretch_finding(std::u32string_view text, const Locator& locate, std::string category,
                        size_t start, size_t end, std::string note) {
    Finding out;
    out.category = std::move(category);
    out.text = to_utf8(detail::truncated(text.substr(start, end - start), 100));
    out.start = static_cast<long>(start);
    out.end = static_cast<long>(end);
    auto [para, offset] = locate(start);
    out.para = para;
    out.para_offset = offset;
    out.context = to_utf8(context_snippet(text, start, end, 0));
    out.note = std::move(note);
    return out;
}

void monotony_in(std::u32string_view text, const Locator& locate,
                 const std::vector<SentenceSpan>& spans, size_t para_start,
                 std::vector<Finding>& out) {
    // The run grown greedily from sentence i is the longest window starting at i whose spread
    // stays within the limit; its end never moves back as i advances, so one sliding window
    // with monotonic queues for the extremes does the whole paragraph in linear time.
    const size_t k = spans.size();
    // maxq holds indices of the window [i, j) with strictly falling word counts, and minq holds
    // them with strictly rising counts. Their fronts are therefore the window's largest and
    // smallest counts. `sum` is the window's total word count.
    std::deque<size_t> maxq, minq;
    size_t i = 0, j = 0, sum = 0;
    while (i < k) {
        while (j < k) {
            size_t c = spans[j].word_count;
            size_t hi = maxq.empty() ? c : std::max(spans[maxq.front()].word_count, c);
            size_t lo = minq.empty() ? c : std::min(spans[minq.front()].word_count, c);
            // Sentence j joins only if the spread stays at most MONOTONY_MAX_SPREAD (3). With
            // counts 8, 10 and 11 in the window, a sentence of 12 gives 12 − 8 = 4 and stops the
            // growth.
            if (hi - lo > MONOTONY_MAX_SPREAD) break;
            while (!maxq.empty() && spans[maxq.back()].word_count <= c) maxq.pop_back();
            while (!minq.empty() && spans[minq.back()].word_count >= c) minq.pop_back();
            maxq.push_back(j);
            minq.push_back(j);
            sum += c;
            ++j;
        }
        size_t len = j - i;
        // A run is reported when it has at least 4 sentences and an average of at least 6 words.
        // The average is tested as sum ≥ 6 × len to avoid a division. Counts 7, 8, 9, 8 give a sum
        // of 32 ≥ 24 and an average of 8.
        if (len >= MONOTONY_RUN_LENGTH && sum >= MONOTONY_MIN_AVG_WORDS * len) {
            long average = round_whole(static_cast<double>(sum) / static_cast<double>(len));
            // The verb follows Czech agreement: 2 to 4 sentences take "mají" and five or more take
            // "má".
            out.push_back(
                stretch_finding(text, locate, "jednotvara_delka_vet", para_start + spans[i].start,
                                para_start + spans[j - 1].end,
                                std::to_string(len) + " " +
                                    plural_cs(static_cast<long long>(len), "věta", "věty", "vět") +
                                    (len >= 2 && len <= 4 ? " za sebou mají" : " za sebou má") +
                                    " hodně podobnou délku (kolem " + std::to_string(average) +
                                    " " + plural_cs(average, "slova", "slov", "slov") +
                                    ") – zkus délku vět víc prostřídat."));
            // The next run starts right after this one, so reported runs never overlap, and the
            // window is emptied for it.
            i = j;
            maxq.clear();
            minq.clear();
            sum = 0;
        } else {
            // Otherwise sentence i leaves the window. A queue front is popped only when it is i,
            // because a later sentence may already have evicted i from that queue.
            sum -= spans[i].word_count;
            if (!maxq.empty() && maxq.front() == i) maxq.pop_front();
            if (!minq.empty() && minq.front() == i) minq.pop_front();
            ++i;
        }
    }
}

// Each sentence with more than LONG_SENTENCE_WORD_THRESHOLD (40) words is reported whole; a
// sentence of exactly 40 words is not.
void long_in(std::u32string_view text, const Locator& locate,
             const std::vector<SentenceSpan>& spans, size_t para_start, std::vector<Finding>& out) {
    for (const auto& s : spans)
        if (s.word_count > LONG_SENTENCE_WORD_THRESHOLD)
            out.push_back(stretch_finding(
                text, locate, "dlouha_veta", para_start + s.start, para_start + s.end,
                "Věta má " + std::to_string(s.word_count) + " " +
                    plural_cs(static_cast<long long>(s.word_count), "slovo", "slova", "slov") +
                    " – subjektivní dojem, zvaž rozdělení na kratší celky."));
}

// On the first call, the sentence spans of every paragraph segment are built and kept in the
// facts, so the monotony and long-sentence checks share one segmentation. Segment s owns tokens
// from seg_first_token[s] up to seg_first_token[s + 1], and end runs likewise. Both offset tables
// therefore hold one entry more than there are segments. Spans stay relative to their segment's
// start.
const std::vector<SentenceSpan>& segment_spans(const detail::TextFacts& f, size_t k) {
    if (!f.sentence_spans) {
        auto& all = f.sentence_spans.emplace();
        const auto& segs = f.paragraphs.segments();
        all.reserve(segs.size());
        for (size_t s = 0; s < segs.size(); ++s)
            all.push_back(spans_in(segs[s].text, segs[s].start,
                                   f.tokens.data() + f.seg_first_token[s],
                                   f.tokens.data() + f.seg_first_token[s + 1],
                                   f.sentence_ends.data() + f.seg_first_end[s],
                                   f.sentence_ends.data() + f.seg_first_end[s + 1]));
    }
    return (*f.sentence_spans)[k];
}

}  // namespace

namespace detail {

// Each segment's start turns its paragraph-relative spans into text positions for the findings.
std::vector<Finding> sentence_monotony(const TextFacts& f) {
    std::vector<Finding> out;
    Locator locate{&f, f.text};
    for (size_t k = 0; k < f.paragraphs.segments().size(); ++k)
        monotony_in(f.text, locate, segment_spans(f, k), f.paragraphs.segments()[k].start, out);
    return out;
}

std::vector<Finding> long_sentences(const TextFacts& f) {
    std::vector<Finding> out;
    Locator locate{&f, f.text};
    for (size_t k = 0; k < f.paragraphs.segments().size(); ++k)
        long_in(f.text, locate, segment_spans(f, k), f.paragraphs.segments()[k].start, out);
    return out;
}

}  // namespace detail

// The paragraph is tokenized on its own with offset 0, so the returned spans are relative to the
// paragraph.
std::vector<SentenceSpan> detail::_sentence_spans(std::u32string_view paragraph) {
    auto tokens = tokenize_words(paragraph);
    auto ends = sentence_end_runs(paragraph);
    return spans_in(paragraph, 0, tokens.data(), tokens.data() + tokens.size(), ends.data(),
                    ends.data() + ends.size());
}

// `para_start` must be the paragraph's position in `text`. Without facts, each finding's paragraph
// is found by walking `text`.
std::vector<Finding> detail::_paragraph_sentence_monotony(std::u32string_view text,
                                                          std::u32string_view paragraph,
                                                          size_t para_start) {
    std::vector<Finding> out;
    monotony_in(text, Locator{nullptr, text}, _sentence_spans(paragraph), para_start, out);
    return out;
}

// Each one-off call builds fresh facts for its text, so nothing is shared between calls.
std::vector<Finding> detail::detect_sentence_monotony(std::u32string_view text) {
    return detail::sentence_monotony(detail::TextFacts(text));
}

std::vector<Finding> detail::detect_long_sentences(std::u32string_view text) {
    return detail::long_sentences(detail::TextFacts(text));
}

}  // namespace skribon::style_service
