// Name consistency: the names the text uses, the forms that decline one name taken together,
// and names that differ by a letter or two reported as one name spelled two ways.
#include <algorithm>
#include <unordered_map>

#include "analysis/spellcheck_service.hpp"
#include "analysis/style_detail.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "analysis/word_classes.hpp"
#include "core/unicode.hpp"

namespace skribon::style_service {

namespace {

bool ends_with(std::u32string_view s, std::u32string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The letters without their accents, for "Novák" and "Novak".
std::u32string without_accents(std::u32string_view w) {
    static const std::u32string_view from = U"áčďéěíňóřšťúůýž", to = U"acdeeinorstuuyz";
    std::u32string out(w);
    for (auto& c : out)
        if (size_t k = from.find(c); k != std::u32string_view::npos) c = to[k];
    return out;
}

}  // namespace

std::u32string detail::_strip_case_suffix(std::u32string_view word, size_t min_stem_len) {
    for (const auto& suffix : NAME_CASE_SUFFIXES)
        if (ends_with(word, suffix) && word.size() - suffix.size() >= min_stem_len)
            return std::u32string(word.substr(0, word.size() - suffix.size()));
    return std::u32string(word);
}

std::u32string detail::_name_stem(std::u32string_view word) {
    std::u32string lower = to_lower(word);
    std::u32string stem = _strip_case_suffix(lower);
    if (stem.size() < lower.size() && (ends_with(stem, U"in") || ends_with(stem, U"ov")))
        stem = _strip_case_suffix(stem);
    return stem;
}

namespace detail {

std::vector<Finding> name_consistency(const TextFacts& f, SpellChecker* dictionary) {
    if (!dictionary) return {};  // without it no word is known to be a name
    const std::vector<word_classes::NameForm> forms = word_classes::text_names(f, *dictionary);

    // Forms with a base in common decline one name ("Vorel", "Vorla"; "Carson", "Carsonovy").
    std::vector<size_t> parent(forms.size());
    for (size_t k = 0; k < forms.size(); ++k) parent[k] = k;
    auto root = [&](size_t k) {
        while (parent[k] != k) k = parent[k] = parent[parent[k]];
        return k;
    };
    std::unordered_map<std::u32string, size_t> owner;
    for (size_t k = 0; k < forms.size(); ++k)
        for (auto& base : word_classes::name_bases(forms[k].lower)) {
            auto [it, fresh] = owner.try_emplace(std::move(base), k);
            if (!fresh) parent[root(k)] = root(it->second);
        }
    // A name the dictionary knows as written ("Jeník", "Jiřík", "Marie") is a name of its own.
    std::vector<std::u32string_view> written;
    for (const auto& n : forms) written.push_back(n.written);
    const std::vector<bool> known = dictionary->accepts(written);
    struct Group {
        std::vector<size_t> forms;  // in order of first occurrence
        bool known = false;
    };
    std::vector<Group> groups;
    std::unordered_map<size_t, size_t> group_of;  // root form -> group
    for (size_t k = 0; k < forms.size(); ++k) {
        auto [it, fresh] = group_of.try_emplace(root(k), groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].forms.push_back(k);
        if (known[k]) groups[it->second].known = true;
    }

    // Two names are one spelled two ways when they begin alike, some of their forms are a few
    // edits apart ("Přemyšl", "Přemysl") and the dictionary does not know both as names.
    // Forms are compared whole and by their stems, so that different cases still meet.
    std::vector<std::u32string> stems;
    for (const auto& n : forms) stems.push_back(_name_stem(n.lower));
    auto near = [&](std::u32string_view x, std::u32string_view y) {
        return word_classes::edit_distance(x, y, NAME_MAX_EDITS) <= NAME_MAX_EDITS;
    };
    auto total = [&](const Group& g) {
        size_t n = 0;
        for (size_t k : g.forms) n += forms[k].count;
        return n;
    };
    auto close = [&](const Group& a, const Group& b) {
        if (forms[a.forms[0]].lower[0] != forms[b.forms[0]].lower[0]) return false;
        const bool rare = std::min(total(a), total(b)) <= NAME_SLIP_MAX;
        for (size_t x : a.forms)
            for (size_t y : b.forms) {
                // Only accents apart: one name, whether the dictionary knows it or not.
                if (without_accents(stems[x]) == without_accents(stems[y])) return true;
                // Two names the dictionary knows are two names.
                if (a.known && b.known) continue;
                if (rare && (near(forms[x].lower, forms[y].lower) || near(stems[x], stems[y])))
                    return true;
            }
        return false;
    };

    std::vector<Finding> out;
    std::vector<char> taken(groups.size(), 0);
    for (size_t seed = 0; seed < groups.size(); ++seed) {
        if (taken[seed]) continue;
        taken[seed] = 1;
        std::vector<size_t> cluster{seed};
        for (size_t other = seed + 1; other < groups.size(); ++other) {
            if (taken[other] || !close(groups[seed], groups[other])) continue;
            taken[other] = 1;
            cluster.push_back(other);
        }
        if (cluster.size() < 2) continue;

        // The text lists the stems of the cluster's forms in the order they first occur,
        // as the key of a dismissed finding holds it.
        std::vector<size_t> members;
        for (size_t g : cluster)
            members.insert(members.end(), groups[g].forms.begin(), groups[g].forms.end());
        std::sort(members.begin(), members.end());
        std::vector<std::u32string> listed;
        std::u32string stems;
        for (size_t k : members) {
            std::u32string stem = _name_stem(forms[k].lower);
            if (std::find(listed.begin(), listed.end(), stem) != listed.end()) continue;
            if (!stems.empty()) stems += U" / ";
            stems += stem;
            listed.push_back(std::move(stem));
        }
        std::string parts;
        for (size_t g : cluster) {
            size_t total = 0, best = groups[g].forms[0];
            for (size_t k : groups[g].forms) {
                total += forms[k].count;
                if (forms[k].count > forms[best].count) best = k;
            }
            if (!parts.empty()) parts += ", ";
            parts += "„" + to_utf8(forms[best].written) + "“ (" + std::to_string(total) + "×)";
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

std::vector<Finding> detail::detect_name_consistency(std::u32string_view text,
                                                     SpellChecker* dictionary) {
    return detail::name_consistency(detail::TextFacts(text), dictionary);
}

}  // namespace skribon::style_service
