// Narrative pace, event density and the verbal assessment of both.
#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/frequency_detail.hpp"
#include "core/numbers.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"

namespace skribon::frequency_service {

using detail::SegmentRange;
using detail::Words;

// Matches whole words of at least three word characters followed by l, la, lo, li or ly, such as
// "běžel", ignoring case (see the regex at 437).
const std::u32string VERB_PAST_SUFFIX_PATTERN = U"\\b(\\w{3,}(?:l|la|lo|li|ly))\\b";
// Words the pattern matches but the count leaves out. They are compared with the lower-cased
// match, so "Tělo" is excluded too.
const std::vector<std::u32string> VERB_PAST_SUFFIX_STOP = {U"tělo",   U"čelo",   U"místo", U"škola",
                                                           U"křeslo", U"světlo", U"číslo", U"kolo",
                                                           U"silo",   U"sklo"};
// Returned in place of any assessment when the text is shorter than MIN_CHARS_FOR_ASSESSMENT
// characters.
const std::string PACE_ASSESSMENT_TOO_SHORT_TEXT = "Text je příliš krátký na toto hodnocení";

namespace {

// Compiled on the first call and reused for every later one.
const Regex& verb_past_suffix_re() {
    static const Regex re(VERB_PAST_SUFFIX_PATTERN, Regex::kIgnoreCase);
    return re;
}

// Keyed by (sentence-length class, event-density class). All nine pairs of the classifiers' three
// values each are present, so the .at() lookup in assess_pace always finds its pair.
const std::map<std::pair<std::string, std::string>, std::string>& pace_state_texts() {
    static const std::map<std::pair<std::string, std::string>, std::string> t = {
        {{"kratke", "vysoka"},
         "Čistá akce. Text má obrovský spád díky krátkým větám a vysokému podílu sloves. "
         "Ideální pro dynamické pasáže, které nedají čtenáři vydechnout."},
        {{"kratke", "stredni"},
         "Úderný a strohý styl. Krátké věty posouvají děj svižně vpřed, i když není vyloženě "
         "přeplněný akcí. Výborné pro udržení čtenářovy pozornosti."},
        {{"kratke", "nizka"},
         "Rychlé střídání myšlenek či dialogů bez fyzické akce. Text působí úsečně a zrychluje "
         "tempo vyprávění i ve zcela nedějových momentech."},
        {{"stredni", "vysoka"},
         "Vyvážená délka vět v kombinaci s velmi bohatým dějem. Text je plný událostí a akce, "
         "ale zachovává si klasický plynulý narativní rytmus."},
        {{"stredni", "stredni"},
         "Zlatá střední cesta. Délka vět i hustota děje jsou v harmonii. Text plyne přirozeně, "
         "vhodný pro stabilní posun příběhu bez extrémů."},
        {{"stredni", "nizka"},
         "Klidnější vyprávění. Převažují úvahy, reflexe nebo pomalejší scény. Průměrná délka "
         "vět dodává textu rozvahu, aniž by se zbytečně vlekl."},
        {{"dlouhe", "vysoka"},
         "Složitější struktura, ve které se toho ale hodně děje. Komplexní souvětí nesou bohatou "
         "akci. Náročnější na pozornost, ale informačně hutné."},
        {{"dlouhe", "stredni"},
         "Rozvláčnější klasický styl. Dlouhé věty dávají prostor detailům, tempo plyne volněji. "
         "Vhodné pro budování světa nebo hlubší ponor do situace."},
        {{"dlouhe", "nizka"},
         "Pomalé tempo. Text se soustředí na popisy a budování atmosféry. Ideální pro detailní "
         "prokreslení prostředí, ale hrozí ztráta dynamiky."},
    };
    return t;
}

// Keyed by the four results that _classify_trend can return.
const std::map<std::string, std::string>& pace_trend_texts() {
    static const std::map<std::string, std::string> t = {
        {"gradujici",
         "Tempo příběhu plynule graduje. Věty se zkracují a děj houstne směrem k závěru. Skvěle "
         "vystavěná dynamika, která táhne čtenáře k rozuzlení."},
        {"zpomalujici",
         "Příběh postupně zpomaluje. Počáteční dynamika přechází do dlouhých vět a zklidnění. "
         "Vhodné pro dojezdové pasáže nebo postupné budování napětí."},
        {"rozkolisany",
         "Vysoká variabilita tempa. Text dynamicky střídá akci s popisy, křivky výrazně kolísají. "
         "Rytmus je nepředvídatelný a udržuje čtenáře ve střehu."},
        {"monotonni",
         "Stabilní a neměnné tempo. Křivky nevykazují téměř žádné výkyvy, text si drží stejný "
         "rytmus od začátku do konce. Pozor na případnou stereotypii."},
    };
    return t;
}

// An empty series has mean 0. neumaier_sum is used for the sum.
double mean(const std::vector<double>& xs) {
    return xs.empty() ? 0.0 : neumaier_sum(xs) / static_cast<double>(xs.size());
}

// Every value divided by the series' maximum, or left as it is when that maximum is 0.
std::vector<double> normalised(std::vector<double> xs) {
    // For example, {2, 4} becomes {0.5, 1}. An all-zero series divides by 1 and stays zero.
    double top = xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
    if (top == 0.0) top = 1.0;
    for (double& x : xs) x /= top;
    return xs;
}

}  // namespace

// Pace is the number of tokens in a segment divided by the number of sentence ends inside its
// character span. For example, 24 tokens and 3 ends give 8.00. upper_bound needs the ends in
// ascending order.
std::vector<double> detail::narrative_pace(std::u32string_view text, const Words& w,
                                           const std::vector<SegmentRange>& segments) {
    std::vector<double> out(segments.size(), 0.0);
    // With no tokens every segment is 0; empty segments are also left at 0 below.
    if (w.tokens.empty()) return out;
    std::vector<size_t> ends;
    for (const auto& run : style_service::sentence_end_runs(text)) ends.push_back(run.end);
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& seg = segments[i];
        if (seg.size() == 0) continue;
        // Sentence ends e with first.start < e <= last.end.
        size_t lo = w.tokens[seg.begin].start, hi = w.tokens[seg.end - 1].end;
        auto from = std::upper_bound(ends.begin(), ends.end(), lo);
        auto to = std::upper_bound(ends.begin(), ends.end(), hi);
        // A segment with no sentence end inside counts as one sentence, so its pace equals its
        // token count.
        long sentences = std::max<long>(1, to - from);
        out[i] = round_to(static_cast<double>(seg.size()) / static_cast<double>(sentences), 2);
    }
    return out;
}

// This wrapper, like event_density below, tokenises and segments the text itself;
// build_frequency_data shares one tokenisation instead.
std::vector<double> narrative_pace(std::u32string_view text, int segment_count) {
    const Words w = detail::read_words(text);
    return detail::narrative_pace(text, w, detail::segment_ranges(w.tokens.size(), segment_count));
}

// Density is the number of pattern matches, less the stop words, per 100 tokens of the segment, to
// 1 decimal. For example, 7 hits in 50 tokens give 14.0.
std::vector<double> detail::event_density(std::u32string_view text, const Words& w,
                                          const std::vector<SegmentRange>& segments) {
    std::vector<double> out(segments.size(), 0.0);
    if (w.tokens.empty()) return out;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& seg = segments[i];
        if (seg.size() == 0) continue;
        // The span alone is searched, so its ends are word boundaries.
        size_t lo = w.tokens[seg.begin].start, hi = w.tokens[seg.end - 1].end;
        std::u32string_view span = text.substr(lo, hi - lo);
        long hits = 0;
        for (const auto& m : verb_past_suffix_re().find_all(span)) {
            // The regex ignores case but the stop list is lower case, so each match is lowered
            // before the lookup.
            auto lowered = to_lower(span.substr(m.start, m.end - m.start));
            if (std::find(VERB_PAST_SUFFIX_STOP.begin(), VERB_PAST_SUFFIX_STOP.end(), lowered) ==
                VERB_PAST_SUFFIX_STOP.end())
                ++hits;
        }
        // Multiply first, then divide.
        out[i] = round_to(100.0 * static_cast<double>(hits) / static_cast<double>(seg.size()), 1);
    }
    return out;
}

std::vector<double> event_density(std::u32string_view text, int segment_count) {
    const Words w = detail::read_words(text);
    return detail::event_density(text, w, detail::segment_ranges(w.tokens.size(), segment_count));
}

// A mean below 8 is short, from 8 to 15 inclusive is medium, and above 15 is long. So 15 gives
// stredni and 15.01 gives dlouhe.
std::string detail::_classify_sentence_length(double avg) {
    if (avg < SENTENCE_LENGTH_SHORT_MAX) return "kratke";
    if (avg <= SENTENCE_LENGTH_LONG_MIN) return "stredni";
    return "dlouhe";
}

// A mean below 10 is low, from 10 to 20 inclusive is medium, and above 20 is high.
std::string detail::_classify_event_density(double avg) {
    if (avg < EVENT_DENSITY_LOW_MAX) return "nizka";
    if (avg <= EVENT_DENSITY_HIGH_MIN) return "stredni";
    return "vysoka";
}

// Mean absolute step between neighbouring values. For example, {0, 1, 0.5} has steps 1 and 0.5,
// giving 0.75. Fewer than two values give 0.
double detail::_trend_volatility(const std::vector<double>& values) {
    if (values.size() < 2) return 0.0;
    std::vector<double> steps;
    steps.reserve(values.size() - 1);
    for (size_t i = 1; i < values.size(); ++i)
        steps.push_back(std::fabs(values[i] - values[i - 1]));
    return mean(steps);
}

// Mean of the second half minus mean of the first. An odd count puts the middle value in the
// second half: five values split 2 and 3. A single value gives 0.
double detail::_trend_direction(const std::vector<double>& values) {
    const size_t h = values.size() / 2;
    if (h == 0) return 0.0;
    std::vector<double> first(values.begin(), values.begin() + static_cast<long>(h));
    std::vector<double> second(values.begin() + static_cast<long>(h), values.end());
    return mean(second) - mean(first);
}

// Pace counts words per sentence, so it is inverted into speed, with 0 kept as 0, before both
// series are scaled to a maximum of 1. Volatility is checked first, so a jumpy series is
// rozkolisany whatever its direction. For example, speed {0.5, 1} and density {1, 1} give (0.5 +
// 0) / 2 = 0.25, which is above 0.22.
std::string detail::_classify_trend(const std::vector<double>& pace,
                                    const std::vector<double>& density) {
    std::vector<double> speed;
    speed.reserve(pace.size());
    for (double p : pace) speed.push_back(p > 0 ? 1.0 / p : 0.0);
    const auto s = normalised(std::move(speed));
    const auto d = normalised(density);
    const double volatility = mean({detail::_trend_volatility(s), detail::_trend_volatility(d)});
    if (volatility > PACE_TREND_VOLATILITY_THRESHOLD) return "rozkolisany";
    const double direction = mean({detail::_trend_direction(s), detail::_trend_direction(d)});
    if (std::fabs(direction) < PACE_TREND_FLAT_THRESHOLD) return "monotonni";
    // A positive direction means speed and density both rise on average toward the end.
    return direction > 0 ? "gradujici" : "zpomalujici";
}

// The length check comes first, so a short text gets the too-short message even when its series
// are empty. Otherwise the result is the state text, a space, and the trend text.
std::string assess_pace(const std::vector<double>& pace, const std::vector<double>& density,
                        size_t char_count) {
    if (char_count < static_cast<size_t>(MIN_CHARS_FOR_ASSESSMENT))
        return PACE_ASSESSMENT_TOO_SHORT_TEXT;
    if (pace.empty() || density.empty()) return "";
    const std::string length = detail::_classify_sentence_length(mean(pace));
    const std::string events = detail::_classify_event_density(mean(density));
    return pace_state_texts().at({length, events}) + " " +
           pace_trend_texts().at(detail::_classify_trend(pace, density));
}

}  // namespace skribon::frequency_service
