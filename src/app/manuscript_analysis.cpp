/*
 * Produces a manuscript's findings with its feedback applied: the style, grammar and spelling
 * checks run, then dismissed keys, whitelisted words and their inflected forms are dropped. The
 * writer's crutch words and clichés are read fresh on each analysis. style_and_grammar and
 * apply_feedback split the work so spelling can run in between, and apply_feedback rebuilds hit
 * keys from the same text and hits the first step made. inputs_fingerprint joins every non-text
 * input these filters read, so equal strings mean earlier results still hold.
 */
#include "app/manuscript_analysis.hpp"

#include <algorithm>
#include <map>

#include "analysis/finding_keys.hpp"
#include "analysis/frequency_service.hpp"
#include "analysis/grammar_service.hpp"
#include "analysis/style_facts.hpp"
#include "app/finding_groups.hpp"
#include "app/spelling.hpp"
#include "core/unicode.hpp"
#include "store/custom_style_service.hpp"
#include "store/dismiss_service.hpp"
#include "store/manuscript_service.hpp"
#include "store/rule_profile.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::manuscript_analysis {

namespace {

// Crutch words sit in a set for lookup; clichés stay a list in their stored order. Both are
// converted lossily from UTF-8.
struct CustomWords {
    std::set<std::u32string> crutch;
    std::vector<std::u32string> cliches;
};

const char* const CRUTCH_CATEGORY = "berlickove_slovo";
const char* const CLICHE_CATEGORY = "kliše";

// Read on every call, so a change to the writer's words shows in the next analysis without any
// invalidation here.
CustomWords custom_words() {
    CustomWords out;
    for (const auto& w : custom_style_service::get_words(CRUTCH_CATEGORY))
        out.crutch.insert(from_utf8_lossy(w));
    for (const auto& w : custom_style_service::get_words(CLICHE_CATEGORY))
        out.cliches.push_back(from_utf8_lossy(w));
    return out;
}

// Each part ends with a separator no stored word or key holds, so two lists never read alike.
void add_part(std::string& out, std::string_view part) {
    out += part;
    out += '\x1f';
}

}  // namespace

// Applies dismissals only, with no grouping against spelling; the dictionary is passed when
// available and may be absent.
style_service::StyleResults style_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    const auto words = custom_words();
    auto results = style_service::analyze_style(text, words.crutch, words.cliches,
                                                spelling::dictionary_if_available());
    filter_style_results(results, manuscript_id);
    return results;
}

StyleAndGrammar style_and_grammar(std::u32string_view text, style_service::RepetitionHits* hits) {
    const auto words = custom_words();
    // Built once and shared, so the grammar check reads the words the style analysis prepared
    // instead of splitting the text again.
    const style_service::detail::TextFacts facts(text);
    StyleAndGrammar out;
    out.style = style_service::analyze_style(facts, words.crutch, words.cliches,
                                             spelling::dictionary_if_available(), hits);
    out.grammar = grammar_service::check_grammar(facts);
    return out;
}

void apply_feedback(StyleAndGrammar& results, const std::vector<Finding>& spelling,
                    int64_t manuscript_id, style_service::RepetitionHits* hits,
                    std::u32string_view text) {
    // Read once and used for the grouping, both lists and the repetition hits alike.
    const auto dismissed = dismiss_service::get_dismissed_keys(manuscript_id);
    finding_groups::one_per_place(results.style, results.grammar, spelling, dismissed, hits, text);
    dismiss_service::apply_dismissals(results.style, dismissed);
    dismiss_service::apply_dismissals(results.grammar, dismissed);
    // Pruning needs both a hits list and at least one dismissal, so an empty dismissal set never
    // builds a ParagraphIndex. Each hit's key is rebuilt from `text`, which must be the text the
    // hits came from.
    if (hits && !dismissed.empty()) {
        const style_service::ParagraphIndex paragraphs(text);
        for (std::string_view key : {"repetitions", "phrase_repetitions"})
            std::erase_if(*hits->of(key), [&](const style_service::RepetitionHit& hit) {
                return dismissed.count(finding_groups::hit_key(key, text, paragraphs, hit)) > 0;
            });
    }
}

StyleAndGrammar style_and_grammar_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    auto out = style_and_grammar(text);
    // No spelling findings and no hits, so one_per_place weighs style against grammar only.
    apply_feedback(out, {}, manuscript_id);
    return out;
}

std::vector<Finding> spelling_with_whitelist(std::u32string_view text, int64_t manuscript_id) {
    return filter_spelling_findings(spelling::check_spelling(text), manuscript_id);
}

std::vector<Finding> grammar_with_feedback(std::u32string_view text, int64_t manuscript_id) {
    auto findings = grammar_service::check_grammar(text);
    dismiss_service::apply_dismissals(findings, dismiss_service::get_dismissed_keys(manuscript_id));
    return findings;
}

style_service::StyleResults& filter_style_results(style_service::StyleResults& style_results,
                                                  int64_t manuscript_id) {
    dismiss_service::apply_dismissals(style_results,
                                      dismiss_service::get_dismissed_keys(manuscript_id));
    return style_results;
}

// Entries end with '\x1f' and sections with '\x1e', so a word moving from the dismissals to the
// whitelist changes the string even though the characters are the same.
std::string inputs_fingerprint(int64_t manuscript_id) {
    std::string out;
    for (const auto& key : dismiss_service::get_dismissed_keys(manuscript_id)) add_part(out, key);
    out += '\x1e';
    for (const auto& e : whitelist_service::list_entries(manuscript_id)) {
        add_part(out, e.word);
        add_part(out, e.model);
    }
    for (const char* category : {CRUTCH_CATEGORY, CLICHE_CATEGORY}) {
        out += '\x1e';
        for (const auto& w : custom_style_service::get_words(category)) add_part(out, w);
    }
    out += '\x1e';
    const auto profile = rule_profile::load();
    // One character per switch in switches() order, so each position always stands for the same
    // rule.
    for (const auto& sw : finding_groups::switches())
        out += profile.is_on(sw.key, manuscript_id) ? '1' : '0';
    out += spelling::is_available() ? "+dictionary" : "-dictionary";
    return out;
}

// NO_INFLECTION gives empty (no endings), a model the writer set wins, and otherwise default_model
// picks one from the word itself.
std::string effective_model(const whitelist_service::WhitelistEntry& entry) {
    if (entry.model == whitelist_service::NO_INFLECTION) return "";
    if (!entry.model.empty()) return entry.model;
    return spellcheck_service::default_model(entry.word);
}

std::vector<Finding> filter_spelling_findings(std::vector<Finding> findings,
                                              std::optional<int64_t> manuscript_id) {
    auto entries = whitelist_service::list_entries(manuscript_id);
    // With no whitelist nothing can go, so the checker is never asked.
    if (entries.empty()) return findings;
    std::set<std::string> words;
    // Both sides are lower-cased, so a whitelisted "Carson" also drops a finding "CARSON".
    for (const auto& e : entries) words.insert(to_lower_utf8(e.word));
    // A foreign passage goes once every one of its words is whitelisted.
    auto words_of = [](const Finding& f) {
        std::vector<std::string> out;
        // An ordinary finding is one word; a foreign run is split so each of its words is judged
        // alone.
        if (f.category != spellcheck_service::FOREIGN_RUN_CATEGORY) {
            out.push_back(f.text);
        } else {
            for (const auto& w : spellcheck_service::run_words(from_utf8_lossy(f.text)))
                out.push_back(to_utf8(w));
        }
        return out;
    };
    std::vector<std::vector<std::string>> unknown;
    for (const auto& f : findings) {
        auto list = words_of(f);
        // Exact whitelist matches leave the list here; a finding whose list empties is dropped
        // below, since all_of over nothing is true.
        std::erase_if(list,
                      [&](const std::string& w) { return words.count(to_lower_utf8(w)) > 0; });
        unknown.push_back(std::move(list));
    }

    // The inflected forms ("Carsona", "Carsonem") through a small dictionary of the whitelist.
    std::vector<spellcheck_service::InflectedWord> inflected;
    for (const auto& e : entries) inflected.push_back({e.word, effective_model(e)});
    // Each remaining word gets one slot in `distinct`, so "Carsona" in three findings is asked
    // about once.
    std::map<std::string, size_t> index;
    std::vector<std::u32string> distinct;
    for (const auto& list : unknown)
        for (const auto& w : list)
            if (index.try_emplace(w, distinct.size()).second)
                distinct.push_back(from_utf8_lossy(w));
    // When nothing is left unknown every list is empty, so the empty `accepted` is never indexed.
    std::vector<bool> accepted =
        distinct.empty() ? std::vector<bool>()
                         : spelling::default_checker().accepted_by_whitelist(distinct, inflected);
    std::vector<Finding> kept;
    // A finding goes only when all its unknown words are accepted inflections; a foreign run with
    // one unaccepted word stays whole. Order is kept.
    for (size_t i = 0; i < findings.size(); ++i)
        if (!std::all_of(unknown[i].begin(), unknown[i].end(),
                         [&](const std::string& w) { return accepted[index.at(w)]; }))
            kept.push_back(std::move(findings[i]));
    return kept;
}

}  // namespace skribon::manuscript_analysis

namespace skribon::manuscript_analysis {

std::vector<std::string> whitelisted_forms(const std::vector<std::string>& forms,
                                           std::optional<int64_t> manuscript_id) {
    // The same filter as the view's, so the page drops exactly what a reload would.
    std::vector<Finding> asked;
    for (const auto& form : forms) {
        Finding f;
        f.text = form;
        asked.push_back(std::move(f));
    }
    // Each form goes through as a bare finding, with only its text set.
    auto kept = filter_spelling_findings(asked, manuscript_id);
    std::set<std::string> still;
    for (const auto& f : kept) still.insert(f.text);
    std::vector<std::string> out;
    // Forms missing from the kept findings are the accepted ones, returned in input order.
    for (const auto& form : forms)
        if (!still.count(form)) out.push_back(form);
    return out;
}

std::optional<Json> frequency_of_newest(int64_t manuscript_id) {
    auto manuscript = manuscript_service::get_manuscript_with_newest_text(manuscript_id);
    // versions.front() holds the only text loaded, the newest; an unknown id or no versions gives
    // nothing.
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    return frequency_service::to_json(
        frequency_service::build_frequency_data(manuscript->versions.front().plain_text));
}

}  // namespace skribon::manuscript_analysis
