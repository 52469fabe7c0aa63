#pragma once
// The program's spell checker: the dictionary runtime/hunspell/cs_CZ under the project directory,
// loaded once and shared by every request and command.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/spellcheck_service.hpp"
#include "analysis/synonym_forms.hpp"

namespace skribon::spelling {

// The dictionary path without extension.
std::filesystem::path dictionary_prefix();

spellcheck_service::SpellChecker& default_checker();
// The checker when its dictionary is installed, for the analyses that need one; else null.
spellcheck_service::SpellChecker* dictionary_if_available();

bool is_available();
std::vector<Finding> check_spelling(std::u32string_view text);
std::vector<Finding> check_spelling(std::string_view utf8_text);
std::vector<std::string> get_suggestions(const std::string& word,
                                         size_t limit = spellcheck_service::SUGGESTION_LIMIT);

// The thesaurus's synonyms of a lower-case word in its form (see synonym_forms). Nothing when the
// word has none, or the thesaurus (generated at build time beside the pages' scripts) is missing.
std::optional<synonym_forms::SynonymOffer> synonyms_of(std::u32string_view lower_word);

}  // namespace skribon::spelling
