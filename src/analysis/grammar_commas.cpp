// A missing comma before a subordinate clause. The rule looks at the word before a
// subordinating conjunction or relative pronoun (before its preposition, "dům, v němž"); when
// only a space stands there and that word is neither a coordinating conjunction nor the first
// half of a compound conjunction ("a že", "i když", "než aby", "jen když"), the comma is missing.
#include <unordered_set>

#include "analysis/grammar_service.hpp"

namespace skribon::grammar_service {

namespace {

using Words = WordList;

const Words& conjunctions() {
    static const Words w = {
        U"že",     U"aby",     U"protože",  U"jestli",  U"jestliže", U"pokud",
        U"ačkoli", U"ačkoliv", U"přestože", U"zatímco", U"jelikož",  U"poněvadž",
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

const Words& prepositions() {
    static const Words w = {
        U"v",        U"ve",       U"na",       U"do",    U"z",      U"ze",
        U"k",        U"ke",       U"o",        U"u",     U"s",      U"se",
        U"od",       U"ode",      U"po",       U"pro",   U"při",    U"za",
        U"pod",      U"pode",     U"nad",      U"nade",  U"před",   U"přede",
        U"bez",      U"beze",     U"přes",     U"skrz",  U"mezi",   U"proti",
        U"kvůli",    U"díky",     U"vůči",     U"podle", U"kolem",  U"okolo",
        U"kromě",    U"místo",    U"vedle",    U"během", U"pomocí", U"uprostřed",
        U"naproti",  U"oproti",   U"ohledně",  U"mimo",  U"vinou",  U"prostřednictvím",
        U"navzdory", U"vzhledem", U"nedaleko", U"podél", U"stran",
    };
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
        // indefinite phrases with "který" ("kdoví který", "bůhví který", "čert ví který")
        U"kdoví",
        U"bůhví",
        U"ví",
        U"nevím",
        U"každý",
        U"ten",
        U"tentýž",
    };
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

// Stricter: a past form ("řekl", "věděla", "mysleli"), leaving out the nouns that end alike
// ("učitel", "kouzlo", "řemeslo"), since the neuter past form is rare before "že".
bool past_verb_like(std::u32string_view w) {
    if (w.size() < 3 || w.ends_with(U"tel") || w.ends_with(U"lo")) return false;
    return w.ends_with(U"l") || w.ends_with(U"la") || w.ends_with(U"li") || w.ends_with(U"ly");
}

}  // namespace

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
        if (anchor == i && t.in(rel, i) && verb_like(t.form(prev))) continue;
        // Spoken Czech fronts a word before "aby" in wishes and wonder ("Míla aby nepřišel!"):
        // in direct speech that is the character's syntax, not a missing comma.
        if (form == U"aby" && t.in_speech(i)) continue;
        // Older and spoken Czech also fronts the topic of reported speech before "že" and
        // "aby" ("Tam že se odstěhuje", "Hortensie aby měla umřít"): both are checked only
        // after a verb, where the comma is surely missing ("řekl že", "přišel aby").
        if ((form == U"že" || form == U"aby") && !past_verb_like(t.form(prev)) &&
            !t.in(saying_verbs(), prev))
            continue;
        const auto& p = t.tokens[prev];
        std::u32string fixed(t.text.substr(p.start, p.end - p.start));
        fixed += U',';
        fixed += t.text.substr(p.end, t.tokens[i].end - p.end);
        hits.push_back({p.start, t.tokens[i].end, std::move(fixed)});
    }
}

}  // namespace skribon::grammar_service
