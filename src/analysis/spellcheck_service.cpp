/*
 * Spell-checks manuscript text with Hunspell. Dictionary wraps one Hunspell instance and
 * serializes every call on a mutex. When the dictionary's encoding is not UTF-8, it converts code
 * points to and from that encoding with an ICU converter. SpellChecker loads its main dictionary
 * lazily from a path prefix, and loads the foreign dictionaries from the same folder the first
 * time they are needed. check_spelling looks up each distinct word once, retries rejected words
 * with their trailing full stop, and groups words that only a foreign dictionary knows into
 * passage findings. Suggestions are cached per word, and whitelists are compiled into small
 * temporary dictionaries that reuse the main affix file.
 */
#include "analysis/spellcheck_service.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <set>
#include <unordered_map>

#include "analysis/text_model.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"
#include "core/platform.hpp"
#include "core/unicode.hpp"

namespace skribon::spellcheck_service {

namespace {

// Appends to the file name and does not replace an extension, so prefix "cs_CZ" gives "cs_CZ.aff".
fs::path with_suffix(fs::path prefix, const char* suffix) {
    prefix += suffix;
    return prefix;
}

// Throws with a readable message when the file cannot be opened or is empty, before Hunspell ever
// sees it.
void require_readable(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in || in.peek() == std::ifstream::traits_type::eof())
        throw SkribonError("Slovník pro kontrolu pravopisu nelze načíst: soubor „" +
                           platform::path_to_utf8(file.filename()) + "“ nelze přečíst.");
}

// Hunspell opens files by a narrow name. On Windows that name would be read in the ANSI code
// page, so a folder with Czech letters is handed over in the long-path form (\\?\ and UTF-8),
// which its build opens by the wide name.
std::string hunspell_path(const fs::path& file) {
#ifdef _WIN32
    return "\\\\?\\" + platform::path_to_utf8(fs::absolute(file).make_preferred());
#else
    return file.string();
#endif
}

constexpr char32_t SOFT_HYPHEN = U'\u00AD';
// Whitelists differ by manuscript; a few small dictionaries serve the pages open at one time.
constexpr size_t SMALL_DICTIONARIES = 4;

}  // namespace

// Holds one Hunspell instance and, when its encoding is not UTF-8, one ICU converter. Every use of
// either happens under mutex_.
class Dictionary {
  public:
    explicit Dictionary(const fs::path& prefix)
        : Dictionary(with_suffix(prefix, ".aff"), with_suffix(prefix, ".dic")) {}
    Dictionary(const fs::path& aff, const fs::path& dic) {
        require_readable(aff);
        require_readable(dic);
        hunspell_ =
            std::make_unique<Hunspell>(hunspell_path(aff).c_str(), hunspell_path(dic).c_str());
        std::string encoding = hunspell_->get_dic_encoding();
        // The converter stays null for a UTF-8 dictionary, and encode and decode then just convert
        // between UTF-32 and UTF-8.
        if (ucnv_compareNames(encoding.c_str(), "UTF-8") != 0) {
            UErrorCode err = U_ZERO_ERROR;
            converter_ = ucnv_open(encoding.c_str(), &err);
            if (U_FAILURE(err))
                throw SkribonError("Slovník pro kontrolu pravopisu používá neznámé kódování „" +
                                   encoding + "“.");
        }
    }
    ~Dictionary() {
        if (converter_) ucnv_close(converter_);
    }

    // Whether each word is accepted as written; one lock for the whole batch.
    std::vector<bool> lookup(const std::vector<std::u32string_view>& words) {
        std::vector<bool> out(words.size());
        std::lock_guard lock(mutex_);
        // One buffer is reused for all words of the batch.
        std::string buf;
        for (size_t i = 0; i < words.size(); ++i) {
            encode(words[i], buf);
            out[i] = hunspell_->spell(buf);
        }
        return out;
    }

    // A word in the dictionary's own encoding, as its files hold it.
    std::string encoded(std::u32string_view word) {
        std::lock_guard lock(mutex_);
        std::string out;
        encode(word, out);
        return out;
    }

    std::vector<std::vector<std::string>> analyze(const std::vector<std::u32string_view>& words) {
        std::vector<std::vector<std::string>> out(words.size());
        std::lock_guard lock(mutex_);
        std::string buf;
        for (size_t i = 0; i < words.size(); ++i) {
            encode(words[i], buf);
            // Each analysis string is decoded back to UTF-8.
            for (auto& a : hunspell_->analyze(buf)) out[i].push_back(decode(a));
        }
        return out;
    }

    std::vector<std::string> suggest(std::u32string_view word) {
        std::string buf;
        std::vector<std::string> raw;
        {
            // The lock covers only the encoding and the search; decoding the results runs after it
            // is released.
            std::lock_guard lock(mutex_);
            encode(word, buf);
            raw = hunspell_->suggest(buf);
        }
        std::vector<std::string> out;
        out.reserve(raw.size());
        for (const auto& s : raw) out.push_back(decode(s));
        return out;
    }

  private:
    // Called with mutex_ held: the converter keeps state too.
    void encode(std::u32string_view word, std::string& out) {
        if (!converter_) {
            out = to_utf8(word);
            return;
        }
        out.clear();
        for (char32_t c : word) {
            UChar u[2];
            int32_t n = 0;
            // A code point above U+FFFF becomes a UTF-16 surrogate pair. Example: U+1F600 gives
            // 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
            if (c <= 0xFFFF) {
                u[n++] = static_cast<UChar>(c);
            } else {
                u[n++] = static_cast<UChar>(0xD7C0 + (c >> 10));
                u[n++] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
            }
            char b[8];
            UErrorCode err = U_ZERO_ERROR;
            // Each character is converted on its own, so one unconvertible character affects only
            // its own byte.
            int32_t len = ucnv_fromUChars(converter_, b, sizeof b, u, n, &err);
            // A character the dictionary's code page lacks cannot be spelled right in it.
            if (U_FAILURE(err) || len <= 0) {
                out.push_back('\x1A');
            } else {
                out.append(b, static_cast<size_t>(len));
            }
        }
    }

    // Decoding stops at the first byte sequence the converter rejects, and everything before it is
    // kept.
    std::string decode(const std::string& s) {
        if (!converter_) return s;
        std::u32string text;
        const char* src = s.data();
        const char* limit = s.data() + s.size();
        while (src < limit) {
            UErrorCode err = U_ZERO_ERROR;
            UChar32 c = ucnv_getNextUChar(converter_, &src, limit, &err);
            if (U_FAILURE(err)) break;
            text.push_back(static_cast<char32_t>(c));
        }
        return to_utf8(text);
    }

    std::unique_ptr<Hunspell> hunspell_;
    UConverter* converter_ = nullptr;
    std::mutex mutex_;
};

namespace {

// Whether each word is accepted by any of the dictionaries.
std::vector<bool> accepted_by_any(const std::vector<Dictionary*>& dictionaries,
                                  const std::vector<std::u32string_view>& words) {
    // Each dictionary is asked only about the words that no earlier dictionary accepted. The loop
    // stops once all are accepted, and with no dictionaries every word stays false.
    std::vector<bool> out(words.size(), false);
    for (Dictionary* d : dictionaries) {
        std::vector<size_t> pending;
        std::vector<std::u32string_view> ask;
        for (size_t i = 0; i < words.size(); ++i)
            if (!out[i]) {
                pending.push_back(i);
                ask.push_back(words[i]);
            }
        if (ask.empty()) break;
        auto got = d->lookup(ask);
        for (size_t k = 0; k < got.size(); ++k)
            if (got[k]) out[pending[k]] = true;
    }
    return out;
}

// The foreign passages as [first, last] token indexes: at least FOREIGN_RUN_MIN_WORDS words the
// Czech dictionary rejects and a foreign one accepts, within one line. A word both know ("a",
// "to", "in") carries a passage on, and so does one word no dictionary knows (an old spelling
// such as "daß", a typo in the quotation); any other word ends it.
std::vector<std::pair<size_t, size_t>> foreign_runs(
    std::u32string_view text, const std::vector<style_service::WordToken>& tokens,
    const std::vector<char>& unknown, const std::vector<Dictionary*>& foreign) {
    std::unordered_map<std::u32string_view, size_t> index;
    std::vector<std::u32string_view> distinct;
    // word_of links each unknown token to its distinct word, so each distinct word is asked once.
    // Other tokens keep SIZE_MAX.
    std::vector<size_t> word_of(tokens.size(), SIZE_MAX);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!unknown[i]) continue;
        auto [it, inserted] = index.try_emplace(tokens[i].word, distinct.size());
        if (inserted) distinct.push_back(tokens[i].word);
        word_of[i] = it->second;
    }
    const std::vector<bool> known_abroad = accepted_by_any(foreign, distinct);
    std::unordered_map<std::u32string_view, bool> carries;
    // Known Czech words inside a passage are looked up one at a time and cached. A word that a
    // foreign dictionary also accepts carries the passage on.
    auto carries_on = [&](std::u32string_view w) {
        auto it = carries.find(w);
        if (it == carries.end()) it = carries.emplace(w, accepted_by_any(foreign, {w})[0]).first;
        return it->second;
    };
    std::vector<std::pair<size_t, size_t>> out;
    // first is SIZE_MAX while no passage is open, and last is the latest foreign word. words
    // counts foreign words only, and strangers counts consecutive words that no dictionary knows.
    size_t first = SIZE_MAX, last = 0, words = 0, strangers = 0;
    auto close = [&] {
        if (words >= FOREIGN_RUN_MIN_WORDS) out.emplace_back(first, last);
        first = SIZE_MAX;
        words = 0;
        strangers = 0;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        // A newline between this token and the previous one closes the passage. i − 1 is valid
        // here, because a passage can only be open from the second token on.
        if (first != SIZE_MAX &&
            text.substr(tokens[i - 1].end, tokens[i].start - tokens[i - 1].end).find(U'\n') !=
                std::u32string_view::npos)
            close();
        if (unknown[i] && known_abroad[word_of[i]]) {
            if (first == SIZE_MAX) first = i;
            // A passage always ends on a foreign word, so carried words after it are left out.
            last = i;
            ++words;
            strangers = 0;
            continue;
        }
        if (first == SIZE_MAX) continue;
        // A first unknown stranger is tolerated but a second in a row closes the passage. A Czech
        // word continues the passage only if it carries.
        if (unknown[i] ? ++strangers <= 1 : carries_on(tokens[i].word)) continue;
        close();
    }
    close();
    return out;
}

}  // namespace

// The prefix is asked for again at each prefix() call, so a source function may return a different
// path over time.
SpellChecker::SpellChecker(fs::path prefix)
    : prefix_source_([p = std::move(prefix)] { return p; }) {}
SpellChecker::SpellChecker(std::function<fs::path()> prefix_source)
    : prefix_source_(std::move(prefix_source)) {}
SpellChecker::~SpellChecker() = default;

fs::path SpellChecker::prefix() const { return prefix_source_(); }

bool SpellChecker::is_available() const {
    fs::path p = prefix();
    std::error_code ec;
    // The error_code overloads report a failure as absence instead of throwing.
    return fs::exists(with_suffix(p, ".aff"), ec) && fs::exists(with_suffix(p, ".dic"), ec);
}

Dictionary& SpellChecker::get_dictionary() {
    // The fast path is a plain acquire load once a dictionary is published. The second load under
    // the lock stops two threads from both loading it.
    if (Dictionary* d = dictionary_.load(std::memory_order_acquire)) return *d;
    std::lock_guard lock(dictionary_lock_);
    if (Dictionary* d = dictionary_.load(std::memory_order_relaxed)) return *d;
    auto loaded =
        std::make_unique<Dictionary>(prefix());  // throws: stays absent, next call retries
    ++loads_;
    owned_ = std::move(loaded);
    // The release store publishes the object only after owned_ holds it. Once loaded, it is kept
    // even if prefix() later names other files.
    dictionary_.store(owned_.get(), std::memory_order_release);
    return *owned_;
}

std::vector<Dictionary*> SpellChecker::foreign_dictionaries() {
    std::lock_guard lock(foreign_lock_);
    if (!foreign_loaded_) {
        // Loaded once, those that are there: without them no passage is told apart.
        fs::path dir = prefix().parent_path();
        // Each foreign dictionary sits in the same folder as the main one. A pair missing either
        // file is skipped.
        for (const char* name : FOREIGN_DICTIONARIES) {
            fs::path p = dir / name;
            std::error_code ec;
            if (!fs::exists(with_suffix(p, ".aff"), ec) || !fs::exists(with_suffix(p, ".dic"), ec))
                continue;
            try {
                foreign_.push_back(std::make_unique<Dictionary>(p));
            } catch (const std::exception&) {
                // Unreadable is as good as absent.
            }
        }
        // Set even when none loaded, so files added later are not looked for again.
        foreign_loaded_ = true;
    }
    std::vector<Dictionary*> out;
    // The pointers stay owned by foreign_.
    for (auto& d : foreign_) out.push_back(d.get());
    return out;
}

bool is_roman_numeral(std::u32string_view word) {
    // Thousands, hundreds, tens and units, each in its own canonical form.
    static const std::array<std::array<std::u32string_view, 10>, 3> DIGITS{{
        {U"", U"C", U"CC", U"CCC", U"CD", U"D", U"DC", U"DCC", U"DCCC", U"CM"},
        {U"", U"X", U"XX", U"XXX", U"XL", U"L", U"LX", U"LXX", U"LXXX", U"XC"},
        {U"", U"I", U"II", U"III", U"IV", U"V", U"VI", U"VII", U"VIII", U"IX"},
    }};
    if (word.empty()) return false;
    size_t at = 0;
    while (at < word.size() && at < 4 && word[at] == U'M') ++at;
    for (const auto& place : DIGITS) {
        size_t best = 0;
        for (const auto& d : place)
            if (d.size() > best && word.substr(at, d.size()) == d) best = d.size();
        at += best;
    }
    return at == word.size();
}

std::vector<std::u32string> run_words(std::u32string_view run) {
    std::vector<std::u32string> out;
    for (const auto& t : style_service::tokenize_words(run))
        if (t.word.size() >= MIN_WORD_LENGTH) out.emplace_back(t.word);
    return out;
}

std::string foreign_run_note(size_t words) {
    return "Cizojazyčný úsek – " +
           count_cs(static_cast<long long>(words), "slovo", "slova", "slov") +
           " za sebou český slovník nezná, anglický nebo německý ano. Jsou-li správně, přidejte "
           "je jedním klepnutím do slovníku.";
}

std::string spelling_note(std::string_view word) {
    return "Slovník nezná slovo „" + std::string(word) +
           "“ – možný překlep, nebo vlastní jméno či nové slovo.";
}

std::vector<Finding> SpellChecker::check_spelling(std::u32string_view original) {
    // Without both dictionary files there are no findings.
    if (!is_available()) return {};
    Dictionary& dictionary = get_dictionary();

    // A soft hyphen is an invisible hint where a word may break: the word is checked without
    // it, and its finding covers it whole. `origin` maps the stripped text back.
    std::u32string stripped;
    std::vector<size_t> origin;
    std::u32string_view text = original;
    if (original.find(SOFT_HYPHEN) != std::u32string_view::npos) {
        stripped.reserve(original.size());
        origin.reserve(original.size());
        for (size_t i = 0; i < original.size(); ++i) {
            if (original[i] == SOFT_HYPHEN) continue;
            stripped.push_back(original[i]);
            origin.push_back(i);
        }
        text = stripped;
    }
    auto tokens = style_service::tokenize_words(text);

    // Each distinct word is looked up once; every occurrence still gets its own finding.
    std::unordered_map<std::u32string_view, size_t> index;
    std::vector<std::u32string_view> distinct;
    std::vector<size_t> token_word(tokens.size(), SIZE_MAX);
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Words shorter than MIN_WORD_LENGTH are never checked and can never be unknown.
        if (tokens[i].word.size() < MIN_WORD_LENGTH) continue;
        auto [it, inserted] = index.try_emplace(tokens[i].word, distinct.size());
        if (inserted) distinct.push_back(tokens[i].word);
        token_word[i] = it->second;
    }
    std::vector<bool> accepted = dictionary.lookup(distinct);

    // Abbreviations ("např.", "tzv.") are in the dictionary with their full stop.
    std::unordered_map<std::u32string_view, size_t> dotted_index;
    std::vector<std::u32string> dotted;
    std::vector<size_t> token_dotted(tokens.size(), SIZE_MAX);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        if (token_word[i] == SIZE_MAX || accepted[token_word[i]]) continue;
        // Only a rejected word directly followed by '.' is retried with its full stop. The dotted
        // strings are owned here, and views of them are what get looked up.
        if (t.end >= text.size() || text[t.end] != U'.') continue;
        auto [it, inserted] = dotted_index.try_emplace(t.word, dotted.size());
        if (inserted) dotted.push_back(std::u32string(t.word) + U'.');
        token_dotted[i] = it->second;
    }
    std::vector<bool> dotted_accepted =
        dictionary.lookup(std::vector<std::u32string_view>(dotted.begin(), dotted.end()));

    // The words the dictionary rejects; chapter numbers in Roman numerals are no typos.
    std::vector<char> unknown(tokens.size(), 0);
    size_t unknown_count = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (token_word[i] == SIZE_MAX || accepted[token_word[i]]) continue;
        if (token_dotted[i] != SIZE_MAX && dotted_accepted[token_dotted[i]]) continue;
        if (is_roman_numeral(tokens[i].word)) continue;
        unknown[i] = 1;
        ++unknown_count;
    }
    std::vector<std::pair<size_t, size_t>> runs;
    // Foreign dictionaries are loaded only when enough unknown words exist to form a passage.
    if (unknown_count >= FOREIGN_RUN_MIN_WORDS)
        runs = foreign_runs(text, tokens, unknown, foreign_dictionaries());

    auto finding = [&](size_t first, size_t last) {
        size_t start = origin.empty() ? tokens[first].start : origin[tokens[first].start];
        // The end maps the last character and adds one, so soft hyphens inside the span stay
        // covered.
        size_t end = origin.empty() ? tokens[last].end : origin[tokens[last].end - 1] + 1;
        Finding f;
        f.shape = Finding::Shape::kSpelling;
        f.start = static_cast<long>(start);
        f.end = static_cast<long>(end);
        f.context = to_utf8(style_service::context_snippet(original, start, end));
        return f;
    };
    std::vector<Finding> out;
    size_t next_run = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Runs are produced in token order, so the next run can only start at the current token.
        if (next_run < runs.size() && runs[next_run].first == i) {
            // One finding for the passage, its text as written.
            auto [first, last] = runs[next_run++];
            Finding f = finding(first, last);
            f.category = FOREIGN_RUN_CATEGORY;
            f.text = to_utf8(original.substr(static_cast<size_t>(*f.start),
                                             static_cast<size_t>(*f.end - *f.start)));
            size_t words = 0;
            // The count includes unknown words that no dictionary knows, not just the foreign
            // ones.
            for (size_t k = first; k <= last; ++k) words += unknown[k];
            f.note = foreign_run_note(words);
            out.push_back(std::move(f));
            // The tokens inside the passage get no findings of their own.
            i = last;
            continue;
        }
        if (!unknown[i]) continue;
        Finding f = finding(i, i);
        f.category = "pravopis";
        // The single-word text is the token with any soft hyphens removed, while a passage's text
        // is taken from the original.
        f.text = to_utf8(tokens[i].word);
        f.note = spelling_note(f.text);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<std::string> SpellChecker::get_suggestions(const std::string& word, size_t limit) {
    if (!is_available()) return {};
    auto limited = [limit](std::vector<std::string> list) {
        if (list.size() > limit) list.resize(limit);
        return list;
    };
    {
        std::lock_guard lock(cache_lock_);
        auto it = suggestion_cache_.find(word);
        // A cached list is trimmed again to the current limit.
        if (it != suggestion_cache_.end()) return limited(it->second);
    }
    std::u32string w = from_utf8(word);
    // The search can take seconds; it runs outside the cache lock.
    std::vector<std::string> found = limited(get_dictionary().suggest(w));
    ++searches_;
    std::lock_guard lock(cache_lock_);
    // Two threads can both search the same word, and the later one simply overwrites the cached
    // list.
    suggestion_cache_[word] = found;
    return found;
}

std::vector<bool> SpellChecker::accepts(const std::vector<std::u32string_view>& words) {
    // The result always has one entry per word, all false when no dictionary is available.
    if (words.empty() || !is_available()) return std::vector<bool>(words.size(), false);
    return get_dictionary().lookup(words);
}

std::vector<std::vector<std::string>> SpellChecker::derivations(
    const std::vector<std::u32string_view>& words) {
    if (words.empty() || !is_available())
        return std::vector<std::vector<std::string>>(words.size());
    return get_dictionary().analyze(words);
}

// ---------------------------------------------------------------------------------------------
// Whitelisted words and their inflected forms

namespace {

// The checks look for membership in a fixed set of Czech letters, lower case only.
bool is_soft_consonant(char32_t c) {
    return std::u32string_view(U"šžčřcjďťň").find(c) != std::u32string_view::npos;
}
bool is_vowel(char32_t c) {
    return std::u32string_view(U"aeiouyáéíóúůýě").find(c) != std::u32string_view::npos;
}

}  // namespace

std::string default_model(std::string_view word) {
    std::u32string w = to_lower(from_utf8_lossy(word));
    std::u32string original = from_utf8_lossy(word);
    // A model is chosen from the last letter, lower-cased, and from whether the original's first
    // letter is upper case. Example: "Praha" gives "Jana" and "kniha" gives "žena". An empty
    // string means no model fits, as for "Hugo", or when the word does not end in a letter.
    if (w.empty() || !is_letter(w.back())) return "";
    bool name = is_upper(original.front());
    char32_t last = w.back();
    if (last == U'a') return name ? "Jana" : "žena";
    if (last == U'e' || last == U'ě') return name ? "Marie" : "růže";
    if (last == U'o') return name ? "" : "město";
    if (last == U'í') return name ? "" : "stavení";
    if (is_vowel(last)) return "";
    if (is_soft_consonant(last)) return name ? "Tomáš" : "stroj";
    return name ? "Petr" : "hrad";
}

std::vector<std::string> model_choices(std::string_view word) {
    std::u32string w = from_utf8_lossy(word);
    bool name = !w.empty() && is_upper(w.front());
    std::vector<std::string> out;
    // Only models whose own word has the same capitalization as the input are offered.
    for (const Model& m : MODELS)
        if (is_upper(from_utf8_lossy(m.word).front()) == name) out.emplace_back(m.word);
    return out;
}

const std::map<std::string, std::string>& SpellChecker::model_flags() {
    // Called with small_lock_ held.
    if (model_flags_read_) return model_flags_;
    Dictionary& dictionary = get_dictionary();
    std::map<std::string, std::string> wanted;  // "model/" in the file's encoding -> model
    for (const Model& m : MODELS)
        wanted[dictionary.encoded(from_utf8(std::string(m.word))) + "/"] = std::string(m.word);
    std::ifstream in(with_suffix(prefix(), ".dic"), std::ios::binary);
    std::string line;
    // The read stops once every model has flags. For each model, only its first matching line
    // counts.
    while (std::getline(in, line) && model_flags_.size() < wanted.size()) {
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        auto it = wanted.find(line.substr(0, slash + 1));
        if (it == wanted.end() || model_flags_.count(it->second)) continue;
        // The flags end at a space, tab or CR, so morphological fields and CRLF endings are cut
        // off. Example: "žena/ABC po:noun" gives "ABC". A model with no line gets no entry.
        size_t end = line.find_first_of(" \t\r", slash + 1);
        model_flags_[it->second] =
            line.substr(slash + 1, end == std::string::npos ? end : end - slash - 1);
    }
    // Marked read even if the file could not be opened, so it is not read again.
    model_flags_read_ = true;
    return model_flags_;
}

std::vector<bool> SpellChecker::accepted_by_whitelist(const std::vector<std::u32string>& words,
                                                      const std::vector<InflectedWord>& whitelist) {
    std::vector<bool> out(words.size(), false);
    if (words.empty() || whitelist.empty() || !is_available()) return out;
    Dictionary& dictionary = get_dictionary();

    std::shared_ptr<Dictionary> small;
    {
        std::lock_guard lock(small_lock_);
        const auto& flags = model_flags();
        // The small dictionary's word list, one "word/flags" line each, sorted: also its key.
        std::set<std::string> lines;
        for (const auto& e : whitelist) {
            std::u32string w = from_utf8_lossy(trim_utf8(e.word));
            // Words left empty after trimming, or holding any character that is_token_char
            // rejects, are skipped.
            if (w.empty() || !std::all_of(w.begin(), w.end(), is_token_char)) continue;
            std::string line = dictionary.encoded(w);
            auto it = flags.find(e.model);
            // Without known or non-empty flags for its model, a word is added bare and accepted
            // only as written.
            if (it != flags.end() && !it->second.empty()) line += "/" + it->second;
            lines.insert(std::move(line));
        }
        if (lines.empty()) return out;
        // The key is exactly the .dic content: a count line, then the sorted lines. Identical
        // whitelists therefore share one dictionary.
        std::string key = std::to_string(lines.size()) + "\n";
        for (const auto& l : lines) key += l + "\n";
        for (auto it = small_dictionaries_.begin(); it != small_dictionaries_.end(); ++it) {
            if (it->first != key) continue;
            small = it->second;
            // A hit is rotated to the back, so the front always holds the least recently used
            // dictionary.
            std::rotate(it, it + 1, small_dictionaries_.end());
            break;
        }
        if (!small) {
            fs::path pattern = platform::make_temp_file("skribon-whitelist-");
            // Without a temporary file the whole batch is reported as not accepted.
            if (pattern.empty()) return out;
            {
                std::ofstream dic(pattern, std::ios::binary | std::ios::trunc);
                dic << key;
            }
            try {
                // The main affix file is paired with the temporary word list. The file is removed
                // whether or not loading succeeds.
                small = std::make_shared<Dictionary>(with_suffix(prefix(), ".aff"), pattern);
            } catch (...) {
                std::error_code ec;
                fs::remove(pattern, ec);
                throw;
            }
            std::error_code ec;
            fs::remove(pattern, ec);  // Hunspell has read it whole
            small_dictionaries_.emplace_back(std::move(key), small);
            // Past SMALL_DICTIONARIES entries, the least recently used one is dropped.
            if (small_dictionaries_.size() > SMALL_DICTIONARIES)
                small_dictionaries_.erase(small_dictionaries_.begin());
        }
    }
    // The lookup runs outside small_lock_. The shared_ptr keeps the dictionary alive even if
    // another call evicts it meanwhile.
    return small->lookup(std::vector<std::u32string_view>(words.begin(), words.end()));
}

Json to_json(const std::vector<Finding>& findings) {
    // Each finding becomes one element, in order, and an empty list gives an empty array.
    Json j = Json::array();
    for (const auto& f : findings) j.push_back(skribon::to_json(f));
    return j;
}

}  // namespace skribon::spellcheck_service
