// A missing comma before a subordinate clause. The rule looks at the word before a
// subordinating conjunction or relative pronoun (before its preposition, "dům, v němž"); when
// only a space stands there and that word is neither a coordinating conjunction nor the first
// half of a compound conjunction ("a že", "i když", "než aby", "jen když"), the comma is missing.
#include <unordered_set>

#include "analysis/grammar_service.hpp"
#include "core/unicode.hpp"

namespace skribon::grammar_service {

namespace {

using Words = WordList;

const Words& conjunctions() {
    static const Words w = {
        U"že",     U"aby",     U"protože",  U"jestli",  U"jestliže", U"pokud",
        U"ačkoli", U"ačkoliv", U"přestože", U"zatímco", U"jelikož",  U"poněvadž",
        U"když",   U"dokud",   U"jakmile",  U"zda",
    };
    return w;
}

// "již" is left out: it is mostly the adverb "už".
const Words& relatives() {
    static const Words w = {
        U"který",  U"která",   U"které",   U"kterého", U"kterému", U"kterém", U"kterým", U"kteří",
        U"kterou", U"kterých", U"kterými", U"jenž",    U"jež",     U"jehož",  U"jemuž",  U"jímž",
        U"jejž",   U"jíž",     U"jichž",   U"jimž",    U"jimiž",   U"němž",   U"nějž",   U"něhož",
        U"němuž",  U"nímž",    U"níž",     U"nichž",   U"nimž",    U"nimiž",  U"něž",    U"niž",
    };
    return w;
}

// Forms of "jenž" that only ever follow a preposition ("v němž", "do níž").
const Words& prepositional_relatives() {
    static const Words w = {U"němž",  U"nějž", U"něhož", U"němuž", U"nímž", U"níž",
                            U"nichž", U"nimž", U"nimiž", U"něž",   U"niž"};
    return w;
}

// Words after which no comma belongs before the conjunction: coordinating conjunctions, the
// first halves of compound conjunctions and particles that lean on the clause they introduce
// ("právě protože", "asi proto že"), and interrogatives before the emphatic "že" ("co že").
const Words& no_comma_before() {
    static const Words w = {
        // coordinating conjunctions
        U"a",
        U"i",
        U"ani",
        U"nebo",
        U"anebo",
        U"či",
        U"ale",
        U"avšak",
        U"však",
        U"ba",
        U"neboť",
        U"jenže",
        U"leč",
        U"nýbrž",
        U"aneb",
        U"čili",
        U"tedy",
        U"tudíž",
        U"takže",
        // first halves of compound conjunctions
        U"až",
        U"jen",
        U"jenom",
        U"pouze",
        U"než",
        U"nežli",
        U"místo",
        U"ne",
        U"leda",
        U"div",
        U"tak",
        U"proto",
        U"jako",
        U"akorát",
        U"sotva",
        U"hned",
        U"teprve",
        U"zvlášť",
        U"zvláště",
        U"jedině",
        U"teprv",
        U"hlavně",
        U"zejména",
        U"právě",
        U"především",
        U"obzvlášť",
        U"dokonce",
        U"aspoň",
        U"alespoň",
        U"například",
        U"třeba",
        U"asi",
        U"snad",
        U"možná",
        U"nejspíš",
        U"zřejmě",
        U"prý",
        U"ovšem",
        U"totiž",
        U"vždyť",
        U"přece",
        U"prostě",
        U"zrovna",
        U"také",
        U"taky",
        U"též",
        U"rovněž",
        U"už",
        U"ještě",
        U"zase",
        U"opět",
        U"kdyby",
        U"no",
        U"jo",
        U"ano",
        U"nu",
        U"inu",
        U"vždy",
        U"vždycky",
        U"pak",
        U"potom",
        // interrogatives before the emphatic "že" ("Co že jsi říkal?")
        U"co",
        U"kdo",
        U"kde",
        U"kdy",
        U"jak",
        U"proč",
        U"kam",
        U"odkud",
        U"kudy",
        U"čí",
        U"jaký",
        U"jaká",
        U"jaké",
        U"čeho",
        U"komu",
        U"čemu",
        U"koho",
        U"čím",
        U"kým",
        U"ten",
        U"tentýž",
        // "kdoví jestli", "bůhví jestli": a particle of doubt more than a clause of its own
        U"kdoví",
        U"bůhví",
    };
    return w;
}

// Words before "který" that make it no relative: forms of "ten" ("ten který", "toho kterého"
// are "the respective one") and the indefinite phrases ("kdoví který", "čert ví který").
const Words& before_indefinite_relative() {
    static const Words w = {U"ten",   U"toho",  U"tomu", U"tom",    U"tím",   U"ta",
                            U"té",    U"tu",    U"tou",  U"to",     U"ti",    U"ty",
                            U"těch",  U"těm",   U"těmi", U"tentýž", U"tatáž", U"totéž",
                            U"kdoví", U"bůhví", U"ví",   U"nevím",  U"každý"};
    return w;
}

// Present forms of verbs of saying, knowing and thinking that "že" and "aby" follow.
const Words& saying_verbs() {
    static const Words w = {
        U"vím",
        U"víš",
        U"ví",
        U"víme",
        U"víte",
        U"vědí",
        U"myslím",
        U"myslíš",
        U"myslí",
        U"říkám",
        U"říkáš",
        U"říká",
        U"říkají",
        U"tvrdím",
        U"tvrdí",
        U"doufám",
        U"doufá",
        U"věřím",
        U"věří",
        U"cítím",
        U"cítí",
        U"vidím",
        U"vidí",
        U"slyším",
        U"slyší",
        U"chci",
        U"chce",
        U"chtějí",
        U"prosím",
        U"prosí",
        U"zdá",
        U"bojím",
        U"bojí",
        U"píše",
        U"píšou",
        // the auxiliary after a past form: "řekl jsem že"
        U"jsem",
        U"jsi",
        U"jsme",
        U"jste",
    };
    return w;
}

// Whether a word looks like a verb or an "any" word: before one, "který" is the indefinite
// "any, each" of older and spoken Czech ("kdykoliv které dítě", "jak má která mouku"), not a
// relative pronoun, since a relative clause hangs on a noun or pronoun.
bool verb_like(std::u32string_view w) {
    static const Words short_verbs = {U"má",    U"mají", U"je",   U"jsou", U"jest", U"bude",
                                      U"budou", U"ví",   U"vědí", U"umí",  U"chce", U"může"};
    if (short_verbs.contains(w)) return true;
    auto ends = [&](std::u32string_view s) { return w.size() > s.size() + 1 && w.ends_with(s); };
    return ends(U"koli") || ends(U"koliv") || ends(U"l") || ends(U"la") || ends(U"lo") ||
           ends(U"li") || ends(U"ly");
}

// Whether "který" after a preposition is the indefinite "any" with its noun ("v které rodině",
// "u kterého domu"): the next word takes the case ending of the pronoun, and is no verb.
bool indefinite_with_noun(const GrammarText& t, size_t i) {
    if (i + 1 >= t.tokens.size() || !t.spaced_from_previous(i + 1)) return false;
    if (is_upper(t.tokens[i + 1].word[0])) return false;
    const auto rel = t.form(i);
    const auto next = t.form(i + 1);
    if (next.size() < 3 || t.past_form(i + 1)) return false;
    auto ends = [&](std::initializer_list<std::u32string_view> endings) {
        for (auto e : endings)
            if (next.ends_with(e)) return true;
        return false;
    };
    if (rel == U"které") return ends({U"ě", U"e", U"y"});
    if (rel == U"kterém") return ends({U"ě", U"u", U"ku", U"ce"});
    if (rel == U"kterého") return ends({U"a", U"u", U"e"});
    if (rel == U"kterou") return ends({U"u", U"i", U"í"});
    if (rel == U"kterým") return ends({U"em", U"ím", U"ům"});
    if (rel == U"kterých") return ends({U"ách", U"ech", U"ích", U"ů"});
    return false;
}

// Finite forms of "být" and "mít" and the commonest verbs of perception.
const Words& finite_verbs() {
    static const Words w = {
        U"je",      U"jsou",   U"bylo",    U"byla",      U"byl",        U"byli",     U"byly",
        U"bude",    U"budou",  U"není",    U"nebylo",    U"nebyla",     U"má",       U"mají",
        U"zná",     U"znám",   U"víš",     U"řekni",     U"řekne",      U"řekneš",   U"řekněte",
        U"myslete", U"mysli",  U"pamatuj", U"nezapomeň", U"nezapomíná", U"zapomíná", U"uvidíš",
        U"uvidí",   U"slyšíš", U"vidíš",   U"povídá",    U"povídám",    U"neřekneš", U"jest",
        U"dej",     U"dejte",  U"počkej",  U"počítá",    U"ví",         U"nevím"};
    return w;
}

// Whether a verb stands in the clause that ends with token `last`, within a few words back
// to the previous comma, sentence end or conjunction.
bool clause_has_verb(const GrammarText& t, size_t last) {
    static const Words clause_start = {U"a",    U"i",  U"ale",  U"nebo", U"ani", U"či",
                                       U"však", U"že", U"když", U"aby",  U"pak"};
    for (size_t k = last + 1, steps = 0; k-- > 0 && steps < 12; ++steps) {
        if (t.past_form(k) || t.in(saying_verbs(), k) || t.in(finite_verbs(), k)) return true;
        if (t.in(clause_start, k)) return false;
        for (char32_t c : t.gap_before(k))
            if (c == U',' || c == U'.' || c == U'!' || c == U'?' || c == U';' || c == U':' ||
                c == U'„' || c == U'“' || c == U'‚' || c == U'‘' || c == U'–' || c == U'\n')
                return false;
    }
    return false;
}

}  // namespace

// Every preposition, archaic and colloquial forms too ("ku", "dle", "vo", "kol"): a comma never
// follows one, so a relative after a preposition starts its clause at the preposition.
const WordList& prepositions() {
    static const WordList w = {
        U"v",          U"ve",        U"na",       U"do",     U"z",        U"ze",
        U"k",          U"ke",        U"ku",       U"o",      U"u",        U"s",
        U"se",         U"od",        U"ode",      U"po",     U"pro",      U"při",
        U"za",         U"pod",       U"pode",     U"nad",    U"nade",     U"před",
        U"přede",      U"bez",       U"beze",     U"přes",   U"skrz",     U"skrze",
        U"mezi",       U"proti",     U"kvůli",    U"díky",   U"vůči",     U"podle",
        U"dle",        U"kolem",     U"okolo",    U"kol",    U"kromě",    U"krom",
        U"místo",      U"namísto",   U"vedle",    U"během",  U"pomocí",   U"uprostřed",
        U"naproti",    U"oproti",    U"ohledně",  U"mimo",   U"vinou",    U"prostřednictvím",
        U"navzdory",   U"vzhledem",  U"nedaleko", U"podél",  U"stran",    U"vo",
        U"vod",        U"vode",      U"ob",       U"vyjma",  U"včetně",   U"poblíž",
        U"napříč",     U"vně",       U"uvnitř",   U"zpod",   U"zpoza",    U"zprostřed",
        U"doprostřed", U"následkem", U"ke",       U"spolu",  U"počátkem", U"koncem",
        U"pomoci",     U"ode",       U"skrzevá",  U"vstříc", U"kontra",   U"versus",
        U"per",        U"via",
    };
    return w;
}

void missing_comma(const GrammarText& t, std::vector<Hit>& hits) {
    const auto& conj = conjunctions();
    const auto& rel = relatives();
    const auto& preps = prepositions();
    const auto& skip = no_comma_before();
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        const auto form = t.form(i);
        if (form.size() < 2 || form.size() > 8) continue;
        size_t anchor = i;
        if (t.in(rel, i)) {
            if (t.spaced_from_previous(i) && t.in(preps, i - 1)) {
                if (indefinite_with_noun(t, i)) continue;
                anchor = i - 1;
            } else if (t.in(prepositional_relatives(), i)) {
                continue;
            }
        } else if (!t.in(conj, i)) {
            continue;
        } else if (form == U"pokud" && i + 1 < t.tokens.size() && t.form(i + 1) == U"možno") {
            continue;  // "pokud možno" is an adverbial phrase
        }
        if (anchor == 0 || !t.spaced_from_previous(anchor)) continue;
        const size_t prev = anchor - 1;
        if (t.in(skip, prev)) continue;
        // No comma after a preposition; "se" before a conjunction is the reflexive.
        if (t.in(preps, prev) && t.form(prev) != U"se") continue;
        if (anchor == i && t.in(rel, i) && verb_like(t.form(prev))) continue;
        if (t.in(rel, i) && t.in(before_indefinite_relative(), prev)) continue;
        // A doubled word is a stutter or a typo, another rule's matter: "který který".
        if (t.same_form(prev, i)) continue;
        // Spoken Czech fronts a word before "aby" in wishes and wonder ("Míla aby nepřišel!"):
        // in direct speech that is the character's syntax, not a missing comma.
        // Older and spoken Czech also fronts a part of the clause before its conjunction
        // ("Tam že se odstěhuje", "Hortensie aby měla umřít", "u břehu když zůstane", "a
        // děti když ji viděly"): conjunctions are checked only after a verb, or where a verb
        // stands earlier in the clause ("vypravovala panímámě že"); a fronted part has none
        // before it.
        if (anchor == i && !t.in(rel, i) && !t.past_form(prev) && !t.in(saying_verbs(), prev) &&
            !clause_has_verb(t, prev))
            continue;
        // Two conjunctions meet without a comma: "že když přijde, ...".
        if (t.in(conj, prev)) continue;
        const auto& p = t.tokens[prev];
        std::u32string fixed(t.text.substr(p.start, p.end - p.start));
        fixed += U',';
        fixed += t.text.substr(p.end, t.tokens[i].end - p.end);
        hits.push_back({p.start, t.tokens[i].end, std::move(fixed)});
    }
}

}  // namespace skribon::grammar_service
