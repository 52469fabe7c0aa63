#include "analysis/spellcheck_service.hpp"

#include <hunspell/hunspell.hxx>
#include <unicode/ucnv.h>

#include <fstream>
#include <unordered_map>

#include "core/error.hpp"
#include "core/unicode.hpp"
#include "analysis/text_model.hpp"

namespace skribon::spellcheck_service {

namespace {

fs::path with_suffix(fs::path prefix, const char* suffix) {
    prefix += suffix;
    return prefix;
}

void require_readable(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in || in.peek() == std::ifstream::traits_type::eof())
        throw SkribonError("Slovník pro kontrolu pravopisu nelze načíst: soubor „" +
                           file.filename().string() + "“ nelze přečíst.");
}

}  // namespace

class Dictionary {
public:
    explicit Dictionary(const fs::path& prefix) {
        fs::path aff = with_suffix(prefix, ".aff");
        fs::path dic = with_suffix(prefix, ".dic");
        require_readable(aff);
        require_readable(dic);
        hunspell_ = std::make_unique<Hunspell>(aff.string().c_str(), dic.string().c_str());
        std::string encoding = hunspell_->get_dic_encoding();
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
        std::string buf;
        for (size_t i = 0; i < words.size(); ++i) {
            encode(words[i], buf);
            out[i] = hunspell_->spell(buf);
        }
        return out;
    }

    std::vector<std::string> suggest(std::u32string_view word) {
        std::string buf;
        std::vector<std::string> raw;
        {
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
            if (c <= 0xFFFF) {
                u[n++] = static_cast<UChar>(c);
            } else {
                u[n++] = static_cast<UChar>(0xD7C0 + (c >> 10));
                u[n++] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
            }
            char b[8];
            UErrorCode err = U_ZERO_ERROR;
            int32_t len = ucnv_fromUChars(converter_, b, sizeof b, u, n, &err);
            // A character the dictionary's code page lacks cannot be spelled right in it.
            if (U_FAILURE(err) || len <= 0) {
                out.push_back('\x1A');
            } else {
                out.append(b, static_cast<size_t>(len));
            }
        }
    }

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

SpellChecker::SpellChecker(fs::path prefix)
    : prefix_source_([p = std::move(prefix)] { return p; }) {}
SpellChecker::SpellChecker(std::function<fs::path()> prefix_source)
    : prefix_source_(std::move(prefix_source)) {}
SpellChecker::~SpellChecker() = default;

fs::path SpellChecker::prefix() const { return prefix_source_(); }

bool SpellChecker::is_available() const {
    fs::path p = prefix();
    std::error_code ec;
    return fs::exists(with_suffix(p, ".aff"), ec) && fs::exists(with_suffix(p, ".dic"), ec);
}

Dictionary& SpellChecker::_get_dictionary() {
    if (Dictionary* d = dictionary_.load(std::memory_order_acquire)) return *d;
    std::lock_guard lock(dictionary_lock_);
    if (Dictionary* d = dictionary_.load(std::memory_order_relaxed)) return *d;
    auto loaded = std::make_unique<Dictionary>(prefix());  // throws: stays absent, next call retries
    ++loads_;
    owned_ = std::move(loaded);
    dictionary_.store(owned_.get(), std::memory_order_release);
    return *owned_;
}

std::string spelling_note(std::string_view word) {
    return "Hunspell nezná slovo \"" + std::string(word) +
           "\" - možný překlep, nebo vlastní jméno/neologismus.";
}

std::vector<Finding> SpellChecker::check_spelling(std::u32string_view text) {
    if (!is_available()) return {};
    Dictionary& dictionary = _get_dictionary();
    auto tokens = style_service::tokenize_words(text);

    // Each distinct word is looked up once; every occurrence still gets its own finding.
    std::unordered_map<std::u32string_view, size_t> index;
    std::vector<std::u32string_view> distinct;
    std::vector<size_t> token_word(tokens.size(), SIZE_MAX);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].word.size() < MIN_WORD_LENGTH) continue;
        auto [it, inserted] = index.try_emplace(tokens[i].word, distinct.size());
        if (inserted) distinct.push_back(tokens[i].word);
        token_word[i] = it->second;
    }
    std::vector<bool> accepted = dictionary.lookup(distinct);

    std::vector<Finding> out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (token_word[i] == SIZE_MAX || accepted[token_word[i]]) continue;
        const auto& t = tokens[i];
        Finding f;
        f.shape = Finding::Shape::kSpelling;
        f.category = "pravopis";
        f.text = to_utf8(t.word);
        f.start = static_cast<long>(t.start);
        f.end = static_cast<long>(t.end);
        f.context = to_utf8(style_service::_context_snippet(text, t.start, t.end));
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
        if (it != suggestion_cache_.end()) return limited(it->second);
    }
    std::u32string w = from_utf8(word);
    // The search can take seconds; it runs outside the cache lock.
    std::vector<std::string> found = limited(_get_dictionary().suggest(w));
    ++searches_;
    std::lock_guard lock(cache_lock_);
    suggestion_cache_[word] = found;
    return found;
}

Json to_json(const std::vector<Finding>& findings) {
    Json j = Json::array();
    for (const auto& f : findings) j.push_back(skribon::to_json(f));
    return j;
}

}  // namespace skribon::spellcheck_service
