#include "app/finding_groups.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "analysis/finding_keys.hpp"
#include "analysis/grammar_service.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::finding_groups {

namespace {

// The three style groups the page shows in their own section, under these names.
std::string own_title(std::string_view key) {
    if (key == "dialogue_tags") return "Uvozovací slovesa s příslovcem";
    if (key == "passive_voice") return "Možný trpný rod";
    if (key == "name_consistency") return "Jednotnost jmen";
    return std::string(key);
}

std::vector<Group> make_groups() {
    std::vector<Group> out;
    for (const auto& check : style_service::STYLE_CHECKS)
        out.push_back({std::string(check.key), check.page_title.empty()
                                                   ? own_title(check.key)
                                                   : std::string(check.page_title)});
    out.push_back({"spelling", "Možné překlepy"});
    out.push_back({"typography", "Typografie"});
    out.push_back({"grammar", "Mluvnice a interpunkce"});
    return out;
}

void add_starts(std::vector<size_t>& out, const std::vector<Finding>& findings) {
    for (const auto& f : findings)
        if (f.start && *f.start >= 0) out.push_back(static_cast<size_t>(*f.start));
}

}  // namespace

const std::vector<Group>& all() {
    static const std::vector<Group> groups = make_groups();
    return groups;
}

std::vector<size_t> positions(const manuscript_view::ManuscriptView& view, std::string_view key) {
    std::vector<size_t> out;
    if (key == "spelling") {
        add_starts(out, view.spelling);
    } else if (key == "grammar") {
        add_starts(out, view.grammar);
    } else if (key == "typography") {
        for (const auto& t : view.typography) out.push_back(t.start);
    } else {
        for (const auto& check : style_service::STYLE_CHECKS)
            if (check.key == key) add_starts(out, check.located(view.style));
    }
    return out;
}

std::string_view title_of(std::string_view key) {
    for (const auto& g : all())
        if (g.key == key) return g.title;
    return key;
}

PageSections page_sections(const style_service::StyleResults& style,
                           const std::vector<Finding>& grammar, const std::set<std::string>& hidden,
                           const std::map<std::string, size_t>* counts) {
    using style_service::StyleCheck;
    auto shown = [&](std::string_view key) { return !hidden.count(std::string(key)); };
    auto count = [&](std::string_view key, const std::vector<Finding>& list) {
        if (!counts) return list.size();
        auto it = counts->find(std::string(key));
        return it == counts->end() ? list.size() : it->second;
    };
    PageSections out;
    for (auto kind : {StyleCheck::Kind::kDensity, StyleCheck::Kind::kFindings})
        for (const auto& check : style_service::STYLE_CHECKS)
            if (check.kind == kind && !check.page_title.empty() && shown(check.key))
                out.observed.push_back({check.key, title_of(check.key), &check.located(style),
                                        count(check.key, check.located(style))});
    std::stable_sort(out.observed.begin(), out.observed.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    if (shown("grammar"))
        out.observed.push_back(
            {"grammar", title_of("grammar"), &grammar, count("grammar", grammar)});
    for (std::string_view key : {"dialogue_tags", "passive_voice", "name_consistency"})
        if (shown(key))
            for (const auto& check : style_service::STYLE_CHECKS)
                if (check.key == key)
                    out.more.push_back({check.key, title_of(key), &check.located(style),
                                        count(key, check.located(style))});
    return out;
}

const std::vector<Switch>& switches() {
    static const std::vector<Switch> list = [] {
        std::vector<Switch> out;
        for (const auto& g : all()) out.push_back({g.key, g.title, false});
        for (const auto& r : grammar_service::rules())
            out.push_back({std::string("grammar:") + r.id, r.note, true});
        return out;
    }();
    return list;
}

std::set<std::string> hidden_groups(const rule_profile::Profile& profile, int64_t manuscript_id) {
    std::set<std::string> out;
    for (const auto& g : all())
        if (!profile.is_on(g.key, manuscript_id)) out.insert(g.key);
    return out;
}

void apply_profile(const rule_profile::Profile& profile, int64_t manuscript_id,
                   style_service::StyleResults* style, std::vector<Finding>* spelling,
                   std::vector<typography_service::TypographyFinding>* typography,
                   std::vector<Finding>* grammar) {
    auto hidden = hidden_groups(profile, manuscript_id);
    if (style)
        for (const auto& check : style_service::STYLE_CHECKS) {
            if (!hidden.count(std::string(check.key))) continue;
            if (check.kind == style_service::StyleCheck::Kind::kDensity)
                (*style).*check.density = style_service::DensityReport{};
            else
                check.located(*style).clear();
        }
    if (spelling && hidden.count("spelling")) spelling->clear();
    if (typography && hidden.count("typography")) typography->clear();
    if (grammar) {
        if (hidden.count("grammar")) {
            grammar->clear();
        } else {
            std::erase_if(*grammar, [&](const Finding& f) {
                return !profile.is_on("grammar:" + f.category, manuscript_id);
            });
        }
    }
}

namespace {

// The groups that report words, in the order they win a shared place: grammar and spelling,
// then the word checks in the table's order.
const std::vector<std::string_view>& word_groups() {
    static const std::vector<std::string_view> order = {
        "grammar",      "spelling", "repetitions",   "phrase_repetitions",
        "crutch_words", "cliches",  "dialogue_tags", "passive_voice"};
    return order;
}

bool several_words(const Finding& f) {
    std::u32string text = from_utf8_lossy(f.text);
    return std::any_of(text.begin(), text.end(), is_space);
}

struct Placed {
    size_t start, end;
    int rank;      // lower wins the place
    size_t group;  // index into the lists
    size_t index;  // within its list
};

}  // namespace

void one_per_place(style_service::StyleResults& style, std::vector<Finding>& grammar,
                   const std::vector<Finding>& spelling, const std::set<std::string>& dismissed) {
    const auto& order = word_groups();
    std::vector<const std::vector<Finding>*> lists;
    std::vector<std::vector<Finding>*> editable;
    for (std::string_view key : order) {
        if (key == "grammar") {
            lists.push_back(&grammar);
            editable.push_back(&grammar);
        } else if (key == "spelling") {
            lists.push_back(&spelling);
            editable.push_back(nullptr);  // spelling always wins its place
        } else {
            for (const auto& check : style_service::STYLE_CHECKS)
                if (check.key == key) {
                    lists.push_back(&check.located(style));
                    editable.push_back(&check.located(style));
                }
        }
    }
    // A rank per group and size: grammar and spelling 0..1, then every style group's phrases
    // before every style group's single words.
    const int groups = static_cast<int>(lists.size());
    std::vector<Placed> placed;
    for (size_t g = 0; g < lists.size(); ++g)
        for (size_t i = 0; i < lists[g]->size(); ++i) {
            const Finding& f = (*lists[g])[i];
            if (!f.start || !f.end || *f.start < 0 || *f.end <= *f.start) continue;
            int rank = static_cast<int>(g);
            if (g >= 2 && !several_words(f)) rank += groups;
            placed.push_back(
                {static_cast<size_t>(*f.start), static_cast<size_t>(*f.end), rank, g, i});
        }
    if (placed.empty()) return;
    // By start, the wider first, so a covering finding is seen before what it covers.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.end != b.end) return a.end > b.end;
        return a.rank < b.rank;
    });
    // For each rank, the finding reaching furthest among those begun so far.
    const int ranks = 2 * groups;
    std::vector<const Placed*> furthest(static_cast<size_t>(ranks), nullptr);
    std::vector<std::vector<char>> drop(lists.size());
    for (size_t g = 0; g < lists.size(); ++g) drop[g].assign(lists[g]->size(), 0);
    std::vector<const Placed*> hide_too;
    for (const Placed& p : placed) {
        // Only a higher tier covers: grammar and spelling, then phrases, then single words.
        const int tier_start = p.rank < 2 ? 0 : p.rank < groups ? 2 : groups;
        const Placed* cover = nullptr;
        for (int r = 0; r < tier_start && !cover; ++r) {
            const Placed* f = furthest[static_cast<size_t>(r)];
            if (f && f->group != p.group && f->end >= p.end) cover = f;
        }
        if (cover && editable[p.group]) {
            drop[p.group][p.index] = 1;
            if (!dismissed.empty() &&
                dismissed.count(dismiss_service::make_key((*lists[p.group])[p.index])))
                hide_too.push_back(cover);
        }
        const Placed*& slot = furthest[static_cast<size_t>(p.rank)];
        if (!slot || p.end > slot->end) slot = &p;
    }
    for (const Placed* p : hide_too)
        if (editable[p->group]) drop[p->group][p->index] = 1;
    for (size_t g = 0; g < lists.size(); ++g) {
        if (!editable[g]) continue;
        auto& list = *editable[g];
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (!drop[g][i]) {
                if (kept != i) list[kept] = std::move(list[i]);
                ++kept;
            }
        list.resize(kept);
        // A text of one word repeated leaves a few of hundreds of thousands: their room goes
        // before the steps that follow.
        if (kept < list.capacity() / 2) list.shrink_to_fit();
    }
}

namespace {

// A repetition's distance in characters from its previous occurrence; across paragraphs, after
// every distance within one.
size_t repetition_distance(const Finding& f) {
    constexpr size_t FAR = std::numeric_limits<size_t>::max() / 2;
    if (!f.para || !f.prev_para || !f.para_offset || !f.prev_para_offset) return FAR;
    if (*f.para != *f.prev_para)
        return FAR + static_cast<size_t>(std::max(0L, *f.para - *f.prev_para));
    return static_cast<size_t>(std::max(0L, *f.para_offset - *f.prev_para_offset));
}

size_t span_of(const Finding& f) {
    return f.start && f.end && *f.end > *f.start ? static_cast<size_t>(*f.end - *f.start) : 0;
}

// How many findings of the list share each one's lower-cased text.
std::vector<size_t> frequencies(const std::vector<Finding>& findings) {
    std::unordered_map<std::string, size_t> counts;
    std::vector<std::string> lowered;
    lowered.reserve(findings.size());
    for (const auto& f : findings) ++counts[lowered.emplace_back(to_lower_utf8(f.text))];
    std::vector<size_t> out;
    out.reserve(findings.size());
    for (const auto& l : lowered) out.push_back(counts[l]);
    return out;
}

template <typename Rank>
void stable_order(std::vector<Finding>& findings, Rank rank) {
    using Key = decltype(rank(size_t{0}));
    std::vector<std::pair<Key, size_t>> keyed;
    keyed.reserve(findings.size());
    for (size_t i = 0; i < findings.size(); ++i) keyed.emplace_back(rank(i), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Finding> out;
    out.reserve(findings.size());
    for (const auto& k : keyed) out.push_back(std::move(findings[k.second]));
    findings = std::move(out);
}

}  // namespace

void order_most_telling(std::string_view key, std::vector<Finding>& findings) {
    if (findings.size() < 2) return;
    if (key == "repetitions" || key == "phrase_repetitions") {
        auto freq = frequencies(findings);
        stable_order(findings, [&](size_t i) {
            return std::pair(repetition_distance(findings[i]),
                             std::numeric_limits<size_t>::max() - freq[i]);
        });
    } else if (key == "long_sentences" || key == "sentence_monotony") {
        stable_order(findings, [&](size_t i) {
            return std::numeric_limits<size_t>::max() - span_of(findings[i]);
        });
    } else if (key == "crutch_words" || key == "cliches") {
        auto freq = frequencies(findings);
        // The most used first, each word's findings together in the text's order.
        std::unordered_map<std::string, size_t> first_seen;
        std::vector<size_t> word(findings.size());
        for (size_t i = 0; i < findings.size(); ++i)
            word[i] = first_seen.try_emplace(to_lower_utf8(findings[i].text), i).first->second;
        stable_order(findings, [&](size_t i) {
            return std::pair(std::numeric_limits<size_t>::max() - freq[i], word[i]);
        });
    }
}

void order_most_telling(style_service::StyleResults& style, std::vector<Finding>& grammar) {
    for (const auto& check : style_service::STYLE_CHECKS)
        order_most_telling(check.key, check.located(style));
    order_most_telling("grammar", grammar);
}

std::string page_limit_note(size_t count) {
    if (count <= PAGE_LIST_LIMIT) return "";
    auto shown = static_cast<long long>(PAGE_LIST_LIMIT);
    return std::string("Zobrazuji ") + plural_cs(shown, "první", "první", "prvních") + " " +
           format_cs_int(shown) + " z " +
           count_cs(static_cast<long long>(count), "nálezu", "nálezů", "nálezů") +
           ", nejdůležitější nahoře.";
}

}  // namespace skribon::finding_groups
