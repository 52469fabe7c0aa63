// Name consistency: capitalised words in mid-sentence, grouped by a crude stem so that declined
// forms of one name fall together; different but very similar stems are reported together.
#include <unicode/uchar.h>

#include <bit>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "core/unicode.hpp"
#include "analysis/indel.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"

namespace skribon::style_service {

namespace {

bool ends_with(std::u32string_view s, std::u32string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The Unicode Uppercase property: capital letters and a few others such as the capital Roman
// numerals; a titlecase letter is not upper-case.
bool has_uppercase_property(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

}  // namespace

std::u32string _strip_case_suffix(std::u32string_view word, size_t min_stem_len) {
    for (const auto& suffix : NAME_CASE_SUFFIXES)
        if (ends_with(word, suffix) && word.size() - suffix.size() >= min_stem_len)
            return std::u32string(word.substr(0, word.size() - suffix.size()));
    return std::u32string(word);
}

std::u32string _name_stem(std::u32string_view word) {
    std::u32string lower = to_lower(word);
    std::u32string stem = _strip_case_suffix(lower);
    if (stem.size() < lower.size() && (ends_with(stem, U"in") || ends_with(stem, U"ov")))
        stem = _strip_case_suffix(stem);
    return stem;
}

namespace detail {

std::vector<Finding> name_consistency(const TextFacts& f, double similarity_threshold) {
    // Sentence starts: offset 0 and the end of every sentence-end run, in ascending order.
    std::vector<size_t> starts{0};
    for (const auto& r : f.sentence_ends) starts.push_back(r.end);

    struct Form {
        std::u32string_view text;
        size_t count;
    };
    std::vector<Form> forms;
    std::unordered_map<std::u32string_view, size_t> form_index;
    size_t p = 0;
    for (const auto& t : f.tokens) {
        while (p + 1 < starts.size() && starts[p + 1] <= t.start) ++p;
        if (t.word.size() < 3 || !has_uppercase_property(t.word[0])) continue;
        if (t.start - starts[p] <= 2) continue;  // begins a sentence
        auto [it, fresh] = form_index.try_emplace(t.word, forms.size());
        if (fresh)
            forms.push_back({t.word, 1});
        else
            ++forms[it->second].count;
    }

    struct Group {
        std::u32string stem;
        std::vector<size_t> forms;  // in order of first occurrence
    };
    std::vector<Group> groups;
    std::unordered_map<std::u32string, size_t> group_index;
    for (size_t i = 0; i < forms.size(); ++i) {
        std::u32string stem = _name_stem(forms[i].text);
        auto [it, fresh] = group_index.try_emplace(stem, groups.size());
        if (fresh) groups.push_back({std::move(stem), {}});
        groups[it->second].forms.push_back(i);
    }

    // Every seed meets every later stem, so the pair test must be cheap: the length difference
    // and the characters one stem has and the other lacks bound the distance from below, and
    // rule out nearly all pairs before any subsequence is computed.
    std::vector<uint64_t> signatures;
    std::vector<double> lengths;
    for (const auto& g : groups) {
        signatures.push_back(char_signature(g.stem));
        lengths.push_back(static_cast<double>(g.stem.size()));
    }
    auto may_reach = [&](size_t a, size_t b) {
        double total = lengths[a] + lengths[b];
        double least = std::max(std::abs(lengths[a] - lengths[b]),
                                static_cast<double>(std::popcount(signatures[a] ^ signatures[b])));
        return 100.0 * (total - least) >= similarity_threshold * total;
    };

    std::vector<Finding> out;
    std::vector<char> taken(groups.size(), 0);
    for (size_t seed = 0; seed < groups.size(); ++seed) {
        if (taken[seed]) continue;
        taken[seed] = 1;
        std::optional<IndelPattern> pattern;
        std::vector<size_t> cluster{seed};
        for (size_t other = seed + 1; other < groups.size(); ++other) {
            if (taken[other] || !may_reach(seed, other)) continue;
            if (!pattern) pattern.emplace(groups[seed].stem);
            if (!pattern->similar(groups[other].stem, similarity_threshold, signatures[other]))
                continue;
            taken[other] = 1;
            cluster.push_back(other);
        }
        if (cluster.size() < 2) continue;

        std::u32string stems;
        std::string parts;
        for (size_t g : cluster) {
            if (!stems.empty()) stems += U" / ";
            stems += groups[g].stem;
            size_t total = 0, best = groups[g].forms[0];
            for (size_t fi : groups[g].forms) {
                total += forms[fi].count;
                if (forms[fi].count > forms[best].count) best = fi;
            }
            if (!parts.empty()) parts += ", ";
            parts += "„" + to_utf8(forms[best].text) + "“ (" + std::to_string(total) + "×)";
        }
        Finding finding;
        finding.category = "konzistence_jmen";
        finding.text = to_utf8(stems);
        finding.context = "";
        finding.note = "Možné nekonzistentní psaní téhož jména či místa: " + parts + ".";
        out.push_back(std::move(finding));
    }
    return out;
}

}  // namespace detail

std::vector<Finding> detect_name_consistency(std::u32string_view text,
                                             double similarity_threshold) {
    return detail::name_consistency(detail::TextFacts(text), similarity_threshold);
}

}  // namespace skribon::style_service
