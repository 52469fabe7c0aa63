#pragma once
// Errors a writer makes, injected into real sentences: one per paragraph, at candidate sites
// chosen at random with a fixed seed, so that every run measures the same text. The grammar
// check then runs on the changed text, and each kind gets its recall (injected errors found)
// and precision (its findings that are injected errors; findings the unchanged text already
// has are left out, they are judged by hand).
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/grammar_service.hpp"
#include "analysis/noun_gender.hpp"
#include "core/unicode.hpp"

namespace skribon::grammar_injection {

namespace gs = grammar_service;

// The seed and the number of errors of each kind the measurement uses.
inline constexpr uint64_t SEED = 20261216;
inline constexpr size_t PER_KIND = 40;

// The kinds, by the rule that should find them.
inline const std::vector<std::string>& kinds() {
    static const std::vector<std::string> k = {"carka_pred_vedlejsi_vetou", "prima_rec_carka",
                                               "prima_rec_velke_pismeno",
                                               "shoda_podmetu_s_prisudkem", "zdvojene_slovo"};
    return k;
}

struct Edit {
    size_t pos;          // where the text changes (original coordinates)
    size_t erase;        // code points taken away
    std::u32string put;  // code points put in
    size_t site_start;   // the stretch a finding must touch (original coordinates)
    size_t site_end;
    std::string kind;
    size_t paragraph;
};

struct KindScore {
    size_t injected = 0;
    size_t found = 0;          // injected errors some finding of the kind touches
    size_t findings = 0;       // new findings of the kind
    size_t true_findings = 0;  // of them, those touching an injected error
};

struct Result {
    std::map<std::string, KindScore> kinds;
    size_t original_findings = 0;
    std::u32string changed;
    std::vector<Edit> edits;
};

// A small generator of its own, so that the sites are the same with every standard library.
class Random {
  public:
    explicit Random(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }

  private:
    uint64_t s_;
};

namespace detail {

inline bool in(std::u32string_view w, std::initializer_list<std::u32string_view> list) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Conjunctions and relatives before which the text has a comma that a writer may leave out.
inline bool subordinating(std::u32string_view w) {
    return in(w, {U"že",      U"aby",      U"protože", U"když",    U"jestli",  U"zda",
                  U"ačkoli",  U"přestože", U"pokud",   U"jakmile", U"zatímco", U"dokud",
                  U"jelikož", U"poněvadž", U"který",   U"která",   U"které",   U"kterého",
                  U"kterému", U"kterém",   U"kterým",  U"kteří",   U"kterou",  U"kterých",
                  U"kterými", U"jenž",     U"jež",     U"jehož",   U"jimž",    U"jíž"});
}

inline bool between(std::u32string_view w) {
    return in(w, {U"se", U"si", U"mu", U"jí", U"jim", U"ho", U"už", U"ještě", U"také", U"tam",
                  U"pak", U"by", U"tu", U"zase", U"hned"});
}

inline bool prepositions_and_conjunctions(std::u32string_view w) {
    return in(w, {U"a", U"v", U"na", U"do", U"z", U"k", U"o", U"u", U"s", U"od", U"po", U"pro",
                  U"při", U"za", U"že", U"aby", U"ale", U"když"});
}

inline std::u32string upper_first(std::u32string_view w) {
    std::u32string out(w);
    out = gs::with_case_of(U"X", out);
    return out;
}

}  // namespace detail

// Every site of every kind in the text.
inline std::vector<Edit> candidate_sites(const gs::GrammarText& t) {
    std::vector<Edit> out;
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        const auto& w = t.tokens[i];
        const auto para = t.paragraphs.locate(w.start).first.value_or(-1);
        if (para < 0) continue;
        const auto p = static_cast<size_t>(para);
        const auto gap = t.gap_before(i);
        const auto& prev = t.tokens[i - 1];
        // A comma before a subordinate clause, in narration.
        if (gap == U", " && detail::subordinating(t.form(i)) && !t.in_speech(i))
            out.push_back({prev.end, 1, U"", prev.start, w.end, "carka_pred_vedlejsi_vetou", p});
        // Speech closed with a comma and the sentence going on in lower case.
        if (gap == U",“ " && !is_upper(w.word[0])) {
            out.push_back({prev.end, 1, U"", prev.start, prev.end + 2, "prima_rec_carka", p});
            out.push_back({w.start, w.end - w.start, detail::upper_first(w.word), w.start, w.end,
                           "prima_rec_velke_pismeno", p});
        }
        // A function word in narration, doubled.
        if (gap == U" " && detail::prepositions_and_conjunctions(t.form(i)) && !t.in_speech(i) &&
            !is_upper(w.word[0]))
            out.push_back({w.end, 0, U" " + std::u32string(w.word), w.start,
                           w.end + w.word.size() + 1, "zdvojene_slovo", p});
        // A plural subject opening its clause and its past form, agreeing, within a few clitics.
        const auto f = t.form(i);
        if (f.size() > 3 && (f.ends_with(U"li") || f.ends_with(U"ly")) &&
            noun_gender::past_plural(f)) {
            size_t s = i;
            while (s > 0 && i - s < 3 && t.gap_before(s) == U" " && detail::between(t.form(s - 1)))
                --s;
            if (s == 0 || t.gap_before(s) != U" ") continue;
            const size_t subj = s - 1;
            const auto sf = t.form(subj);
            char32_t right = 0;
            if (sf == U"oni")
                right = U'i';
            else if (sf == U"ony")
                right = U'y';
            else if (auto c = noun_gender::plural_class(sf)) {
                if (c->agreement == noun_gender::Agreement::li) right = U'i';
                if (c->agreement == noun_gender::Agreement::ly) right = U'y';
                // the noun must open its clause to be the subject
                const auto before = t.gap_before(subj);
                const bool opens = subj == 0 ||
                                   before.find_first_of(U",.;:!?–„“\n") != std::u32string::npos ||
                                   detail::in(t.form(subj - 1), {U"a", U"že", U"když", U"ale"});
                if (!opens) right = 0;
            }
            if (right == 0 || f.back() != right) continue;
            out.push_back({w.end - 1, 1, std::u32string(1, right == U'i' ? U'y' : U'i'),
                           t.tokens[subj].start, w.end, "shoda_podmetu_s_prisudkem", p});
        }
    }
    return out;
}

// How many plural subjects the program knows the gender of: every plural past form whose
// clause opens with one word before it (over clitics), that word not a function word; the
// share of them that are a pronoun or a plural the lexicon knows. Unknown words are listed.
struct Coverage {
    size_t subjects = 0;
    size_t known = 0;
    std::map<std::u32string, size_t> unknown;
};

inline Coverage coverage(const gs::GrammarText& t) {
    Coverage c;
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        const auto f = t.form(i);
        if (f.size() < 4 || !(f.ends_with(U"li") || f.ends_with(U"ly")) ||
            !noun_gender::past_plural(f))
            continue;
        size_t s = i;
        while (s > 0 && i - s < 3 && t.gap_before(s) == U" " && detail::between(t.form(s - 1))) --s;
        if (s == 0 || t.gap_before(s) != U" ") continue;
        const size_t subj = s - 1;
        const auto sf = t.form(subj);
        const auto before = t.gap_before(subj);
        const bool opens = subj == 0 ||
                           before.find_first_of(U",.;:!?–„“\n") != std::u32string::npos ||
                           detail::in(t.form(subj - 1), {U"a", U"že", U"když", U"ale"});
        if (!opens || sf.size() < 3 ||
            (is_upper(t.tokens[subj].word[0]) && subj > 0 &&
             before.find_first_of(U".!?\n„“") == std::u32string::npos))
            continue;
        if (detail::in(sf, {U"oni", U"ony", U"ona"})) {
            ++c.subjects;
            ++c.known;
            continue;
        }
        // Function words, adverbs and pronouns that are no subject nouns.
        if (detail::in(
                sf,
                {U"tak",     U"pak",     U"tam",     U"teď",      U"ještě",  U"všichni", U"všechny",
                 U"také",    U"potom",   U"tehdy",   U"když",     U"jak",    U"kde",     U"kteří",
                 U"které",   U"jež",     U"což",     U"jenž",     U"proto",  U"nyní",    U"už",
                 U"již",     U"pořád",   U"ani",     U"jen",      U"oba",    U"obě",     U"ale",
                 U"však",    U"tedy",    U"rády",    U"rádi",     U"sami",   U"samy",    U"my",
                 U"vy",      U"kdy",     U"zde",     U"tady",     U"brzy",   U"hned",    U"zase",
                 U"opět",    U"dnes",    U"včera",   U"nikdy",    U"vždy",   U"ještě",   U"také",
                 U"jako",    U"aby",     U"kdyby",   U"než",      U"až",     U"ten",     U"to",
                 U"ty",      U"ti",      U"abychom", U"abyste",   U"jsme",   U"jste",    U"jestli",
                 U"jakmile", U"aniž",    U"nebo",    U"neboť",    U"nýbrž",  U"kam",     U"kdykoli",
                 U"leda",    U"nato",    U"někdy",   U"jindy",    U"mnohdy", U"pokaždé", U"honem",
                 U"konečně", U"dost",    U"domů",    U"nic",      U"lépe",   U"mně",     U"kdepak",
                 U"bodejť",  U"leckdes", U"navrchu", U"nedaleko", U"jaké",   U"kterou",  U"ostatní",
                 U"někteří", U"mnozí",   U"dva",     U"tři"}) ||
            t.past_form(subj))
            continue;
        // Oblique cases and adverbs ("dětem", "bolestí", "mrzutě") are no subjects.
        bool oblique = false;
        for (std::u32string_view e : {U"ě", U"ím", U"ům", U"em", U"ou", U"ami", U"ách", U"ích",
                                      U"ých", U"ým", U"ce", U"ky", U"mi", U"í", U"u"})
            if (sf.ends_with(e)) oblique = true;
        if (oblique && !noun_gender::plural_class(sf)) continue;
        ++c.subjects;
        if (noun_gender::plural_class(sf))
            ++c.known;
        else
            ++c.unknown[std::u32string(sf)];
    }
    return c;
}

// One error per paragraph, up to `per_kind` of each kind, the kinds taking turns.
inline std::vector<Edit> choose(std::vector<Edit> sites, size_t per_kind, uint64_t seed) {
    Random rnd(seed);
    std::map<std::string, std::vector<Edit>> by_kind;
    for (auto& e : sites) by_kind[e.kind].push_back(std::move(e));
    for (auto& [kind, list] : by_kind)
        for (size_t i = list.size(); i > 1; --i) std::swap(list[i - 1], list[rnd.below(i)]);
    // The kind with the fewest sites chooses first in every turn, so that the paragraphs the
    // commoner kinds could take anywhere do not leave it short.
    std::vector<std::string> order = kinds();
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        return by_kind[a].size() < by_kind[b].size();
    });
    std::set<size_t> used;
    std::vector<Edit> chosen;
    std::map<std::string, size_t> taken, next;
    for (bool progress = true; progress;) {
        progress = false;
        for (const auto& kind : order) {
            auto& list = by_kind[kind];
            auto& k = next[kind];
            while (taken[kind] < per_kind && k < list.size()) {
                const Edit& e = list[k++];
                if (!used.insert(e.paragraph).second) continue;
                chosen.push_back(e);
                ++taken[kind];
                progress = true;
                break;
            }
        }
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const Edit& a, const Edit& b) { return a.pos < b.pos; });
    return chosen;
}

// Injects, checks and scores.
inline Result measure(const std::u32string& text, size_t per_kind, uint64_t seed) {
    Result r;
    const gs::GrammarText original(text);
    r.edits = choose(candidate_sites(original), per_kind, seed);
    // The changed text, and a map from original positions to changed ones.
    std::vector<std::pair<size_t, long>> shifts;  // (original position, shift after it)
    long shift = 0;
    size_t from = 0;
    for (const auto& e : r.edits) {
        r.changed.append(text, from, e.pos - from);
        r.changed += e.put;
        from = e.pos + e.erase;
        shift += static_cast<long>(e.put.size()) - static_cast<long>(e.erase);
        shifts.push_back({e.pos, shift});
    }
    r.changed.append(text, from, std::u32string::npos);
    auto moved = [&](size_t pos) {
        long s = 0;
        for (const auto& [at, sh] : shifts)
            if (at < pos) s = sh;
        return static_cast<size_t>(static_cast<long>(pos) + s);
    };
    const auto before = gs::check_grammar(text);
    r.original_findings = before.size();
    std::set<std::pair<std::string, size_t>> old;
    for (const auto& f : before) old.insert({f.category, moved(static_cast<size_t>(*f.start))});
    const auto after = gs::check_grammar(r.changed);
    for (const auto& e : r.edits) ++r.kinds[e.kind].injected;
    std::vector<bool> hit(r.edits.size(), false);
    for (const auto& f : after) {
        const auto start = static_cast<size_t>(*f.start), end = static_cast<size_t>(*f.end);
        bool matched = false;
        for (size_t k = 0; k < r.edits.size(); ++k) {
            const auto& e = r.edits[k];
            if (e.kind != f.category) continue;
            // Sites move with the edits; a site's own edit lies inside it.
            const size_t s = moved(e.site_start);
            const size_t en = moved(e.site_end);
            if (start < en && s < end) {
                matched = true;
                hit[k] = true;
            }
        }
        if (!matched && old.count({f.category, start})) continue;
        auto& score = r.kinds[f.category];
        ++score.findings;
        if (matched) ++score.true_findings;
    }
    for (size_t k = 0; k < r.edits.size(); ++k)
        if (hit[k]) ++r.kinds[r.edits[k].kind].found;
    return r;
}

}  // namespace skribon::grammar_injection
