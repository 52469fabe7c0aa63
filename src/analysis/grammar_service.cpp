#include "analysis/grammar_service.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "analysis/direct_speech.hpp"
#include "analysis/style_facts.hpp"
#include "core/unicode.hpp"

namespace skribon::grammar_service {

namespace {

std::u32string folded(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) c = style_service::detail::fold(c);
    return out;
}

constexpr size_t CONTEXT_RADIUS = 40;

}  // namespace

GrammarText::GrammarText(std::u32string_view t)
    : text(t), lowered(folded(t)), tokens(style_service::tokenize_words(t)), paragraphs(t) {
    const auto speech = direct_speech::spans(t);
    direct_speech::Cursor cursor(speech);
    in_speech.reserve(tokens.size());
    for (const auto& tok : tokens) in_speech.push_back(cursor.inside(tok.start) ? 1 : 0);
}

std::u32string_view GrammarText::gap_before(size_t i) const {
    size_t from = i == 0 ? 0 : tokens[i - 1].end;
    return text.substr(from, tokens[i].start - from);
}

bool GrammarText::spaced_from_previous(size_t i) const {
    if (i == 0) return false;
    auto gap = gap_before(i);
    if (gap.empty()) return false;
    return std::all_of(gap.begin(), gap.end(),
                       [](char32_t c) { return c == U' ' || c == U'\u00A0' || c == U'\t'; });
}

std::u32string with_case_of(std::u32string_view model, std::u32string_view word) {
    std::u32string out(word);
    if (model.empty() || out.empty() || !is_upper(model[0])) return out;
    // "MNĚ" stays upper-case throughout, "Mně" only at its start.
    const bool all = model.size() > 1 && std::all_of(model.begin(), model.end(), [](char32_t c) {
                         return !is_letter(c) || is_upper(c);
                     });
    for (size_t i = 0; i < (all ? out.size() : 1); ++i)
        out[i] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(out[i])));
    return out;
}

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {"carka_pred_vedlejsi_vetou",
         "Vedlejší větu uvozenou spojkou nebo vztažným zájmenem odděluje od věty řídící čárka.",
         missing_comma},
        {"me_mne",
         "Po této předložce je pád jednoznačný: 3. a 6. pád je „mně“, 2. a 4. pád je „mě“.",
         me_mne},
        {"hovorovy_kondicional",
         "Tvary „bysme“, „abysme“, „kdybysme“ a „bysem“ jsou hovorové; ve vyprávění patří "
         "spisovné „bychom“, „abychom“, „kdybychom“ a „bych“.",
         colloquial_conditional},
        {"prima_rec_carka",
         "Když za přímou řečí pokračuje uvozovací věta, končí přímá řeč čárkou před "
         "uvozovkami.",
         speech_missing_comma},
        {"prima_rec_velke_pismeno",
         "Uvozovací věta za přímou řečí ukončenou čárkou pokračuje v téže větě, proto začíná "
         "malým písmenem.",
         speech_verb_capital},
        {"zdvojene_slovo", "Totéž slovo stojí dvakrát za sebou; nejspíš jde o překlep.",
         doubled_word},
        {"s_sebou",
         "Ve významu „vzít něco s sebou“ se píše předložka „s“; samotné „sebou“ je jen "
         "například v „trhnout sebou“.",
         s_sebou},
    };
    return table;
}

std::vector<Finding> run_rule(const Rule& rule, const GrammarText& t) {
    std::vector<Hit> hits;
    rule.find(t, hits);
    std::vector<Finding> out;
    out.reserve(hits.size());
    for (const auto& h : hits) {
        Finding f;
        f.category = rule.id;
        f.text = to_utf8(t.text.substr(h.start, h.end - h.start));
        f.start = static_cast<long>(h.start);
        f.end = static_cast<long>(h.end);
        auto [para, offset] = t.paragraphs.locate(h.start);
        f.para = para;
        f.para_offset = offset;
        f.context =
            to_utf8(style_service::_context_snippet(t.text, h.start, h.end, CONTEXT_RADIUS));
        f.note = rule.note;
        if (h.replacement) f.suggestion = to_utf8(*h.replacement);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Finding> check_grammar(std::u32string_view text) {
    const GrammarText t(text);
    std::vector<Finding> all;
    for (const auto& rule : rules()) {
        auto found = run_rule(rule, t);
        all.insert(all.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Finding& a, const Finding& b) { return *a.start < *b.start; });
    return all;
}

Json to_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const auto& f : findings) out.push_back(skribon::to_json(f));
    return out;
}

}  // namespace skribon::grammar_service
