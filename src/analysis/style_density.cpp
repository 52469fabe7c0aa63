// Paragraph density spikes: paragraphs unusually dense in demonstrative pronouns, forms of
// "být" or adjectives, against the density of the whole text.
#include <functional>

#include "analysis/style_detail.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "core/numbers.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"

namespace skribon::style_service {

namespace {

// Counts the matches in paragraph segment k.
using Counter = std::function<long(size_t k)>;

// Findings are built only after the whole pass because each note quotes the overall density, which
// is known only once every paragraph has been counted; segments without tokens add to neither
// total.
DensityReport density(const detail::TextFacts& f, const Counter& count,
                      const std::string& category, const std::string& prefix) {
    struct Candidate {
        size_t segment;
        double density;
    };
    std::vector<Candidate> candidates;
    long total_matches = 0, total_words = 0;
    const auto& segs = f.paragraphs.segments();
    for (size_t k = 0; k < segs.size(); ++k) {
        // Blank segments hold no token, so leaving out token-less ones covers them too.
        long words = static_cast<long>(f.seg_first_token[k + 1] - f.seg_first_token[k]);
        if (words == 0) continue;
        long matches = count(k);
        total_matches += matches;
        total_words += words;
        double d = static_cast<double>(matches) / static_cast<double>(words);
        // A paragraph needs at least 3 matches as well as a density above DENSITY_SPIKE_THRESHOLD,
        // so a two-word paragraph with one match (density 0.5) is never flagged.
        if (matches >= 3 && d > DENSITY_SPIKE_THRESHOLD) candidates.push_back({k, d});
    }
    DensityReport r;
    r.overall_count = total_matches;
    // When no paragraph has a word, no candidate can exist either, and the report returns before
    // no_words is cleared, with overall_count still 0.
    if (total_words == 0) return r;
    double overall = static_cast<double>(total_matches) / static_cast<double>(total_words);
    r.no_words = false;
    // For example, 12 matches in 4000 words gives 0.003, reported as 3.0 per 1000 words.
    r.overall_density_per_1000_words = round_to(overall * 1000, 1);
    for (const auto& c : candidates) {
        const auto& seg = segs[c.segment];
        Finding s;
        s.category = category;
        // The finding's text is the paragraph cut down to 80 characters, while context keeps the
        // whole paragraph.
        s.text = to_utf8(detail::truncated(seg.text, 80));
        // para is the segment index, so blank segments still count in the numbering.
        s.para = static_cast<long>(c.segment);
        s.context = to_utf8(seg.text);
        s.note = prefix + " (hustota " + format_cs_percent(c.density) +
                 " v tomto odstavci oproti průměru " + format_cs_percent(overall) + ").";
        r.spikes.push_back(std::move(s));
    }
    return r;
}

DensityReport word_density(const detail::TextFacts& f, const WordSet& words,
                           const std::string& category, const std::string& prefix) {
    // member is indexed by token id, so counting a paragraph costs one lookup per token.
    std::vector<char> member = f.member_of(words);
    return density(
        f,
        [&](size_t k) {
            long n = 0;
            // Segment k's tokens are the range from seg_first_token[k] up to seg_first_token[k +
            // 1], so that table needs one more entry than there are segments.
            for (size_t i = f.seg_first_token[k]; i < f.seg_first_token[k + 1]; ++i)
                n += member[f.ids[i]];
            return n;
        },
        category, prefix);
}

// Each prefix opens the note, and density() appends the paragraph's density and the overall
// average.
const std::string DEMONSTRATIVE_PREFIX = "Nadprůměrná hustota ukazovacích zájmen";
const std::string BEING_PREFIX = "Nadprůměrná hustota slovesa být";
const std::string ADJECTIVE_PREFIX = "Nadprůměrná hustota přídavných jmen";

// Whether a run of word characters ends, ignoring case, in one of the adjective endings.
bool has_adjective_ending(std::u32string_view run) {
    // The list is static, so it is built once; order does not matter because any matching ending
    // returns true.
    static const std::vector<std::u32string_view> endings = {
        U"ický", U"ická", U"ické", U"ičtí", U"itý", U"itá", U"ité", U"iví", U"ivý",
        U"ivá",  U"ivé",  U"ovský", U"ovská", U"ovské", U"ovští", U"ný", U"ná", U"né",
        U"ní",   U"ního", U"nímu", U"ním", U"ných", U"ným", U"nými"};
    // Every ending ends in one of these; most words are ruled out by their last letter.
    char32_t last = detail::fold(run.back());
    // run.back() needs a non-empty run.
    if (last != U'ý' && last != U'á' && last != U'é' && last != U'í' && last != U'o' &&
        last != U'u' && last != U'm' && last != U'h' && last != U'i')
        return false;
    // tail holds the last five folded letters at most, which is as long as the longest ending;
    // endings longer than the word are skipped. For example, "Zelený" gives the tail "elený",
    // whose last two letters match "ný".
    char32_t tail[5];
    size_t n = std::min<size_t>(5, run.size());
    for (size_t k = 0; k < n; ++k) tail[k] = detail::fold(run[run.size() - n + k]);
    for (auto e : endings) {
        if (e.size() > n) continue;
        if (std::u32string_view(tail + n - e.size(), e.size()) == e) return true;
    }
    return false;
}

}  // namespace

Json to_json(const DensityReport& r) {
    Json j;
    j["overall_count"] = r.overall_count;
    // With no words in the text, the density is written as 0 instead of the stored value.
    if (r.no_words)
        j["overall_density_per_1000_words"] = 0;
    else
        j["overall_density_per_1000_words"] = r.overall_density_per_1000_words;
    j["spikes"] = Json::array();
    for (const auto& s : r.spikes) j["spikes"].push_back(to_json(s));
    return j;
}

namespace detail {

DensityReport demonstrative_pronouns(const TextFacts& f) {
    return word_density(f, DEMONSTRATIVE_PRONOUNS, "ukazovaci_zajmeno", DEMONSTRATIVE_PREFIX);
}

DensityReport being_verb(const TextFacts& f) {
    return word_density(f, BEING_VERB_FORMS, "sloveso_byt", BEING_PREFIX);
}

DensityReport adjective_density(const TextFacts& f) {
    return density(
        f,
        [&](size_t k) {
            long n = 0;
            // Adjectives are counted per word run, not per token, so the range comes from
            // seg_first_run.
            for (size_t i = f.seg_first_run[k]; i < f.seg_first_run[k + 1]; ++i) {
                const Span& r = f.word_runs[i];
                n += has_adjective_ending(f.text.substr(r.start, r.end - r.start));
            }
            return n;
        },
        "hustota_adjektiv", ADJECTIVE_PREFIX);
}

}  // namespace detail

// The TextFacts is built afresh from the raw text on every call.
DensityReport detail::_paragraph_density_spikes(std::u32string_view text, const WordSet& wordset,
                                                const std::string& category,
                                                const std::string& note) {
    return word_density(detail::TextFacts(text), wordset, category, note);
}

DensityReport detail::_paragraph_density_spikes(std::u32string_view text, const Regex& pattern,
                                                const std::string& category,
                                                const std::string& note) {
    detail::TextFacts f(text);
    return density(
        f,
        [&](size_t k) {
            // Matches are counted in the raw paragraph text while words still come from tokens, so
            // a pattern can match more often than there are words.
            return static_cast<long>(pattern.find_all(f.paragraphs.segments()[k].text).size());
        },
        category, note);
}

// Each detect_ wrapper builds its own TextFacts, so calling several of them analyses the text
// several times.
DensityReport detail::detect_demonstrative_pronouns(std::u32string_view text) {
    return detail::demonstrative_pronouns(detail::TextFacts(text));
}

DensityReport detail::detect_being_verb(std::u32string_view text) {
    return detail::being_verb(detail::TextFacts(text));
}

DensityReport detail::detect_adjective_density(std::u32string_view text) {
    return detail::adjective_density(detail::TextFacts(text));
}

}  // namespace skribon::style_service
