/*
 * Builds the dismissal key of a finding, drops findings whose key has been dismissed, and carries
 * stored keys across an edit of the text. make_key joins category, paragraph, offset and
 * normalised text with '|'. filter stamps every finding's key before erasing, so the findings that
 * survive carry their keys. carry_keys parses each stored key back into its parts, follows the
 * paragraph alignment and the character diff of the two texts, and reports only the keys that
 * change or disappear.
 */
#include "analysis/finding_keys.hpp"

#include <algorithm>

#include "core/paragraph_alignment.hpp"
#include "core/unicode.hpp"

namespace skribon::dismiss_service {

namespace {
// Writes "None" for an absent number; number_of reads "None" back as absent.
std::string number_or_none(std::optional<long> v) { return v ? std::to_string(*v) : "None"; }

void filter(std::vector<Finding>& findings, const std::set<std::string>& dismissed) {
    for (auto& f : findings) f.key = make_key(f);
    // erase_if keeps the survivors in their order; *f.key is always set by the loop just above.
    std::erase_if(findings, [&](const Finding& f) { return dismissed.count(*f.key) > 0; });
}
}  // namespace

std::string make_key(std::string_view category, std::optional<long> para,
                     std::optional<long> para_offset, std::string_view text) {
    std::string key(category);
    key += '|';
    key += number_or_none(para);
    key += '|';
    key += number_or_none(para_offset);
    key += '|';
    // Only the text is normalised: it is decoded lossily, trimmed and lower-cased, so " Byl" and
    // "byl" give the same key, while the category is copied as is.
    key += to_utf8(to_lower(trim(from_utf8_lossy(text))));
    return key;
}

std::string make_key(const Finding& f) {
    return make_key(f.category, f.para, f.para_offset, f.text);
}

void apply_dismissals(style_service::StyleResults& r, const std::set<std::string>& dismissed) {
    // Each located list named in STYLE_CHECKS is filtered in place inside the results.
    for (const auto& check : style_service::STYLE_CHECKS) filter(check.located(r), dismissed);
}

void apply_dismissals(std::vector<Finding>& findings, const std::set<std::string>& dismissed) {
    filter(findings, dismissed);
}

namespace {

struct ParsedKey {
    std::string category;
    std::optional<long> para, offset;
    std::string text;
};

// Reads only ASCII digits, so "12" gives 12. "None", an empty field, a sign or any other character
// gives absent.
std::optional<long> number_of(std::string_view s) {
    if (s == "None" || s.empty()) return std::nullopt;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Splits at the first three '|' characters. The category ends at the first one, and the text is
// everything after the third, so the text may itself contain '|'.
std::optional<ParsedKey> parse_key(const std::string& key) {
    size_t a = key.find('|');
    if (a == std::string::npos) return std::nullopt;
    size_t b = key.find('|', a + 1);
    if (b == std::string::npos) return std::nullopt;
    size_t c = key.find('|', b + 1);
    if (c == std::string::npos) return std::nullopt;
    ParsedKey k{key.substr(0, a), number_of(std::string_view(key).substr(a + 1, b - a - 1)),
                number_of(std::string_view(key).substr(b + 1, c - b - 1)), key.substr(c + 1)};
    // A para field that is neither digits nor "None" rejects the whole key; a bad offset field is
    // only read as absent.
    if (!k.para && key.substr(a + 1, b - a - 1) != "None") return std::nullopt;
    return k;
}

// Whether the finding's stored text stands at `offset` of the paragraph (as the key holds it:
// trimmed, lower-cased, a shortened text ending in "…" compared by its stored part).
bool found_at(std::u32string_view paragraph, size_t offset, std::u32string_view key_text) {
    // An offset past the end of the paragraph can never match.
    if (offset > paragraph.size()) return false;
    std::u32string want(key_text);
    // A trailing ellipsis is dropped, so only the stored part of a shortened text is compared.
    if (!want.empty() && want.back() == U'…') want.pop_back();
    std::u32string_view rest = paragraph.substr(offset);
    size_t lead = 0;
    while (lead < rest.size() && is_blank(rest.substr(lead, 1))) ++lead;
    // If fewer than want.size() characters remain, the shorter view cannot equal want.
    rest = rest.substr(lead, want.size());
    return to_lower(rest) == want;
}

}  // namespace

std::vector<std::pair<std::string, std::optional<std::string>>> carry_keys(
    std::u32string_view old_text, std::u32string_view new_text, const std::set<std::string>& keys) {
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    // With no keys, or with identical texts, nothing moves and the list is empty.
    if (keys.empty() || old_text == new_text) return out;
    // Paragraph numbers in keys count the parts between "\n\n" separators, so both texts are split
    // the same way.
    std::vector<std::u32string_view> olds = split_exact(old_text, U"\n\n");
    std::vector<std::u32string_view> news = split_exact(new_text, U"\n\n");
    auto aligned = alignment::align_paragraphs(olds, news);
    // Inverts old_of_new. A value of -1 means the old paragraph has no counterpart in the new
    // text.
    std::vector<long> new_of_old(olds.size(), -1);
    for (size_t j = 0; j < news.size(); ++j)
        if (aligned.old_of_new[j] >= 0)
            new_of_old[static_cast<size_t>(aligned.old_of_new[j])] = long(j);

    for (const auto& key : keys) {
        auto k = parse_key(key);
        // Keys that cannot be parsed, or that have no paragraph, are not reported at all.
        if (!k || !k->para) continue;  // not tied to a paragraph: stays as it is
        size_t p = static_cast<size_t>(*k->para);
        if (p >= olds.size()) continue;  // names no paragraph of this text: left alone
        long q = new_of_old[p];
        // The paragraph is gone, so the key is reported with no replacement.
        if (q < 0) {
            out.emplace_back(key, std::nullopt);
            continue;
        }
        std::optional<long> offset = k->offset;
        std::u32string key_text = from_utf8_lossy(k->text);
        if (offset) {
            std::u32string_view before = olds[p], after = news[static_cast<size_t>(q)];
            size_t at = static_cast<size_t>(*offset);
            // An unchanged paragraph keeps its offset without running the character diff.
            if (before != after)
                at = alignment::map_position(alignment::diff_chars(before, after), at);
            // A finding whose text stood where its key says must stand at the new place too;
            // one whose shown text is not the text itself moves by position alone.
            if (found_at(before, static_cast<size_t>(*offset), key_text) &&
                !found_at(after, at, key_text)) {
                out.emplace_back(key, std::nullopt);
                continue;
            }
            // The key now uses the mapped offset; a key with no offset skips this block and keeps
            // none.
            offset = static_cast<long>(at);
        }
        std::string moved = make_key(k->category, q, offset, k->text);
        // Only changed keys are returned. For example, key "x|2|5|word", whose unchanged paragraph
        // 2 became paragraph 3, yields "x|3|5|word".
        if (moved != key) out.emplace_back(key, moved);
    }
    return out;
}

}  // namespace skribon::dismiss_service
