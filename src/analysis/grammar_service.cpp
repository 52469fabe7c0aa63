/*
 * Runs the grammar rules over a text and turns their hits into findings. GrammarText wraps the
 * style analysis' TextFacts, either owned or borrowed, and answers each per-token question by
 * mapping the token to its form id and reading a per-form table. Each table is filled from a const
 * method the first time it is needed. run_rule calls a rule's `find` to collect Hits, then locates
 * each one and attaches its note. check_all runs every rule in table order and merges the findings
 * by position.
 */
#include "analysis/grammar_service.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>

#include "analysis/direct_speech.hpp"
#include "analysis/noun_gender.hpp"
#include "analysis/style_facts.hpp"
#include "core/unicode.hpp"

namespace skribon::grammar_service {

namespace {

constexpr size_t CONTEXT_RADIUS = 40;

}  // namespace

WordList::WordList(std::initializer_list<std::u32string_view> words)
    : words_(words), slot_(next_slot()) {}

// Each WordList gets the next number from one shared counter, and GrammarText::in uses that number
// to index membership_. The lists here live in function-local statics, so each takes one slot; a
// list built on every call would take a new slot and a new table each time.
size_t WordList::next_slot() {
    static std::atomic<size_t> next{0};
    return next++;
}

GrammarText::GrammarText(std::u32string_view t)
    : GrammarText(std::make_unique<const style_service::detail::TextFacts>(t)) {}

// Delegates to the borrowing constructor with *owned, then takes ownership. Moving a unique_ptr
// leaves its target in place, so facts_ stays valid.
GrammarText::GrammarText(std::unique_ptr<const style_service::detail::TextFacts> owned)
    : GrammarText(*owned) {
    owned_ = std::move(owned);
}

// Borrowed facts must outlive this object, because text, tokens and paragraphs are views and
// references into them.
GrammarText::GrammarText(const style_service::detail::TextFacts& facts)
    : facts_(&facts), text(facts.text), tokens(facts.tokens), paragraphs(facts.paragraphs) {}

bool GrammarText::in_speech(size_t i) const {
    if (!speech_) speech_ = direct_speech::spans(text);
    const size_t pos = tokens[i].start;
    // Requires the speech spans to be sorted and disjoint. upper_bound finds the first span ending
    // after pos, and the start test then checks that the span covers it as [start, end). With a
    // span [10, 20), pos 15 is inside, while pos 20 falls to the next span.
    auto it = std::upper_bound(speech_->begin(), speech_->end(), pos,
                               [](size_t p, const style_service::Span& s) { return p < s.end; });
    return it != speech_->end() && it->start <= pos;
}

GrammarText::~GrammarText() = default;

std::u32string_view GrammarText::form(size_t i) const { return facts_->form(i); }

void GrammarText::count_casing() const {
    casing_.assign(facts_->forms.size() + 1, 0);
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Bit 1 is set by any lower-case occurrence. Bit 2 is set only by a capital that does not
        // follow sentence-ending or quoting punctuation. A capital at a sentence start leaves both
        // bits untouched.
        auto& c = casing_[facts_->ids[i]];
        if (!is_upper(tokens[i].word[0])) {
            c |= 1;
            continue;
        }
        // A capital after a sentence end, a line break, a quotation or a dash proves nothing.
        bool sentence_start = i == 0;
        for (char32_t ch : gap_before(i))
            if (ch == U'.' || ch == U'!' || ch == U'?' || ch == U'…' || ch == U'\n' || ch == U'„' ||
                ch == U'“' || ch == U'–' || ch == U'—' || ch == U'"' || ch == U':')
                sentence_start = true;
        if (!sentence_start) c |= 2;
    }
}

bool GrammarText::treated_as_name(size_t i) const {
    if (casing_.empty()) count_casing();
    // Requires exactly 2, so one lower-case occurrence is enough to rule out a name. A word seen
    // only at sentence starts scores 0 and is no name either.
    return casing_[facts_->ids[i]] == 2;
}

bool GrammarText::past_form(size_t i) const {
    if (past_.empty()) past_.assign(facts_->forms.size() + 1, 0);
    auto& known = past_[facts_->ids[i]];
    if (known == 0) {
        const auto f = form(i);
        // Only words with an "l" near their end can be past forms; the rest skip the lookup.
        const bool candidate = f.size() > 1 && (f.back() == U'l' || f[f.size() - 2] == U'l');
        // The 0/1/2 states let a form that is not a past form be cached as 2, so the dictionary is
        // asked once per form.
        known = candidate && noun_gender::past_form(f) ? 1 : 2;
    }
    return known == 1;
}

bool GrammarText::seen_in_lower_case(size_t i) const {
    if (casing_.empty()) count_casing();
    return (casing_[facts_->ids[i]] & 1) != 0;
}

size_t GrammarText::form_id(size_t i) const { return facts_->ids[i]; }

size_t GrammarText::form_count() const { return facts_->forms.size(); }

bool GrammarText::same_form(size_t i, size_t j) const { return facts_->ids[i] == facts_->ids[j]; }

bool GrammarText::in(const WordList& list, size_t i) const {
    // Grows the outer table to reach this list's slot. The inner table is built once per text and
    // list.
    if (membership_.size() <= list.slot()) membership_.resize(list.slot() + 1);
    auto& members = membership_[list.slot()];
    if (members.empty()) {
        // A list has tens of words, a text thousands of forms: look the words up, not the forms.
        members.assign(facts_->forms.size() + 1, 0);
        for (auto word : list.words())
            if (auto id = facts_->find(word)) members[*id] = 1;
    }
    return members[facts_->ids[i]] != 0;
}

std::u32string_view GrammarText::gap_before(size_t i) const {
    size_t from = i == 0 ? 0 : tokens[i - 1].end;
    return text.substr(from, tokens[i].start - from);
}

bool GrammarText::spaced_from_previous(size_t i) const {
    if (i == 0) return false;
    const size_t from = tokens[i - 1].end, to = tokens[i].start;
    // Tokens that touch, with nothing between them, do not count as spaced.
    if (from == to) return false;
    for (size_t k = from; k < to; ++k)
        if (text[k] != U' ' && text[k] != U'\u00A0' && text[k] != U'\t') return false;
    return true;
}

std::u32string with_case_of(std::u32string_view model, std::u32string_view word) {
    std::u32string out(word);
    // A lower-case or empty model returns the word unchanged.
    if (model.empty() || out.empty() || !is_upper(model[0])) return out;
    // "MNĚ" stays upper-case throughout, "Mně" only at its start.
    const bool all = model.size() > 1 && std::all_of(model.begin(), model.end(), [](char32_t c) {
                         return !is_letter(c) || is_upper(c);
                     });
    for (size_t i = 0; i < (all ? out.size() : 1); ++i)
        out[i] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(out[i])));
    return out;
}

namespace {

// A grammar rule's record: the note is the page's explanation; its group is the grammar group.
Rule rule(std::string_view id, std::string_view note, decltype(Rule::find) find,
          std::vector<std::u32string_view> must_fire,
          std::vector<std::u32string_view> must_not_fire) {
    // The category and the key are both the rule id.
    return {.key = id,
            .note = note,
            .category = id,
            .must_fire = std::move(must_fire),
            .must_not_fire = std::move(must_not_fire),
            .kind = Rule::Kind::kGrammar,
            .find = find};
}

}  // namespace

const std::vector<Rule>& rules() {
    // The table's order is the order in which findings at the same position are listed. must_fire
    // and must_not_fire hold sample sentences the rule should and should not flag.
    static const std::vector<Rule> table = {
        rule("carka_pred_vedlejsi_vetou",
             "Vedlejší větu uvozenou spojkou nebo vztažným zájmenem odděluje od věty řídící čárka.",
             missing_comma, {U"Věděla že se vrátí.", U"To je dům který postavil děda."},
             {U"Věděla, že se vrátí.", U"Že přijde, nikdo nevěřil."}),
        rule("me_mne",
             "Po této předložce je pád jednoznačný: 3. a 6. pád je „mně“, 2. a 4. pád je „mě“.",
             me_mne, {U"Přišel ke mě.", U"Byl u mně."}, {U"Přišel ke mně a u mě zůstal."}),
        rule("hovorovy_kondicional",
             "Tvary „bysme“, „abysme“, „kdybysme“ a „bysem“ jsou hovorové; ve vyprávění patří "
             "spisovné „bychom“, „abychom“, „kdybychom“ a „bych“.",
             colloquial_conditional, {U"Šli bysme domů."},
             {U"Šli bychom domů.", U"„Šli bysme domů,“ řekl."}),
        rule("prima_rec_carka",
             "Když za přímou řečí pokračuje uvozovací věta, končí přímá řeč čárkou před "
             "uvozovkami.",
             speech_missing_comma, {U"„Pojď sem“ řekl."},
             {U"„Pojď sem,“ řekl.", U"„Kdo je tam?“ zeptal se."}),
        rule("prima_rec_velke_pismeno",
             "Uvozovací věta za přímou řečí ukončenou čárkou pokračuje v téže větě, proto začíná "
             "malým písmenem.",
             speech_verb_capital, {U"„Pojď sem,“ Řekl."},
             {U"„Pojď sem,“ řekl.", U"„Pojď sem.“ Řekl to tiše."}),
        rule("zdvojene_slovo", "Totéž slovo stojí dvakrát za sebou; nejspíš jde o překlep.",
             doubled_word, {U"Šel a a zpíval."}, {U"Musí se se sousedem bavit.", U"Šel a zpíval."}),
        rule("shoda_podmetu_s_prisudkem",
             "Přísudek v minulém čase se shoduje s podmětem v množném čísle: rod mužský životný "
             "má -li (psi štěkali), ženský a mužský neživotný -ly (ženy přišly, stromy rostly), "
             "střední -la (města byla).",
             subject_agreement, {U"Psi štěkaly celou noc."},
             {U"Psi štěkali, ženy přišly, města byla prázdná."}),
        rule("s_sebou",
             "Ve významu „vzít něco s sebou“ se píše předložka „s“; samotné „sebou“ je jen "
             "například v „trhnout sebou“.",
             s_sebou, {U"Vzal sebou deštník."}, {U"Vzal s sebou deštník."}),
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
        f.category = rule.key;
        // The finding's text is the exact stretch the hit covers, re-encoded as UTF-8.
        f.text = to_utf8(t.text.substr(h.start, h.end - h.start));
        f.start = static_cast<long>(h.start);
        f.end = static_cast<long>(h.end);
        // Converts the absolute offset into a paragraph index and an offset within that paragraph.
        auto [para, offset] = t.paragraphs.locate(h.start);
        f.para = para;
        f.para_offset = offset;
        // CONTEXT_RADIUS is passed here as the snippet's radius around the hit.
        f.context = to_utf8(style_service::context_snippet(t.text, h.start, h.end, CONTEXT_RADIUS));
        f.note = rule.note;
        // The suggestion is left unset when the rule offers no replacement.
        if (h.replacement) f.suggestion = to_utf8(*h.replacement);
        out.push_back(std::move(f));
    }
    return out;
}

namespace {

std::vector<Finding> check_all(const GrammarText& t) {
    std::vector<Finding> all;
    for (const auto& rule : rules()) {
        auto found = run_rule(rule, t);
        all.insert(all.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    }
    // run_rule sets start for every finding, so dereferencing it is sound here. The stable sort
    // keeps rule order for findings that start at the same position.
    std::stable_sort(all.begin(), all.end(),
                     [](const Finding& a, const Finding& b) { return *a.start < *b.start; });
    return all;
}

}  // namespace

std::vector<Finding> check_grammar(std::u32string_view text) {
    // The temporary GrammarText owns facts built from the text and lives until the full expression
    // ends, so every rule reads valid data.
    return check_all(GrammarText(text));
}

std::vector<Finding> check_grammar(const style_service::detail::TextFacts& facts) {
    return check_all(GrammarText(facts));
}

Json to_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const auto& f : findings) out.push_back(skribon::to_json(f));
    return out;
}

}  // namespace skribon::grammar_service
