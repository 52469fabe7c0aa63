// The agreement of a plural subject with its past-tense verb, the i/y of "psi štěkali" and
// "ženy přišly". The subject is a personal pronoun (oni, ony, ona) or a plural noun whose
// gender is known, opening its clause; between it and the verb stand only clitics and short
// adverbs ("oči se mu obrátily"). Wherever the noun could be something other than the
// subject, the rule stays quiet: a fronted object of a subject left out ("Ty knihy přinesli
// včera"), a genitive or dative ("Ženy se báli", "Muži se líbily ženy"), one part of a
// mixed subject ("muži a ženy přišli").
#include <optional>

#include "analysis/grammar_service.hpp"
#include "analysis/noun_gender.hpp"
#include "core/unicode.hpp"

namespace skribon::grammar_service {

namespace {

using noun_gender::Agreement;
using Words = WordList;

// How far back from the verb the subject may stand: this many words between them at most.
constexpr size_t MAX_BETWEEN = 3;

// Clitics and short adverbs that stand between a subject and its verb.
const Words& between_words() {
    static const Words w = {
        U"se",      U"si",       U"mu",    U"jí",       U"jim",     U"ho",      U"ji",
        U"mi",      U"ti",       U"nám",   U"vám",      U"to",      U"tam",     U"tu",
        U"už",      U"již",      U"ještě", U"také",     U"taky",    U"též",     U"pak",
        U"potom",   U"hned",     U"zase",  U"opět",     U"spolu",   U"vždy",    U"vždycky",
        U"často",   U"dlouho",   U"brzy",  U"by",       U"teď",     U"právě",   U"jen",
        U"pořád",   U"stále",    U"náhle", U"najednou", U"rychle",  U"tiše",    U"zrovna",
        U"přece",   U"totiž",    U"prý",   U"asi",      U"snad",    U"tehdy",   U"nikdy",
        U"zas",     U"ráno",     U"večer", U"dnes",     U"včera",   U"konečně", U"znovu",
        U"hlasitě", U"radostně", U"již",   U"nejprve",  U"nejdřív", U"skoro",
    };
    return w;
}

// Words that open the clause of the subject: conjunctions and sentence adverbs.
const Words& clause_openers() {
    static const Words w = {
        U"a",        U"i",     U"ale",     U"však",  U"že",      U"když",    U"protože", U"aby",
        U"až",       U"než",   U"jak",     U"kde",   U"kam",     U"pak",     U"tu",      U"tehdy",
        U"potom",    U"teď",   U"už",      U"ještě", U"zatímco", U"jakmile", U"dokud",   U"ačkoli",
        U"přestože", U"pokud", U"jestli",  U"nebo",  U"tak",     U"proto",   U"tedy",    U"nyní",
        U"najednou", U"náhle", U"konečně", U"hned",  U"zase",    U"opět",    U"tam",     U"tady",
        U"zde",      U"venku", U"dnes",    U"včera", U"brzy",    U"jen",     U"jenom",   U"také",
        U"taky",     U"i",     U"ba",      U"neboť", U"jenže",   U"vždyť",   U"snad",    U"asi",
        U"kdyby",    U"jako",  U"ani",
    };
    return w;
}

// Determiners and numerals that may stand before the noun ("ty staré ženy", "všichni psi").
const Words& determiners() {
    static const Words w = {
        U"ty",      U"ti",     U"ta",      U"tyto",  U"tito",    U"tato",  U"všechny", U"všichni",
        U"všecky",  U"všecka", U"všechna", U"obě",   U"oba",     U"dva",   U"dvě",     U"tři",
        U"čtyři",   U"moje",   U"mé",      U"mí",    U"moji",    U"tvoje", U"tvé",     U"tví",
        U"tvoji",   U"naše",   U"naši",    U"vaše",  U"vaši",    U"jeho",  U"její",    U"jejich",
        U"svoje",   U"své",    U"sví",     U"svoji", U"ostatní", U"mnohé", U"mnozí",   U"některé",
        U"někteří", U"takové", U"takoví",  U"jiné",  U"jiní",    U"ony",   U"oni",
    };
    return w;
}

// Coordinating conjunctions: a plural after one may be the second half of a mixed subject.
const Words& coordinators() {
    static const Words w = {U"a", U"i", U"ani", U"nebo", U"či", U"s", U"se"};
    return w;
}

// Past forms of verbs with no object: before them a noun in the nominative plural can only
// be their subject. Stems of the plural forms, without their last letter.
const Words& intransitive_stems() {
    static const Words w = {
        U"byl",        U"přišl",     U"odešl",       U"vešl",     U"vyšl",    U"došl",
        U"zašl",       U"šl",        U"běžel",       U"přiběhl",  U"utekl",   U"stál",
        U"seděl",      U"ležel",     U"spal",        U"usnul",    U"štěkal",  U"plakal",
        U"mlčel",      U"zůstal",    U"přijel",      U"odjel",    U"jel",     U"přiletěl",
        U"odletěl",    U"letěl",     U"zemřel",      U"umřel",    U"žil",     U"bydlel",
        U"spěchal",    U"chodil",    U"pracoval",    U"vstal",    U"padl",    U"spadl",
        U"zmizel",     U"vznikl",    U"zněl",        U"svítil",   U"hořel",   U"kvetl",
        U"rostl",      U"vyrostl",   U"visel",       U"tekl",     U"šuměl",   U"běhal",
        U"jezdil",     U"létal",     U"kráčel",      U"tančil",   U"skákal",  U"trval",
        U"zazněl",     U"vyběhl",    U"vběhl",       U"přiběhl",  U"stáli",   U"čekal",
        U"zpíval",     U"křičel",    U"zvonil",      U"zářil",    U"třásl",   U"dorazil",
        U"vyrazil",    U"zaštěkal",  U"zavyl",       U"vyl",      U"zmlkl",   U"umlkl",
        U"ztichl",     U"poletoval", U"proběhl",     U"sešl",     U"rozešl",  U"vybíhal",
        U"přisvědčil", U"mluvil",    U"zachrochtal", U"zakejhal", U"zabučel", U"vpadl",
        U"hrál",       U"povídal",   U"sedl",        U"usedl",    U"škemral", U"lítal",
        U"sklesl",     U"plakal",    U"tleskal",     U"usadil",   U"přikývl", U"ležel",
        U"utíkal",     U"vběhl",     U"odpočíval",   U"mlčel",
    };
    return w;
}

// Reflexive verbs that take a genitive or an accusative object: "Ženy se báli" is "they were
// afraid of the woman", "Básně se naučili" "they learnt the poems".
const Words& reflexive_with_object() {
    static const Words w = {
        U"bál",    U"ptal",      U"zeptal",  U"dotkl",      U"dotýkal",   U"zmocnil",  U"chopil",
        U"chytil", U"chytl",     U"držel",   U"účastnil",   U"zúčastnil", U"vzdal",    U"zřekl",
        U"zbavil", U"týkal",     U"dočkal",  U"dožadoval",  U"domáhal",   U"obával",   U"štítil",
        U"ujal",   U"vyvaroval", U"nabažil", U"najedl",     U"napil",     U"nasytil",  U"dopustil",
        U"zastal", U"naučil",    U"učil",    U"vyptával",   U"lekl",      U"polekal",  U"dotázal",
        U"chytal", U"užil",      U"nadál",   U"zalekl",     U"vzdával",   U"přidržel", U"pustil",
        U"bavil",  U"nechal",    U"dožil",   U"dopracoval",
    };
    return w;
}

// Whether the stem of a past form (without its last letter, and without "ne") is in the list.
bool stem_in(const Words& list, std::u32string_view verb) {
    const auto stem = verb.substr(0, verb.size() - 1);
    return list.contains(stem) || (stem.starts_with(U"ne") && list.contains(stem.substr(2)));
}

char32_t ending_of(Agreement a) {
    switch (a) {
        case Agreement::li:
            return U'i';
        case Agreement::ly:
            return U'y';
        case Agreement::la:
            return U'a';
    }
    return U'i';
}

// The class of a pronoun subject, which is nominative whatever follows.
std::optional<noun_gender::NounClass> pronoun_class(std::u32string_view w) {
    if (w == U"oni") return noun_gender::NounClass{Agreement::li, false};
    if (w == U"ony") return noun_gender::NounClass{Agreement::ly, false};
    if (w == U"ona") return noun_gender::NounClass{Agreement::la, false};
    return std::nullopt;
}

// Whether the gap holds something that ends a clause or a sentence.
bool clause_break(std::u32string_view gap) {
    for (char32_t c : gap)
        if (c == U',' || c == U'.' || c == U';' || c == U':' || c == U'!' || c == U'?' ||
            c == U'–' || c == U'—' || c == U'„' || c == U'“' || c == U'(' || c == U')' ||
            c == U'\n' || c == U'"' || c == U'…')
            return true;
    return false;
}

// Whether the noun at token s opens its clause, with determiners or adjectives before it, and
// is not the second half of a mixed subject ("muži a ženy").
bool opens_clause(const GrammarText& t, size_t s) {
    size_t k = s;
    for (int steps = 0; steps < 2 && k > 0 && t.spaced_from_previous(k); ++steps) {
        const auto w = t.form(k - 1);
        const bool adjective = w.size() > 3 &&
                               (w.ends_with(U"é") || w.ends_with(U"í") || w.ends_with(U"á")) &&
                               !is_upper(t.tokens[k - 1].word[0]);
        if (!t.in(determiners(), k - 1) && !adjective) break;
        --k;
    }
    if (k == 0 || clause_break(t.gap_before(k))) return true;
    if (!t.spaced_from_previous(k) || !t.in(clause_openers(), k - 1)) return false;
    if (t.in(coordinators(), k - 1) && k >= 2 && !clause_break(t.gap_before(k - 1))) {
        // "muži a ženy", "Petr a ženy", "otec s dětmi": a plural or a person before the
        // conjunction makes the subject mixed; two plurals of one gender ("děti a služky")
        // agree as one.
        const auto before = t.form(k - 2);
        const auto own = noun_gender::plural_class(t.form(s));
        const auto other = noun_gender::plural_class(before);
        if (other && !(own && own->agreement == other->agreement)) return false;
        if (noun_gender::singular_person(before) || pronoun_class(before) ||
            is_upper(t.tokens[k - 2].word[0]))
            return false;
    }
    return true;
}

// Whether a word after the verb, in its clause, may be its real subject: a plural or a
// pronoun agreeing with the verb as written, or a name.
bool subject_follows(const GrammarText& t, size_t v, char32_t written) {
    static const Words next_clause = {U"a",       U"ale", U"i",   U"nebo", U"že",   U"když",
                                      U"protože", U"aby", U"než", U"ani",  U"však", U"až"};
    // A subject stands neither in the next clause nor after a preposition.
    for (size_t j = v + 1; j < t.tokens.size() && j <= v + 6; ++j) {
        if (clause_break(t.gap_before(j)) || t.in(next_clause, j)) break;
        if (t.in(prepositions(), j)) break;
        const auto w = t.form(j);
        if (is_upper(t.tokens[j].word[0])) return true;
        auto c = pronoun_class(w);
        if (!c) c = noun_gender::plural_class(w);
        if (c && ending_of(c->agreement) == written) return true;
        if (w == U"všichni" || w == U"všechny" || w == U"oba" || w == U"obě") return true;
    }
    return false;
}

// Whether a plural that may be an accusative follows the verb in its clause: then it is the
// object, and the noun before the verb its subject.
bool object_follows(const GrammarText& t, size_t v) {
    for (size_t j = v + 1; j < t.tokens.size() && j <= v + 4; ++j) {
        if (clause_break(t.gap_before(j)) || t.in(coordinators(), j)) break;
        if (!t.in(between_words(), j) && t.form(j).size() < 3) break;  // a preposition
        const auto c = noun_gender::plural_class(t.form(j));
        if (c && c->also_accusative) return true;
    }
    return false;
}

}  // namespace

void subject_agreement(const GrammarText& t, std::vector<Hit>& hits) {
    for (size_t v = 1; v < t.tokens.size(); ++v) {
        const auto f = t.form(v);
        if (f.size() < 3 || (f.back() != U'i' && f.back() != U'y') || !t.past_form(v)) continue;
        // Walk back over the clitics and adverbs to the subject.
        size_t s = v;
        bool reflexive = false;
        while (s > 0 && v - s <= MAX_BETWEEN && t.spaced_from_previous(s) &&
               t.in(between_words(), s - 1)) {
            if (t.form(s - 1) == U"se") reflexive = true;
            --s;
        }
        if (s == 0 || v - s > MAX_BETWEEN || !t.spaced_from_previous(s)) continue;
        // Older word order puts the reflexive after the verb: "děti těšily se".
        if (v + 1 < t.tokens.size() && t.spaced_from_previous(v + 1) && t.form(v + 1) == U"se")
            reflexive = true;
        const size_t subj = s - 1;
        const auto word = t.form(subj);
        auto cls = pronoun_class(word);
        if (!cls) {
            if (is_upper(t.tokens[subj].word[0]) && subj > 0 && !clause_break(t.gap_before(subj)))
                continue;  // a name or a title inside the sentence
            cls = noun_gender::plural_class(word);
            if (!cls || !opens_clause(t, subj)) continue;
        }
        const auto verb = t.form(v);
        const char32_t written = verb.back();
        const char32_t right = ending_of(cls->agreement);
        if (written == right) continue;
        // Older Czech wrote "děvčata přišly", so a neuter with -ly is left to the writer; its
        // -li is wrong in any age.
        if (right == U'a' && written == U'y') continue;
        // Another word may be the subject only where the noun may be something else: a
        // nominative-only plural ("námluvníci podávaly si dveře") is the subject itself.
        const bool only_nominative = !cls->also_accusative && !cls->also_dative;
        if (!only_nominative && subject_follows(t, v, written)) continue;
        const bool intransitive = stem_in(intransitive_stems(), verb);
        if (cls->also_accusative && !object_follows(t, v)) {
            // A subject left out, with the noun as its fronted object, is good Czech ("Ty knihy
            // přinesli včera", "Děti odvezli do nemocnice"): judged only where the verb cannot
            // take an object, or has one after it ("Děti sepjali ruce").
            const bool objectless =
                reflexive ? !stem_in(reflexive_with_object(), verb) : intransitive;
            if (!objectless) continue;
        }
        if (reflexive && stem_in(reflexive_with_object(), verb) && !only_nominative) continue;
        // An infinitive after the verb may have the noun as its object ("Dveře se snažili
        // otevřít").
        if (cls->also_accusative && !intransitive && v + 1 < t.tokens.size() &&
            !clause_break(t.gap_before(v + 1))) {
            const auto next = t.form(v + 1);
            if (next.ends_with(U"t") || next.ends_with(U"ti") || next.ends_with(U"ci")) continue;
        }
        const auto& first = t.tokens[subj];
        const auto& last = t.tokens[v];
        std::u32string fixed(t.text.substr(first.start, last.end - first.start));
        fixed.back() = is_upper(fixed.back()) ? static_cast<char32_t>(right - U'a' + U'A') : right;
        hits.push_back({first.start, last.end, std::move(fixed)});
    }
}

}  // namespace skribon::grammar_service
