#pragma once
// Spell checking against the Czech Hunspell dictionary: one finding per unknown word occurrence,
// and correction suggestions computed on demand and kept for the life of the process.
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

    // Loads on first use (double-checked); a failed load leaves it absent for the next call.
    Dictionary& _get_dictionary();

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
    std::atomic<size_t> loads_{0};
    std::atomic<size_t> searches_{0};
};

// The note shown with a spelling finding.
std::string spelling_note(std::string_view word);

Json to_json(const std::vector<Finding>& findings);

}  // namespace skribon::spellcheck_service
