#pragma once
// The program's spell checker: the dictionary runtime/hunspell/cs_CZ under the project directory,
// loaded once and shared by every request and command.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/spellcheck_service.hpp"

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

}  // namespace skribon::spelling
