#include "analysis/synonym_forms.hpp"

#include <algorithm>

#include "analysis/spellcheck_service.hpp"
#include "core/unicode.hpp"

namespace skribon::synonym_forms {

namespace {

// The pieces of `text` between separators (empty pieces included).
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find(separator, start), text.size());
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = line.size();
        if (end > i) out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// "[^aeokl]ý" → two positions; "." → any letter. A malformed set ends the condition.
std::vector<AffixRule::Position> parse_condition(std::u32string_view c) {
    std::vector<AffixRule::Position> out;
    if (c == U".") return out;
    for (size_t i = 0; i < c.size(); ++i) {
        AffixRule::Position p;
        if (c[i] == U'[') {
            size_t close = c.find(U']', i);
            if (close == std::u32string_view::npos) return {};
            size_t from = i + 1;
            if (from < close && c[from] == U'^') {
                p.negated = true;
                ++from;
            }
            p.letters.assign(c.substr(from, close - from));
            i = close;
        } else if (c[i] != U'.') {
            p.letters.assign(1, c[i]);
        }
        out.push_back(std::move(p));
    }
    return out;
}

bool position_matches(const AffixRule::Position& p, char32_t letter) {
    if (p.letters.empty()) return true;
    const bool in = p.letters.find(letter) != std::u32string::npos;
    return in != p.negated;
}

}  // namespace

bool AffixRule::applies_to(std::u32string_view stem) const {
    if (stem.size() < condition.size() || stem.size() < strip.size()) return false;
    if (prefix ? !stem.starts_with(strip) : !stem.ends_with(strip)) return false;
    const size_t at = prefix ? 0 : stem.size() - condition.size();
    for (size_t i = 0; i < condition.size(); ++i)
        if (!position_matches(condition[i], stem[at + i])) return false;
    return true;
}

std::u32string AffixRule::apply(std::u32string_view stem) const {
    if (prefix) return add + std::u32string(stem.substr(strip.size()));
    return std::u32string(stem.substr(0, stem.size() - strip.size())) + add;
}

AffixRules AffixRules::parse(std::string_view aff_text) {
    AffixRules out;
    for (std::string_view line : pieces(aff_text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto f = fields_of(line);
        if (f.size() >= 2 && f[0] == "FLAG") return {};  // long or numeric flags: not read
        if (f.size() < 5 || (f[0] != "SFX" && f[0] != "PFX")) continue;
        const std::u32string flag = from_utf8_lossy(f[1]);
        if (flag.size() != 1) continue;
        AffixRule rule;
        rule.prefix = f[0] == "PFX";
        if (f[2] != "0") rule.strip = from_utf8_lossy(f[2]);
        std::string_view add = f[3].substr(0, f[3].find('/'));  // its own flags: not followed
        if (add != "0") rule.add = from_utf8_lossy(add);
        rule.condition = parse_condition(from_utf8_lossy(f[4]));
        out.rules_[flag[0]].push_back(std::move(rule));
    }
    return out;
}

const std::vector<AffixRule>* AffixRules::of(char32_t flag) const {
    auto it = rules_.find(flag);
    return it == rules_.end() ? nullptr : &it->second;
}

Thesaurus parse_thesaurus(std::string_view compact) {
    Thesaurus out;
    for (std::string_view entry : pieces(compact, '|')) {
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        auto& list = out[from_utf8_lossy(entry.substr(0, colon))];
        for (std::string_view word : pieces(entry.substr(colon + 1), ','))
            if (!word.empty()) list.push_back(from_utf8_lossy(word));
    }
    return out;
}

Derivation parse_derivation(std::string_view analysis) {
    Derivation d;
    bool after_stem = false;
    for (std::string_view field : fields_of(analysis)) {
        if (field.starts_with("st:")) {
            d.stem = from_utf8_lossy(field.substr(3));
            after_stem = true;
        } else if (field.starts_with("fl:")) {
            (after_stem ? d.suffix_flags : d.prefix_flags) += from_utf8_lossy(field.substr(3));
        }
    }
    return d;
}

namespace {

// One rule that makes the word, with the other rules of its flag.
struct Step {
    const AffixRule* rule;
    const std::vector<AffixRule>* siblings;
};
using Steps = std::vector<Step>;

// The rules (one per flag, prefix then suffix) that make `word` of `d.stem`; nullopt when no
// rule of its flags does it.
std::optional<Steps> steps_of(const AffixRules& rules, const Derivation& d,
                              std::u32string_view word) {
    if (d.prefix_flags.size() > 1 || d.suffix_flags.size() > 1) return std::nullopt;
    const std::vector<AffixRule>* prefixes = nullptr;
    const std::vector<AffixRule>* suffixes = nullptr;
    if (!d.prefix_flags.empty() && !(prefixes = rules.of(d.prefix_flags[0]))) return std::nullopt;
    if (!d.suffix_flags.empty() && !(suffixes = rules.of(d.suffix_flags[0]))) return std::nullopt;
    auto each = [](const std::vector<AffixRule>* list) {
        std::vector<const AffixRule*> out;
        if (!list)
            out.push_back(nullptr);
        else
            for (const auto& r : *list) out.push_back(&r);
        return out;
    };
    for (const AffixRule* s : each(suffixes)) {
        if (s && (s->prefix || !s->applies_to(d.stem))) continue;
        const std::u32string after = s ? s->apply(d.stem) : d.stem;
        for (const AffixRule* p : each(prefixes)) {
            if (p && (!p->prefix || !p->applies_to(after))) continue;
            if ((p ? p->apply(after) : after) != word) continue;
            Steps steps;
            if (p) steps.push_back({p, prefixes});
            if (s) steps.push_back({s, suffixes});
            return steps;
        }
    }
    return std::nullopt;
}

// The step applied to another stem: by the same rule where its condition holds, else by the one
// rule of the flag that does and ends the same way ("rychlý" → "rychle" by ý/e after l,
// "hbitý" → "hbitě" by ý/ě after t: one ending written two ways).
std::optional<std::u32string> apply_step(const Step& step, std::u32string_view stem) {
    if (step.rule->applies_to(stem)) return step.rule->apply(stem);
    const std::u32string& add = step.rule->add;
    std::optional<std::u32string> found;
    for (const AffixRule& r : *step.siblings) {
        if (r.prefix != step.rule->prefix || !r.applies_to(stem)) continue;
        // "ě" is "e" after a consonant that does not show its softness ("hbitě", "rychle").
        auto fold = [](char32_t c) { return c == U'ě' ? U'e' : c; };
        const bool same_end =
            r.add.empty() == add.empty() &&
            (add.empty() || (step.rule->prefix ? r.add.front() == add.front()
                                               : fold(r.add.back()) == fold(add.back())));
        if (!same_end) continue;
        std::u32string made = r.apply(stem);
        if (found && *found != made) return std::nullopt;  // two candidates: not told apart
        found = std::move(made);
    }
    return found;
}

bool is_infinitive(std::u32string_view w) {
    return w.size() >= 3 && (w.back() == U't' || w.ends_with(U"ci"));
}

bool is_adjective(std::u32string_view w) {
    return w.size() >= 3 && (w.back() == U'ý' || w.back() == U'í');
}

// Only a noun's synonym that is a noun too: a verb's or an adjective's base form would have to
// be conjugated or declined by the writer, and often belongs to another use of the word
// ("dávno" is no "odvěký").
bool serves_in_base_form(const Derivation& word, std::u32string_view synonym) {
    if (!word.prefix_flags.empty()) return false;
    auto noun_like = [](std::u32string_view w) { return !is_infinitive(w) && !is_adjective(w); };
    return noun_like(word.stem) && noun_like(synonym);
}

std::optional<std::u32string> apply_steps(const Steps& steps, std::u32string_view base) {
    std::optional<std::u32string> form{std::u32string(base)};
    // The suffix comes first, as the dictionary applies them.
    for (auto it = steps.rbegin(); it != steps.rend() && form; ++it) form = apply_step(*it, *form);
    return form;
}

}  // namespace

std::optional<SynonymOffer> offer(spellcheck_service::SpellChecker& dictionary,
                                  const AffixRules& rules, const Thesaurus& thesaurus,
                                  std::u32string_view lower_word) {
    const std::u32string word(lower_word);
    // The word itself a headword: its synonyms are in the same (base) form.
    if (auto it = thesaurus.find(word); it != thesaurus.end() && !it->second.empty())
        return SynonymOffer{it->second, std::vector<bool>(it->second.size(), false)};
    if (rules.empty()) return std::nullopt;
    const auto analyses = dictionary.derivations({std::u32string_view(word)});
    if (analyses.empty()) return std::nullopt;
    for (const auto& line : analyses[0]) {
        const Derivation d = parse_derivation(line);
        if (d.stem.empty() || d.stem == word) continue;
        auto headword = thesaurus.find(d.stem);
        if (headword == thesaurus.end() || headword->second.empty()) continue;
        const auto steps = steps_of(rules, d, word);
        SynonymOffer out{headword->second, std::vector<bool>(headword->second.size(), true)};
        std::vector<std::u32string> made;
        std::vector<size_t> made_at;
        for (size_t k = 0; steps && k < out.words.size(); ++k)
            if (auto form = apply_steps(*steps, out.words[k])) {
                made.push_back(std::move(*form));
                made_at.push_back(k);
            }
        // A form counts only when the dictionary derives it from that synonym by the same flags.
        std::vector<std::u32string_view> asked(made.begin(), made.end());
        const auto checks = asked.empty() ? decltype(analyses){} : dictionary.derivations(asked);
        for (size_t k = 0; k < made.size() && k < checks.size(); ++k) {
            const std::u32string& base = out.words[made_at[k]];
            const bool derived =
                std::any_of(checks[k].begin(), checks[k].end(), [&](const auto& a) {
                    const Derivation c = parse_derivation(a);
                    return c.stem == base && c.prefix_flags == d.prefix_flags &&
                           c.suffix_flags == d.suffix_flags;
                });
            if (!derived) continue;
            out.words[made_at[k]] = made[k];
            out.base_form[made_at[k]] = false;
        }
        // A synonym left in its base form is offered only where that form serves: not one that
        // cannot take the word's prefix ("ne-": it would say the opposite), and only for a noun.
        for (size_t k = out.words.size(); k-- > 0;)
            if (out.base_form[k] && !serves_in_base_form(d, out.words[k])) {
                out.words.erase(out.words.begin() + static_cast<long>(k));
                out.base_form.erase(out.base_form.begin() + static_cast<long>(k));
            }
        if (out.words.empty()) continue;
        return out;
    }
    return std::nullopt;
}

}  // namespace skribon::synonym_forms
