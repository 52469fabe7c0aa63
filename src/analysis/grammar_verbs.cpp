// Colloquial forms of the conditional in narration. In direct speech they are the character's
// voice and stay.
#include <unordered_map>

#include "analysis/grammar_service.hpp"

namespace skribon::grammar_service {

namespace {

// Maps each colloquial conditional to its standard form; the map is built once and its keys and
// values view string literals.
const std::unordered_map<std::u32string_view, std::u32string_view>& colloquial_forms() {
    static const std::unordered_map<std::u32string_view, std::u32string_view> m = {
        {U"bysme", U"bychom"}, {U"abysme", U"abychom"}, {U"kdybysme", U"kdybychom"},
        {U"bysem", U"bych"},   {U"abysem", U"abych"},   {U"kdybysem", U"kdybych"},
    };
    return m;
}

}  // namespace

void colloquial_conditional(const GrammarText& t, std::vector<Hit>& hits) {
    const auto& forms = colloquial_forms();
    // The word list is built from the map's keys on the first call only, so `forms` is captured
    // just while that call runs.
    static const WordList colloquial = [&] {
        std::vector<std::u32string_view> keys;
        for (const auto& [form, standard] : forms) keys.push_back(form);
        return WordList(keys.begin(), keys.end());
    }();
    for (size_t i = 0; i < t.tokens.size(); ++i) {
        // Tokens inside direct speech are skipped, so only narration gets hits.
        if (!t.in(colloquial, i) || t.in_speech(i)) continue;
        auto it = forms.find(t.form(i));
        const auto& w = t.tokens[i];
        // A hit spans the token and proposes the standard form, passed through with_case_of with
        // the token's own spelling.
        hits.push_back({w.start, w.end, with_case_of(w.word, it->second)});
    }
}

}  // namespace skribon::grammar_service
