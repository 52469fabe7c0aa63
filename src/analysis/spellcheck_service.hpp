#pragma once
// Spell checking against the Czech Hunspell dictionary: one finding per unknown word occurrence,
// and correction suggestions computed on demand and kept for the life of the process.
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"

namespace skribon::spellcheck_service {

namespace fs = std::filesystem;

inline constexpr size_t MIN_WORD_LENGTH = 2;
inline constexpr size_t SUGGESTION_LIMIT = 5;
// A passage in English or German: this many consecutive words the Czech dictionary rejects and
// a foreign one accepts are one finding, not one per word.
inline constexpr size_t FOREIGN_RUN_MIN_WORDS = 3;
inline constexpr const char* FOREIGN_RUN_CATEGORY = "cizi_jazyk";
// The foreign dictionaries, looked for beside the Czech one (same directory, these names).
inline constexpr std::array<const char*, 2> FOREIGN_DICTIONARIES{"en_US", "de_DE"};

// An upper-case Roman numeral as chapters are numbered: "IV", "XXXVII", "MCMXIV".
bool is_roman_numeral(std::u32string_view word);
// The words of a foreign passage's finding that the whitelist takes one by one.
std::vector<std::u32string> run_words(std::u32string_view run);

// A whitelisted word and the dictionary word whose endings it takes; an empty model: the word
// does not inflect.
struct InflectedWord {
    std::string word;
    std::string model;
};

// The models a writer can choose from, each with the kind of word it stands for.
struct Model {
    std::string_view word;
    std::string_view description;
};
inline constexpr std::array<Model, 12> MODELS{{
    {"Petr", "mužské jméno"},
    {"Tomáš", "mužské jméno na měkkou souhlásku"},
    {"Honza", "mužské jméno na -a"},
    {"Jana", "ženské jméno"},
    {"Nikola", "jméno mužské i ženské na -a"},
    {"Marie", "ženské jméno na -e"},
    {"hrad", "rod mužský neživotný"},
    {"stroj", "rod mužský na měkkou souhlásku"},
    {"žena", "rod ženský"},
    {"růže", "rod ženský na -e"},
    {"město", "rod střední"},
    {"stavení", "rod střední na -í"},
}};

// The model a word gets unless the writer picks another: by its ending and capitalisation.
std::string default_model(std::string_view word);
// The models offered for a word: those of its capitalisation (names for a capital letter).
std::vector<std::string> model_choices(std::string_view word);

// A loaded dictionary. Hunspell objects keep scratch state while they work, so every call on
// one is serialised by its own lock.
class Dictionary;

// The process-wide state (dictionary, its loading lock, the suggestion cache) bound to one
// dictionary prefix (the path without ".aff"/".dic"). The program keeps one instance; tests make
// their own.
class SpellChecker {
  public:
    explicit SpellChecker(fs::path prefix);
    // The prefix is asked for at each call, so a dictionary installed later is found.
    explicit SpellChecker(std::function<fs::path()> prefix_source);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Both dictionary files exist; tested afresh at every call.
    bool is_available() const;
    std::vector<Finding> check_spelling(std::u32string_view text);
    std::vector<std::string> get_suggestions(const std::string& word,
                                             size_t limit = SUGGESTION_LIMIT);

    // Whether each word is accepted as written (all false without the dictionary).
    std::vector<bool> accepts(const std::vector<std::u32string_view>& words);
    // How the dictionary derives each word: one entry per way, " st:STEM fl:FLAG..." as Hunspell
    // describes it (the stem it is listed under and the affix flags applied).
    std::vector<std::vector<std::string>> derivations(
        const std::vector<std::u32string_view>& words);

    // Whether each of `words` is a form of a whitelisted word: checked against a small
    // dictionary of the same affix file holding the whitelisted words with their models' affix
    // flags. The shared dictionary is never changed (it serves every manuscript).
    std::vector<bool> accepted_by_whitelist(const std::vector<std::u32string>& words,
                                            const std::vector<InflectedWord>& whitelist);

    // Loads on first use (double-checked); a failed load leaves it absent for the next call.
    Dictionary& get_dictionary();
    // The foreign dictionaries found beside the Czech one, loaded on first use; none without
    // their files.
    std::vector<Dictionary*> foreign_dictionaries();

    // For tests and measurements: how often the dictionary was loaded and suggestions searched.
    size_t load_count() const { return loads_.load(); }
    size_t search_count() const { return searches_.load(); }

  private:
    fs::path prefix() const;

    std::function<fs::path()> prefix_source_;
    std::atomic<Dictionary*> dictionary_{nullptr};
    std::unique_ptr<Dictionary> owned_;
    std::mutex dictionary_lock_;
    std::map<std::string, std::vector<std::string>> suggestion_cache_;
    std::mutex cache_lock_;
    // The affix flags of the models, read from the dictionary file once.
    const std::map<std::string, std::string>& model_flags();
    std::map<std::string, std::string> model_flags_;
    bool model_flags_read_ = false;
    // Small dictionaries by their word list, the most recently used last.
    std::vector<std::pair<std::string, std::shared_ptr<Dictionary>>> small_dictionaries_;
    std::mutex small_lock_;
    std::vector<std::unique_ptr<Dictionary>> foreign_;
    bool foreign_loaded_ = false;
    std::mutex foreign_lock_;
    std::atomic<size_t> loads_{0};
    std::atomic<size_t> searches_{0};
};

// The note shown with a spelling finding.
std::string spelling_note(std::string_view word);
// The note of a foreign passage's finding.
std::string foreign_run_note(size_t words);

Json to_json(const std::vector<Finding>& findings);

}  // namespace skribon::spellcheck_service
