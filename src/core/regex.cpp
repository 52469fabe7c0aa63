// Runs regular expressions over UTF-32 text with PCRE2, whose 32-bit code units make char32_t
// strings its subject directly. translate_pattern first rewrites \s, \w, \d and their negations,
// and \b and \B, into explicit Unicode classes and lookarounds, and Regex compiles the result with
// UTF and UCP and tries JIT. search, match_at and full_match each create match data and call run
// once; find_all loops run past empty matches, and split cuts the text between find_all's matches.
// Compile and match errors throw SkribonError.
#define PCRE2_CODE_UNIT_WIDTH 32
#include "core/regex.hpp"

#include <pcre2.h>

#include "core/error.hpp"
#include "core/unicode.hpp"

namespace skribon {

namespace {

// Members without brackets, so translate_pattern can insert them into a set already open or wrap
// them in one of its own.
constexpr std::u32string_view SPACE_MEMBERS =
    U"\\t-\\r\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    U"\\x{202F}\\x{205F}\\x{3000}";
constexpr std::u32string_view WORD_MEMBERS = U"\\p{L}\\p{N}_";
constexpr std::u32string_view DIGIT_MEMBERS = U"\\p{Nd}";

}  // namespace

// Tracks whether it is inside a [...] set; "\w+" becomes "[\p{L}\p{N}_]+", and "[\d.]" becomes
// "[\p{Nd}.]".
std::u32string translate_pattern(std::u32string_view p) {
    const std::u32string W = U"[" + std::u32string(WORD_MEMBERS) + U"]";
    std::u32string out;
    bool in_class = false;
    for (size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        // Every escape is copied as a pair, so "\[" never opens a set; a lone trailing backslash
        // falls through and is copied as is.
        if (c == U'\\' && i + 1 < p.size()) {
            char32_t n = p[++i];
            std::u32string_view members;
            bool negated = false;
            switch (n) {
                case U's': members = SPACE_MEMBERS; break;
                case U'S': members = SPACE_MEMBERS, negated = true; break;
                case U'w': members = WORD_MEMBERS; break;
                case U'W': members = WORD_MEMBERS, negated = true; break;
                case U'd': members = DIGIT_MEMBERS; break;
                case U'D': members = DIGIT_MEMBERS, negated = true; break;
                case U'b':
                    if (!in_class) {
                        // \b as a lookaround: a word character on one side and none on the other,
                        // with word meaning the class W above.
                        out += U"(?:(?<=" + W + U")(?!" + W + U")|(?<!" + W + U")(?=" + W + U"))";
                        continue;
                    }
                    break;
                case U'B':
                    if (!in_class) {
                        out += U"(?:(?<=" + W + U")(?=" + W + U")|(?<!" + W + U")(?!" + W + U"))";
                        continue;
                    }
                    break;
                default: break;
            }
            // Escapes other than those above, and \b or \B inside a set, are copied unchanged.
            if (members.empty()) {
                out.push_back(c);
                out.push_back(n);
                continue;
            }
            if (!in_class) {
                out += negated ? U"[^" : U"[";
                out += members;
                out += U"]";
            } else if (!negated) {
                out += members;
            } else if (n == U'W' || n == U'D') {
                // With UCP, PCRE2's own \W and \D are exactly the complements of the classes above.
                out.push_back(c);
                out.push_back(n);
            } else {
                // A negated space class cannot be spelled as members inside a set, so \S there is
                // refused with an error.
                throw SkribonError("Vzor nepodporuje \\S uvnitř množiny znaků.");
            }
            continue;
        }
        if (!in_class && c == U'[') {
            in_class = true;
            out.push_back(c);
            // A "]" right after "[" or "[^" is a literal member.
            if (i + 1 < p.size() && p[i + 1] == U'^') out.push_back(p[++i]);
            if (i + 1 < p.size() && p[i + 1] == U']') out.push_back(p[++i]);
            continue;
        }
        // A "]" ends the set only after the literal "]" cases above were consumed.
        if (in_class && c == U']') in_class = false;
        out.push_back(c);
    }
    return out;
}

// Owns the compiled pattern; pcre2_code_free does nothing on a null code.
struct Regex::Impl {
    pcre2_code* code = nullptr;
    ~Impl() { pcre2_code_free(code); }
};

Regex::Regex(std::u32string_view pattern, unsigned flags) : impl_(std::make_unique<Impl>()) {
    std::u32string translated = translate_pattern(pattern);
    // PCRE2_MATCH_INVALID_UTF lets a subject with invalid code points, such as lone surrogates, be
    // searched instead of rejected with an error.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (flags & kIgnoreCase) options |= PCRE2_CASELESS;
    if (flags & kMultiline) options |= PCRE2_MULTILINE;
    if (flags & kDotAll) options |= PCRE2_DOTALL;
    int err = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                options, &err, &offset, nullptr);
    if (!impl_->code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, 256);
        std::u32string m(reinterpret_cast<char32_t*>(msg));
        // The message quotes the original pattern, not the translated one, so it matches what the
        // caller wrote.
        throw SkribonError("Chybný vzor: " + to_utf8(m) + " (" + to_utf8(pattern) + ")");
    }
    pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter on failure
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

namespace {

// Frees the match data on every exit, including when run throws; sized from the pattern, so its
// ovector holds every group.
struct MatchData {
    pcre2_match_data* md;
    explicit MatchData(const pcre2_code* code)
        : md(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(md); }
};

std::optional<RegexMatch> run(const pcre2_code* code, std::u32string_view text, size_t pos,
                              uint32_t options, pcre2_match_data* md) {
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), pos,
                         options, md, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(rc, msg, 256);
        throw SkribonError("Chyba při hledání vzoru: " +
                           to_utf8(std::u32string(reinterpret_cast<char32_t*>(msg))));
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    uint32_t count = pcre2_get_ovector_count(md);
    RegexMatch m;
    m.start = ov[0];
    m.end = ov[1];
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    for (uint32_t g = 1; g <= groups; ++g) {
        // Groups past rc were not set in this match: for "(a)|(b)" matching "a", rc is 2, so group
        // 2 becomes the npos pair, while for "b" group 1 is PCRE2_UNSET and becomes the npos pair.
        if (g < count && g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET)
            m.groups.emplace_back(ov[2 * g], ov[2 * g + 1]);
        else
            m.groups.emplace_back(std::u32string_view::npos, std::u32string_view::npos);
    }
    return m;
}

}  // namespace

std::optional<RegexMatch> Regex::search(std::u32string_view text, size_t pos) const {
    // A start past the end returns nullopt instead of a PCRE2 offset error.
    if (pos > text.size()) return std::nullopt;
    MatchData md(impl_->code);
    return run(impl_->code, text, pos, 0, md.md);
}

std::optional<RegexMatch> Regex::match_at(std::u32string_view text, size_t pos) const {
    if (pos > text.size()) return std::nullopt;
    MatchData md(impl_->code);
    return run(impl_->code, text, pos, PCRE2_ANCHORED, md.md);
}

bool Regex::full_match(std::u32string_view text) const {
    MatchData md(impl_->code);
    auto m = run(impl_->code, text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, md.md);
    return m.has_value();
}

std::vector<RegexMatch> Regex::find_all(std::u32string_view text) const {
    std::vector<RegexMatch> out;
    MatchData md(impl_->code);
    size_t pos = 0;
    bool last_empty = false;
    // For "x*" on "ab" this gives three empty matches, at 0, 1 and 2; after each, the anchored
    // non-empty try fails and pos moves one code point.
    while (pos <= text.size()) {
        std::optional<RegexMatch> m;
        if (last_empty) {
            // After an empty match, look for a non-empty one at the same place first.
            m = run(impl_->code, text, pos, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, md.md);
            if (!m) {
                if (pos >= text.size()) break;
                ++pos;
                last_empty = false;
                continue;
            }
        } else {
            m = run(impl_->code, text, pos, 0, md.md);
            if (!m) break;
        }
        last_empty = m->start == m->end;
        pos = m->end;
        out.push_back(std::move(*m));
    }
    return out;
}

std::vector<std::u32string_view> Regex::split(std::u32string_view text) const {
    std::vector<std::u32string_view> out;
    size_t last = 0;
    // For "," on "a,,b" the pieces are "a", "" and "b"; they are views into `text` and live only
    // as long as it.
    for (const auto& m : find_all(text)) {
        out.push_back(text.substr(last, m.start - last));
        last = m.end;
    }
    out.push_back(text.substr(last));
    return out;
}

}  // namespace skribon
