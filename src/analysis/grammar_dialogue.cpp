// The punctuation where direct speech in quotation marks meets the sentence that introduces it:
// „Pojď sem,“ řekl. The comma stands inside the quotation marks and the sentence goes on after
// it in lower case, unless the speech ends in "?", "!" or "…".
#include <unordered_set>

#include "analysis/grammar_service.hpp"
#include "analysis/style_facts.hpp"
#include "core/unicode.hpp"

namespace skribon::grammar_service {

namespace {

using Words = WordList;

// The position of the closing quotation mark right before token i (only spaces between), or
// npos.
size_t closing_quote_before(const GrammarText& t, size_t i) {
    const size_t from = i == 0 ? 0 : t.tokens[i - 1].end;
    size_t k = t.tokens[i].start;
    while (k > from && (t.text[k - 1] == U' ' || t.text[k - 1] == U'\u00A0')) --k;
    if (k == t.tokens[i].start || k == from || t.text[k - 1] != U'“') return std::u32string::npos;
    return k - 1;
}

// Whether the quotation that closes at `close` opens speech: nothing but spaces or punctuation
// stands before its opening mark in the line. A quotation right after a word is a quoted term
// or name ("jimž babička „zelené“ říkala"); one after a colon is quoted within narration
// ("Řekl jen: „Ano“ a odešel"), where the speech's own comma does not belong.
bool opens_speech(const GrammarText& t, size_t close) {
    size_t open = close;
    while (open > 0 && t.text[open - 1] != U'„' && t.text[open - 1] != U'\n') --open;
    if (open == 0 || t.text[open - 1] != U'„') return false;
    size_t k = open - 1;
    while (k > 0 && (t.text[k - 1] == U' ' || t.text[k - 1] == U'\u00A0')) --k;
    return k == 0 || (!is_word_char(t.text[k - 1]) && t.text[k - 1] != U':');
}

}  // namespace

void speech_missing_comma(const GrammarText& t, std::vector<Hit>& hits) {
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        const auto& w = t.tokens[i];
        // The cheap test first: most words follow no quotation mark. Any lower-case word goes
        // on with the sentence, not only a verb of saying ("„Pojď,“ a odešel").
        const size_t quote = closing_quote_before(t, i);
        if (quote == std::u32string::npos || is_upper(w.word[0])) continue;
        if (!opens_speech(t, quote)) continue;
        const auto& last = t.tokens[i - 1];
        // The speech must end right at its last word, or at a full stop right after it.
        std::u32string fixed(t.text.substr(last.start, last.end - last.start));
        if (quote == last.end) {
            fixed += U",“";
        } else if (quote == last.end + 1 && t.text[last.end] == U'.' && last.end - last.start > 1) {
            fixed += U",“";
        } else {
            continue;
        }
        hits.push_back({last.start, quote + 1, std::move(fixed)});
    }
}

void speech_verb_capital(const GrammarText& t, std::vector<Hit>& hits) {
    for (size_t i = 1; i < t.tokens.size(); ++i) {
        const auto& w = t.tokens[i];
        const size_t quote = closing_quote_before(t, i);
        if (quote == std::u32string::npos || quote == 0 || t.text[quote - 1] != U',') continue;
        if (!is_upper(w.word[0]) || t.treated_as_name(i)) continue;
        // Only a word the text also writes in lower case, or a past form ("Odpověděla"), is
        // surely no name the text uses once.
        if (!t.seen_in_lower_case(i) && !t.past_form(i)) continue;
        std::u32string fixed(w.word);
        fixed[0] = style_service::detail::fold(w.word[0]);
        hits.push_back({w.start, w.end, std::move(fixed)});
    }
}

}  // namespace skribon::grammar_service
