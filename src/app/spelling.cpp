#include "app/spelling.hpp"

#include "core/unicode.hpp"
#include "store/paths.hpp"

namespace skribon::spelling {

std::filesystem::path dictionary_prefix() { return paths::hunspell_dir() / "cs_CZ"; }

spellcheck_service::SpellChecker& default_checker() {
    static spellcheck_service::SpellChecker checker{std::function(dictionary_prefix)};
    return checker;
}

bool is_available() { return default_checker().is_available(); }

spellcheck_service::SpellChecker* dictionary_if_available() {
    return is_available() ? &default_checker() : nullptr;
}

std::vector<Finding> check_spelling(std::u32string_view text) {
    return default_checker().check_spelling(text);
}

std::vector<Finding> check_spelling(std::string_view utf8_text) {
    return default_checker().check_spelling(from_utf8(utf8_text));
}

std::vector<std::string> get_suggestions(const std::string& word, size_t limit) {
    return default_checker().get_suggestions(word, limit);
}

}  // namespace skribon::spelling
