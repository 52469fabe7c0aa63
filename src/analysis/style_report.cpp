// The style report: every detector once over shared facts of the text, under fixed keys.
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"

namespace skribon::style_service {

namespace {
Json list_json(const std::vector<Finding>& findings) {
    Json j = Json::array();
    for (const auto& f : findings) j.push_back(to_json(f));
    return j;
}
}  // namespace

Json to_json(const StyleResults& r) {
    Json j;
    j["repetitions"] = list_json(r.repetitions);
    j["phrase_repetitions"] = list_json(r.phrase_repetitions);
    j["crutch_words"] = list_json(r.crutch_words);
    j["cliches"] = list_json(r.cliches);
    j["dialogue_tags"] = list_json(r.dialogue_tags);
    j["passive_voice"] = list_json(r.passive_voice);
    j["sentence_monotony"] = list_json(r.sentence_monotony);
    j["long_sentences"] = list_json(r.long_sentences);
    j["demonstrative_pronouns"] = to_json(r.demonstrative_pronouns);
    j["being_verb"] = to_json(r.being_verb);
    j["adjective_density"] = to_json(r.adjective_density);
    j["name_consistency"] = list_json(r.name_consistency);
    return j;
}

StyleResults analyze_style(std::u32string_view text,
                           const std::set<std::u32string>& extra_crutch_words,
                           const std::vector<std::u32string>& extra_cliches) {
    detail::TextFacts f(text);
    StyleResults r;
    r.repetitions = detail::repetitions(f, 25, 4);
    r.phrase_repetitions = detail::phrase_repetitions(f, PHRASE_LENGTH, PHRASE_WINDOW);
    r.crutch_words = detail::crutch_words(f, extra_crutch_words);
    r.cliches = detail::cliches(f, extra_cliches);
    r.dialogue_tags = detail::dialogue_tags(f);
    r.passive_voice = detail::passive_voice(f);
    r.sentence_monotony = detail::sentence_monotony(f);
    r.long_sentences = detail::long_sentences(f);
    r.demonstrative_pronouns = detail::demonstrative_pronouns(f);
    r.being_verb = detail::being_verb(f);
    r.adjective_density = detail::adjective_density(f);
    r.name_consistency = detail::name_consistency(f, 80);
    return r;
}

}  // namespace skribon::style_service
