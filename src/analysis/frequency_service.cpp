/*
 * Tokenises a text once into interned lower-case forms, cuts the token sequence into segments, and
 * serialises the overview's results as Json. build_frequency_data and prose_figures each call
 * read_words and then segment_ranges, and pass the same Words and segments to every series.
 * segment_ranges is where the segment count is checked, so an invalid count throws before any
 * series is computed.
 */
#include "analysis/frequency_service.hpp"

#include <algorithm>
#include <unordered_map>

#include "analysis/frequency_detail.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"

namespace skribon::frequency_service {

using detail::SegmentRange;
using detail::Words;

const std::u32string PRESENT_BEING_LEMMA = U"jsem/jsi/jsou";
const std::vector<std::u32string> PRESENT_BEING_FORMS = {U"je",   U"jsem", U"jsi",
                                                         U"jsme", U"jsou", U"jste"};
const std::u32string PAST_BEING_LEMMA = U"byl/byla/bylo";
const std::vector<std::u32string> PAST_BEING_FORMS = {U"byl", U"byla", U"byli", U"bylo", U"byly"};
const std::u32string POSSESSIVE_LEMMA = U"jeho/její/jejich";
const std::vector<std::u32string> POSSESSIVE_PRONOUN_FORMS = {
    U"jeho", U"jejich", U"její", U"jejích", U"jejího", U"jejím", U"jejíma", U"jejími", U"jejímu"};
const std::u32string PRONOUN_LEMMA = U"on/ona/ono";
const std::vector<std::u32string> PERSONAL_PRONOUN_FORMS = {U"on", U"ona", U"oni", U"ono", U"ony"};
// The four family labels, in the same order as the families declared above.
const std::vector<std::u32string> GROUPED_LEMMAS = {PRESENT_BEING_LEMMA, PAST_BEING_LEMMA,
                                                    POSSESSIVE_LEMMA, PRONOUN_LEMMA};

// Works in two passes. The first gives each exact spelling an id. The second lower-cases each
// distinct spelling once and maps it to a form id, and the token ids are then rewritten from
// spelling ids to form ids. For example, "Byl byl BYL" has three spellings but one form "byl",
// with ids {0, 0, 0}.
Words detail::read_words(std::u32string_view text) {
    Words w;
    w.tokens = style_service::tokenize_words(text);
    w.ids.reserve(w.tokens.size());
    // Distinct spellings first, then their forms: both maps are sized once, not rehashed as a
    // novel's vocabulary grows. Forms are numbered in the order their first spelling appears.
    std::unordered_map<std::u32string_view, uint32_t> by_spelling;
    by_spelling.reserve(w.tokens.size() / 4 + 16);
    std::vector<std::u32string_view> spellings;
    for (const auto& t : w.tokens) {
        auto [it, fresh] = by_spelling.try_emplace(t.word, static_cast<uint32_t>(spellings.size()));
        if (fresh) spellings.push_back(t.word);
        w.ids.push_back(it->second);
    }
    std::unordered_map<std::u32string, uint32_t> by_form;
    by_form.reserve(spellings.size());
    std::vector<uint32_t> form_of(spellings.size());
    for (size_t i = 0; i < spellings.size(); ++i) {
        auto [f, new_form] =
            by_form.try_emplace(to_lower(spellings[i]), static_cast<uint32_t>(w.forms.size()));
        if (new_form) w.forms.push_back(f->first);
        form_of[i] = f->second;
    }
    // From here on, ids index forms rather than spellings.
    for (auto& id : w.ids) id = form_of[id];
    return w;
}

// Throws when the count is below 1. The last segment takes the remainder. For example, n = 25 and
// s = 10 give nine segments of 2 and a last one of [18, 25). n = 3 gives three one-token segments
// and seven empty ones at [3, 3).
std::vector<SegmentRange> detail::segment_ranges(size_t n, int segment_count) {
    if (segment_count < 1) throw SkribonError("Počet úseků textu musí být alespoň 1.");
    const size_t s = static_cast<size_t>(segment_count);
    const size_t size = std::max<size_t>(1, n / s);
    std::vector<SegmentRange> out(s);
    for (size_t i = 0; i < s; ++i) {
        out[i].begin = std::min(i * size, n);
        out[i].end = i + 1 == s ? n : std::min((i + 1) * size, n);
    }
    return out;
}

namespace {
// An absent value becomes JSON null.
Json opt(const std::optional<long>& v) { return v ? Json(*v) : Json(nullptr); }
}  // namespace

Json to_json(const TermEntry& t) {
    Json j;
    j["term"] = t.term;
    j["count"] = t.count;
    j["forms"] = t.forms;
    j["grouped"] = t.grouped;
    return j;
}

Json to_json(const TrendMap& trends) {
    // Starts as an explicit object, so an empty TrendMap still serialises as an object.
    Json j = Json::object();
    for (const auto& [term, values] : trends) j[term] = values;
    return j;
}

Json to_json(const SegmentPosition& p) {
    Json j;
    j["para"] = opt(p.para);
    j["para_offset"] = opt(p.para_offset);
    return j;
}

Json to_json(const FrequencyData& d) {
    Json j;
    j["terms"] = Json::array();
    for (const auto& t : d.terms) j["terms"].push_back(to_json(t));
    j["trends"] = to_json(d.trends);
    j["segment_count"] = d.segment_count;
    j["segment_positions"] = Json::array();
    for (const auto& p : d.segment_positions) j["segment_positions"].push_back(to_json(p));
    j["pace"] = d.pace;
    j["event_density"] = d.event_density;
    j["pace_assessment"] = d.pace_assessment;
    return j;
}

// Terms are computed before trends because the trends follow the term list. The assessment's
// length is text.size(), counted in code points.
FrequencyData build_frequency_data(std::u32string_view text, int term_limit, int segment_count) {
    // One tokenisation and one segmentation serve every series.
    const Words w = detail::read_words(text);
    const auto segments = detail::segment_ranges(w.tokens.size(), segment_count);
    FrequencyData d;
    d.terms = detail::top_terms(w, term_limit, MIN_TERM_COUNT);
    d.trends = detail::term_trends(w, segments, d.terms);
    d.segment_count = segment_count;
    d.segment_positions = detail::segment_positions(text, w, segments);
    d.pace = detail::narrative_pace(text, w, segments);
    d.event_density = detail::event_density(text, w, segments);
    d.pace_assessment = assess_pace(d.pace, d.event_density, text.size());
    return d;
}

// Always uses DEFAULT_SEGMENT_COUNT and computes no terms or trends.
ProseFigures prose_figures(std::u32string_view text) {
    const Words w = detail::read_words(text);
    const auto segments = detail::segment_ranges(w.tokens.size(), DEFAULT_SEGMENT_COUNT);
    ProseFigures f;
    f.lexical_diversity = detail::lexical_diversity(w);
    f.pace = detail::narrative_pace(text, w, segments);
    f.event_density = detail::event_density(text, w, segments);
    f.pace_assessment = assess_pace(f.pace, f.event_density, text.size());
    return f;
}

}  // namespace skribon::frequency_service
