// The style report: every check of the table once over shared facts of the text.
#include "analysis/repetition_hits.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"

namespace skribon::style_service {

namespace {

using Kind = StyleCheck::Kind;
using F = detail::TextFacts;
using O = StyleOptions;
using R = StyleResults;

// The repetition checks' table rows and their streamed runs share these.
constexpr size_t REPETITION_WINDOW = 25;
constexpr size_t REPETITION_MIN_LENGTH = 4;

Json list_json(const std::vector<Finding>& findings) {
    Json j = Json::array();
    for (const auto& f : findings) j.push_back(to_json(f));
    return j;
}

}  // namespace

const std::vector<StyleCheck> STYLE_CHECKS = {
    {"repetitions", "Opakování slov nablízko", "Opakování slov nablízko", Kind::kFindings,
     &R::repetitions, nullptr,
     [](const F& f, const O&, R& r) {
         r.repetitions = detail::repetitions(f, REPETITION_WINDOW, REPETITION_MIN_LENGTH);
     }},
    {"phrase_repetitions", "Opakování frází", "", Kind::kFindings, &R::phrase_repetitions, nullptr,
     [](const F& f, const O&, R& r) {
         r.phrase_repetitions = detail::phrase_repetitions(f, PHRASE_LENGTH, PHRASE_WINDOW);
     }},
    {"crutch_words", "Berličková slova", "Berličková slova", Kind::kFindings, &R::crutch_words,
     nullptr,
     [](const F& f, const O& o, R& r) {
         r.crutch_words = detail::crutch_words(f, o.extra_crutch_words);
     }},
    {"cliches", "Slohová klišé", "Slohová klišé", Kind::kFindings, &R::cliches, nullptr,
     [](const F& f, const O& o, R& r) { r.cliches = detail::cliches(f, o.extra_cliches); }},
    {"dialogue_tags", "", "Návykové dialogové značky", Kind::kFindings, &R::dialogue_tags, nullptr,
     [](const F& f, const O& o, R& r) {
         r.dialogue_tags = detail::dialogue_tags(f, o.dictionary);
     }},
    {"passive_voice", "", "Možný trpný rod", Kind::kFindings, &R::passive_voice, nullptr,
     [](const F& f, const O& o, R& r) {
         r.passive_voice = detail::passive_voice(f, o.dictionary);
     }},
    {"sentence_monotony", "Jednotvárná délka vět", "", Kind::kFindings, &R::sentence_monotony,
     nullptr,
     [](const F& f, const O&, R& r) { r.sentence_monotony = detail::sentence_monotony(f); }},
    {"long_sentences", "Velmi dlouhé věty", "", Kind::kFindings, &R::long_sentences, nullptr,
     [](const F& f, const O&, R& r) { r.long_sentences = detail::long_sentences(f); }},
    {"demonstrative_pronouns", "Nadprůměrná hustota ukazovacích zájmen", "", Kind::kDensity,
     nullptr, &R::demonstrative_pronouns,
     [](const F& f, const O&, R& r) {
         r.demonstrative_pronouns = detail::demonstrative_pronouns(f);
     }},
    {"being_verb", "Nadprůměrná hustota slovesa „být“", "", Kind::kDensity, nullptr, &R::being_verb,
     [](const F& f, const O&, R& r) { r.being_verb = detail::being_verb(f); }},
    {"adjective_density", "Nadprůměrná hustota přídavných jmen", "", Kind::kDensity, nullptr,
     &R::adjective_density,
     [](const F& f, const O&, R& r) { r.adjective_density = detail::adjective_density(f); }},
    {"name_consistency", "", "Konzistence jmen postav/míst", Kind::kFindings, &R::name_consistency,
     nullptr,
     [](const F& f, const O& o, R& r) {
         r.name_consistency = detail::name_consistency(f, o.dictionary);
     }},
};

bool detail::can_stream(std::string_view key) {
    return key == "repetitions" || key == "phrase_repetitions";
}

void detail::stream_check(std::string_view key, const TextFacts& f, const FindingSink& emit) {
    stream_hits(key, f, [&](const RepetitionHit& hit) {
        emit(hit_finding(key, f.text, f.paragraphs, hit));
    });
}

void detail::stream_hits(std::string_view key, const TextFacts& f, const HitSink& emit) {
    if (key == "repetitions")
        detail::repetition_hits(f, REPETITION_WINDOW, REPETITION_MIN_LENGTH, emit);
    else if (key == "phrase_repetitions")
        detail::phrase_repetition_hits(f, PHRASE_LENGTH, PHRASE_WINDOW, emit);
}

Json to_json(const StyleResults& r) {
    Json j;
    for (const auto& check : STYLE_CHECKS)
        j[std::string(check.key)] = check.kind == StyleCheck::Kind::kDensity
                                        ? to_json(r.*check.density)
                                        : list_json(r.*check.findings);
    return j;
}

StyleResults analyze_style(std::u32string_view text,
                           const std::set<std::u32string>& extra_crutch_words,
                           const std::vector<std::u32string>& extra_cliches,
                           SpellChecker* dictionary) {
    return analyze_style(detail::TextFacts(text), extra_crutch_words, extra_cliches, dictionary);
}

StyleResults analyze_style(const detail::TextFacts& facts,
                           const std::set<std::u32string>& extra_crutch_words,
                           const std::vector<std::u32string>& extra_cliches,
                           SpellChecker* dictionary) {
    return analyze_style(facts, extra_crutch_words, extra_cliches, dictionary, nullptr);
}

StyleResults analyze_style(const detail::TextFacts& facts,
                           const std::set<std::u32string>& extra_crutch_words,
                           const std::vector<std::u32string>& extra_cliches,
                           SpellChecker* dictionary, RepetitionHits* hits) {
    const StyleOptions options{extra_crutch_words, extra_cliches, dictionary};
    StyleResults r;
    for (const auto& check : STYLE_CHECKS) {
        auto* list = hits ? hits->of(check.key) : nullptr;
        if (list)
            detail::stream_hits(check.key, facts,
                                [&](const RepetitionHit& hit) { list->push_back(hit); });
        else
            check.run(facts, options, r);
    }
    return r;
}

}  // namespace skribon::style_service
