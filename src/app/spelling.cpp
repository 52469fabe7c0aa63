/*
 * Holds one process-wide spell checker, built on first use from the dictionary prefix. Every
 * check, suggestion and synonym request goes through it. The synonym thesaurus is read once from
 * the pages' synonyms_cs.js script, trying the generated static directory before the program's
 * own. The dictionary's affix rules are parsed only when a thesaurus was found. Without a
 * thesaurus, synonyms_of answers nothing.
 */
#include "app/spelling.hpp"

#include <mutex>

#include "core/files.hpp"
#include "core/unicode.hpp"
#include "store/paths.hpp"

namespace skribon::spelling {

std::filesystem::path dictionary_prefix() { return paths::hunspell_dir() / "cs_CZ"; }

spellcheck_service::SpellChecker& default_checker() {
    // A function-local static is initialised exactly once, on the first call, even when several
    // threads call at the same time.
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

// The UTF-8 overload decodes to code points and then uses the same checker as the other overload.
std::vector<Finding> check_spelling(std::string_view utf8_text) {
    return default_checker().check_spelling(from_utf8(utf8_text));
}

std::vector<std::string> get_suggestions(const std::string& word, size_t limit) {
    return default_checker().get_suggestions(word, limit);
}

namespace {

// Empty when missing: the synonyms are an extra the page does without.
std::string file_text(const std::filesystem::path& path) {
    return files::read_bytes(path).value_or(std::string{});
}

struct Thesaurus {
    synonym_forms::AffixRules rules;
    synonym_forms::Thesaurus words;
};

// Read once: the affix rules and the thesaurus do not change while the program runs. The
// thesaurus is the data string of the script the pages load ("…})(\"slovo:výraz|…\");").
const Thesaurus& thesaurus() {
    static Thesaurus loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // The first directory whose script yields the data string wins; an empty path or an
        // unusable file moves on to the next directory.
        for (const auto& dir : {paths::generated_static_dir(), paths::static_dir()}) {
            if (dir.empty()) continue;
            const std::string script = file_text(dir / "synonyms_cs.js");
            // Both searches use rfind, so the last opener and the last terminator are taken. The
            // +4 skips the four characters of the opener; for example, a script ending
            // `})("a:b|c");` yields `a:b|c`. A terminator found before the opener rejects the
            // file.
            const size_t open = script.rfind("})(\"");
            const size_t close = script.rfind("\");");
            if (open == std::string::npos || close == std::string::npos || close < open) continue;
            loaded.words = synonym_forms::parse_thesaurus(
                std::string_view(script).substr(open + 4, close - open - 4));
            break;
        }
        std::filesystem::path aff = dictionary_prefix();
        aff += ".aff";
        // The affix rules are left default when no thesaurus was read; synonyms_of then returns
        // before using them.
        if (!loaded.words.empty()) loaded.rules = synonym_forms::AffixRules::parse(file_text(aff));
    });
    return loaded;
}

}  // namespace

std::optional<synonym_forms::SynonymOffer> synonyms_of(std::u32string_view lower_word) {
    const Thesaurus& t = thesaurus();
    // Returns early without touching the checker, so a missing thesaurus never loads the
    // dictionary here.
    if (t.words.empty()) return std::nullopt;
    return synonym_forms::offer(default_checker(), t.rules, t.words, lower_word);
}

}  // namespace skribon::spelling
