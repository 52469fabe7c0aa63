// The style report: every check of the table once over shared facts of the text.
#include "analysis/repetition_hits.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"

namespace skribon::style_service {

namespace {

using checks::Check;
using Kind = Check::Kind;
using Section = Check::Section;
using F = detail::TextFacts;
using O = StyleOptions;
using R = StyleResults;

// The repetition checks' table rows and their streamed runs share these.
constexpr size_t REPETITION_WINDOW = 25;
// The table row and stream_hits both read these, so listed findings and streamed hits come from
// the same scan settings.
constexpr size_t REPETITION_MIN_LENGTH = 4;

// Findings keep their order. An empty list gives an empty JSON array.
Json list_json(const std::vector<Finding>& findings) {
    Json j = Json::array();
    for (const auto& f : findings) j.push_back(to_json(f));
    return j;
}

}  // namespace

// Each check's examples are short texts it must report something in and texts it must not; the
// checks that need the dictionary to be sure of a word are tried with it.
const std::vector<Check> STYLE_CHECKS = {
    {.key = "repetitions",
     .page_title = "Opakování slov nablízko",
     .category = "opakovani",
     .must_fire = {U"Babička šla ráno do města a babička se vrátila večer."},
     .must_not_fire = {U"Babička šla ráno do města a dědeček se vrátil večer."},
     .kind = Kind::kFindings,
     .section = Section::kObserved,
     .findings = &R::repetitions,
     .run =
         [](const F& f, const O&, R& r) {
             // These must stay the same pair that stream_hits passes, or a streamed run would
             // differ from this row's findings.
             r.repetitions = detail::repetitions(f, REPETITION_WINDOW, REPETITION_MIN_LENGTH);
         }},
    {.key = "phrase_repetitions",
     .page_title = "Opakování frází",
     .category = "opakovani_fraze",
     .must_fire = {U"Stará babička šla na trh. Potom stará babička šla domů."},
     .must_not_fire = {U"Stará babička šla na trh. Potom mladá paní šla domů."},
     .kind = Kind::kFindings,
     .section = Section::kObserved,
     .findings = &R::phrase_repetitions,
     .run =
         [](const F& f, const O&, R& r) {
             // stream_hits passes the same PHRASE_LENGTH and PHRASE_WINDOW for streaming.
             r.phrase_repetitions = detail::phrase_repetitions(f, PHRASE_LENGTH, PHRASE_WINDOW);
         }},
    {.key = "crutch_words",
     .page_title = "Berličková slova",
     .category = "berlickove_slovo",
     .must_fire = {U"Bylo to prostě krásné.", U"Bylo to tak nějak krásné."},
     .must_not_fire = {U"Bylo to krásné.", U"Bylo to tak krásné."},
     .kind = Kind::kFindings,
     .section = Section::kObserved,
     .findings = &R::crutch_words,
     .run = [](const F& f, const O& o,
               R& r) { r.crutch_words = detail::crutch_words(f, o.extra_crutch_words); }},
    {.key = "cliches",
     .page_title = "Slohová klišé",
     .category = "kliše",
     .must_fire = {U"Jan jen pokrčil rameny a odešel."},
     .must_not_fire = {U"Jan jen mávl rukou a odešel."},
     .kind = Kind::kFindings,
     .section = Section::kObserved,
     .findings = &R::cliches,
     .run = [](const F& f, const O& o, R& r) { r.cliches = detail::cliches(f, o.extra_cliches); }},
    {.key = "dialogue_tags",
     .page_title = "Uvozovací slovesa s příslovcem",
     .category = "dialogova_znacka",
     .must_fire = {U"„Pojď sem,“ řekl tiše."},
     .must_not_fire = {U"„Pojď sem,“ řekl konečně.", U"„Pojď sem,“ řekl."},
     .kind = Kind::kFindings,
     .section = Section::kMore,
     .findings = &R::dialogue_tags,
     .run = [](const F& f, const O& o,
               R& r) { r.dialogue_tags = detail::dialogue_tags(f, o.dictionary); }},
    {.key = "passive_voice",
     .page_title = "Možný trpný rod",
     .category = "trpny_rod",
     .must_fire = {U"Dům byl postaven."},
     .must_not_fire = {U"Dům postavili."},
     .kind = Kind::kFindings,
     .section = Section::kMore,
     .findings = &R::passive_voice,
     .run = [](const F& f, const O& o,
               R& r) { r.passive_voice = detail::passive_voice(f, o.dictionary); }},
    {.key = "sentence_monotony",
     .page_title = "Jednotvárná délka vět",
     .category = "jednotvara_delka_vet",
     .must_fire = {U"Jan šel ráno do města pro chleba. Marie zůstala doma a vařila oběd. "
                   U"Děti si hrály venku na zahradě. Pes ležel u dveří a spal."},
     .must_not_fire = {U"Jan šel. Marie zůstala doma a vařila oběd pro celou rodinu i pro "
                       U"sousedy. Děti si hrály. Pes ležel u dveří a spal."},
     .kind = Kind::kFindings,
     .section = Section::kObserved,
     .findings = &R::sentence_monotony,
     .run = [](const F& f, const O&, R& r) { r.sentence_monotony = detail::sentence_monotony(f); }},
    {.key = "long_sentences",
     .page_title = "Velmi dlouhé věty",
     .category = "dlouha_veta",
     .must_fire = {U"Babička vstala časně ráno, ještě než se rozednilo, oblékla se, pomodlila se "
                   U"u okna, zatopila v kamnech, postavila na plotnu hrnec s vodou, nasypala "
                   U"slepicím zrní, podojila kozu, zametla síň i dvorek a teprve potom vzbudila "
                   U"děti, které spaly v komůrce za kuchyní a o ničem nevěděly."},
     .must_not_fire = {U"Babička vstala časně ráno. Potom vzbudila děti."},
     .kind = Kind::kFindings,
     .section = Section::kObserved,
     .findings = &R::long_sentences,
     .run = [](const F& f, const O&, R& r) { r.long_sentences = detail::long_sentences(f); }},
    {.key = "demonstrative_pronouns",
     .page_title = "Nadprůměrná hustota ukazovacích zájmen",
     .pdf_label = "Ukazovací zájmena",
     .category = "ukazovaci_zajmeno",
     .must_fire = {U"Ten dům.\n\nTen, ta a to."},
     .must_not_fire = {U"To ten.", U"Dům stojí."},
     .kind = Kind::kDensity,
     .section = Section::kObserved,
     .density = &R::demonstrative_pronouns,
     .run = [](const F& f, const O&,
               R& r) { r.demonstrative_pronouns = detail::demonstrative_pronouns(f); }},
    {.key = "being_verb",
     .page_title = "Nadprůměrná hustota slovesa „být“",
     .pdf_label = "Sloveso „být“",
     .category = "sloveso_byt",
     .must_fire = {U"Dům stojí na kopci.\n\nByl jsem tam a bylo mi dobře, jsou pryč."},
     .must_not_fire = {U"Dům stojí na kopci.\n\nStrom roste u cesty."},
     .kind = Kind::kDensity,
     .section = Section::kObserved,
     .density = &R::being_verb,
     .run = [](const F& f, const O&, R& r) { r.being_verb = detail::being_verb(f); }},
    {.key = "adjective_density",
     .page_title = "Nadprůměrná hustota přídavných jmen",
     .pdf_label = "Přídavná jména",
     .category = "hustota_adjektiv",
     .must_fire = {U"Dům stojí na kopci.\n\nKrásný zelený a červený strom."},
     .must_not_fire = {U"Dům stojí na kopci.\n\nStrom roste u cesty."},
     .kind = Kind::kDensity,
     .section = Section::kObserved,
     .density = &R::adjective_density,
     .run = [](const F& f, const O&, R& r) { r.adjective_density = detail::adjective_density(f); }},
    {.key = "name_consistency",
     .page_title = "Jednotnost jmen",
     .category = "konzistence_jmen",
     .must_fire = {U"Ráno přišel pan Novák. Potkal jsem pana Nováka u domu. Večer dorazil pan "
                   U"Novak."},
     .must_not_fire = {U"Přišel Vorel. Viděli jsme Vorla a Vorlovou."},
     .kind = Kind::kFindings,
     .section = Section::kMore,
     .findings = &R::name_consistency,
     .run = [](const F& f, const O& o,
               R& r) { r.name_consistency = detail::name_consistency(f, o.dictionary); }},
};

// This must agree with the keys stream_hits dispatches on. For any other key, stream_hits emits
// nothing, and stream_check would hand on no findings at all.
bool detail::can_stream(std::string_view key) {
    return key == "repetitions" || key == "phrase_repetitions";
}

// Each hit becomes a Finding through hit_finding, using the key, the text and its paragraphs. It
// is passed to emit right away, and nothing is kept.
void detail::stream_check(std::string_view key, const TextFacts& f, const FindingSink& emit) {
    stream_hits(key, f, [&](const RepetitionHit& hit) {
        emit(hit_finding(key, f.text, f.paragraphs, hit));
    });
}

// An unknown key calls neither scan, so emit is never called.
void detail::stream_hits(std::string_view key, const TextFacts& f, const HitSink& emit) {
    if (key == "repetitions")
        detail::repetition_hits(f, REPETITION_WINDOW, REPETITION_MIN_LENGTH, emit);
    else if (key == "phrase_repetitions")
        detail::phrase_repetition_hits(f, PHRASE_LENGTH, PHRASE_WINDOW, emit);
}

// Gives one JSON member per table row, named by the check key and in table order. The row's kind
// chooses which member pointer is read: a DensityReport for density checks, a findings list
// otherwise.
Json to_json(const StyleResults& r) {
    Json j;
    for (const auto& check : STYLE_CHECKS)
        j[std::string(check.key)] =
            check.kind == Kind::kDensity ? to_json(r.*check.density) : list_json(r.*check.findings);
    return j;
}

// Builds the facts for this one call and then runs the full report over them.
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
    // With no hit collector, every row's run fills its field of the results.
    return analyze_style(facts, extra_crutch_words, extra_cliches, dictionary, nullptr);
}

// Every row runs in table order over the same facts.
StyleResults analyze_style(const detail::TextFacts& facts,
                           const std::set<std::u32string>& extra_crutch_words,
                           const std::vector<std::u32string>& extra_cliches,
                           SpellChecker* dictionary, RepetitionHits* hits) {
    // Groups the inputs into the shape each row's run reads, such as o.extra_cliches and
    // o.dictionary.
    const StyleOptions options{extra_crutch_words, extra_cliches, dictionary};
    StyleResults r;
    for (const auto& check : STYLE_CHECKS) {
        // A non-null list from the collector means this check's hits are appended there instead.
        // Its field in r is then left default-constructed.
        auto* list = hits ? hits->of(check.key) : nullptr;
        if (list)
            detail::stream_hits(check.key, facts,
                                [&](const RepetitionHit& hit) { list->push_back(hit); });
        else
            check.run(facts, options, r);
    }
    // If streaming happened, the streamed checks' fields in the returned results are empty.
    return r;
}

}  // namespace skribon::style_service

namespace skribon::checks {

// Returns the findings that have a place in the text. For a density check these are its report's
// spikes; for any other check, its findings list.
const std::vector<Finding>& Check::located(const style_service::StyleResults& r) const {
    return kind == Kind::kDensity ? (r.*density).spikes : r.*findings;
}

// This makes the same choice but returns a mutable reference, so the caller can change that list
// inside r.
std::vector<Finding>& Check::located(style_service::StyleResults& r) const {
    return kind == Kind::kDensity ? (r.*density).spikes : r.*findings;
}

}  // namespace skribon::checks
