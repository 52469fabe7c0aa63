/*
 * Defines the finding groups and how the pages use them. The groups are every style check in table
 * order, then spelling, typography and grammar. The file also gives the start positions of each
 * group, the page sections sorted by count, the profile switches and their filtering, the removal
 * of word findings covered by a higher-ranked one at the same place, and a stable ordering that
 * puts the most telling findings first. all() and switches() are built once, on first call, and
 * returned by reference. apply_profile and one_per_place change the caller's lists in place.
 */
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

// This order is what title_of, switches, hidden_groups and comments_of iterate.
std::vector<Group> make_groups() {
    std::vector<Group> out;
    for (const auto& check : style_service::STYLE_CHECKS)
        out.push_back({std::string(check.key), std::string(check.page_title)});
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

// An unknown key gives an empty list. A style key also collects that group's repetition hits when
// the view has any.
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
        if (const auto* hits = view.repetition_hits ? view.repetition_hits->of(key) : nullptr)
            for (const auto& h : *hits) out.push_back(h.start);
    }
    return out;
}

// An unknown key returns the key itself, so the result then points into the caller's storage
// rather than the static table.
std::string_view title_of(std::string_view key) {
    for (const auto& g : all())
        if (g.key == key) return g.title;
    return key;
}

// When counts holds a group's key, that number replaces the list's size, so with counts
// {"cliches": 500} and 200 listed cliches the section reports 500.
PageSections page_sections(const style_service::StyleResults& style,
                           const std::vector<Finding>& grammar, const std::set<std::string>& hidden,
                           const std::map<std::string, size_t>* counts) {
    using Check = checks::Check;
    auto shown = [&](std::string_view key) { return !hidden.count(std::string(key)); };
    auto count = [&](std::string_view key, const std::vector<Finding>& list) {
        if (!counts) return list.size();
        auto it = counts->find(std::string(key));
        return it == counts->end() ? list.size() : it->second;
    };
    PageSections out;
    auto list = [&](const Check& check) -> Listed {
        return {check.key, check.page_title, &check.located(style),
                count(check.key, check.located(style))};
    };
    // Density checks are pushed before finding checks, and the stable sort by descending count
    // keeps that order among equal counts.
    for (auto kind : {Check::Kind::kDensity, Check::Kind::kFindings})
        for (const auto& check : style_service::STYLE_CHECKS)
            if (check.kind == kind && check.section == Check::Section::kObserved &&
                shown(check.key))
                out.observed.push_back(list(check));
    std::stable_sort(out.observed.begin(), out.observed.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    // Grammar is appended after the sort, so it always comes last in observed.
    if (shown("grammar"))
        out.observed.push_back(
            {"grammar", title_of("grammar"), &grammar, count("grammar", grammar)});
    // The "more" section keeps the table's order and is not sorted.
    for (const auto& check : style_service::STYLE_CHECKS)
        if (check.section == Check::Section::kMore && shown(check.key))
            out.more.push_back(list(check));
    return out;
}

const std::vector<Switch>& switches() {
    static const std::vector<Switch> list = [] {
        std::vector<Switch> out;
        // The third field is false for every group switch and true for every "grammar:<rule>"
        // switch.
        for (const auto& g : all()) out.push_back({g.key, g.title, false});
        for (const auto& r : grammar_service::rules())
            out.push_back({"grammar:" + std::string(r.key), std::string(r.note), true});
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

// A null pointer skips that kind of finding. A hidden density check is reset to a default report,
// and a hidden finding check has its list cleared.
void apply_profile(const rule_profile::Profile& profile, int64_t manuscript_id,
                   style_service::StyleResults* style, std::vector<Finding>* spelling,
                   std::vector<typography_service::TypographyFinding>* typography,
                   std::vector<Finding>* grammar) {
    auto hidden = hidden_groups(profile, manuscript_id);
    if (style)
        for (const auto& check : style_service::STYLE_CHECKS) {
            if (!hidden.count(std::string(check.key))) continue;
            if (check.kind == checks::Check::Kind::kDensity)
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
            // While grammar as a whole stays on, each grammar finding is removed whose "grammar:"
            // plus category switch is off for this manuscript.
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

// Any whitespace character in the finding's text makes it a phrase.
bool several_words(const Finding& f) {
    std::u32string text = from_utf8_lossy(f.text);
    return std::any_of(text.begin(), text.end(), is_space);
}

// Keeps the items not marked, in their order. A text of one word repeated leaves a few of
// hundreds of thousands: their room goes before the steps that follow.
template <typename T>
void keep_unmarked(std::vector<T>& list, const std::vector<char>& marked) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (!marked[i]) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    list.resize(kept);
    if (kept < list.capacity() / 2) list.shrink_to_fit();
}

// Both start and end are character offsets into the text, and end lies past start for every entry
// pushed below.
struct Placed {
    size_t start, end;
    int rank;      // lower wins the place
    size_t group;  // index into the lists
    size_t index;  // within its list
};

}  // namespace

// Builds the same key as the dismissal store, from the hit's paragraph, its offset in that
// paragraph and its text, so that dismissed hits can be recognised.
std::string hit_key(std::string_view key, std::u32string_view text,
                    const style_service::ParagraphIndex& paragraphs,
                    const style_service::RepetitionHit& hit) {
    auto [para, offset] = paragraphs.locate(hit.start);
    return dismiss_service::make_key(style_service::hit_category(key), para, offset,
                                     to_utf8(text.substr(hit.start, hit.end - hit.start)));
}

// Keeps one finding per place. Every word finding becomes a Placed with a rank. A sweep in text
// order then drops a finding when a finding of a higher tier from another group already covers its
// whole span. When a dropped finding was dismissed, the finding that covered it is dropped as
// well. lists, editable and hit_lists are parallel, indexed by position in word_groups().
void one_per_place(style_service::StyleResults& style, std::vector<Finding>& grammar,
                   const std::vector<Finding>& spelling, const std::set<std::string>& dismissed,
                   style_service::RepetitionHits* hits, std::u32string_view text) {
    using style_service::RepetitionHit;
    const auto& order = word_groups();
    std::vector<const std::vector<Finding>*> lists;
    std::vector<std::vector<Finding>*> editable;
    std::vector<std::vector<RepetitionHit>*> hit_lists;  // a group kept as hits, else null
    for (std::string_view key : order) {
        hit_lists.push_back(hits ? hits->of(key) : nullptr);
        if (key == "grammar") {
            lists.push_back(&grammar);
            editable.push_back(&grammar);
        } else if (key == "spelling") {
            lists.push_back(&spelling);
            // A null editable entry with no hit list means the group is never removed from, as
            // removable below shows.
            editable.push_back(nullptr);  // spelling always wins its place
        } else {
            for (const auto& check : style_service::STYLE_CHECKS)
                if (check.key == key) {
                    lists.push_back(&check.located(style));
                    editable.push_back(&check.located(style));
                }
        }
    }
    auto size_of = [&](size_t g) { return hit_lists[g] ? hit_lists[g]->size() : lists[g]->size(); };
    // The paragraph index is built lazily, only when a hit's dismissal has to be checked.
    std::optional<style_service::ParagraphIndex> paragraphs;
    auto is_dismissed = [&](size_t g, size_t i) {
        if (!hit_lists[g]) return dismissed.count(dismiss_service::make_key((*lists[g])[i])) > 0;
        if (!paragraphs) paragraphs.emplace(text);
        return dismissed.count(hit_key(order[g], text, *paragraphs, (*hit_lists[g])[i])) > 0;
    };
    // A rank per group and size: grammar and spelling 0..1, then every style group's phrases
    // before every style group's single words.
    const int groups = static_cast<int>(lists.size());
    std::vector<Placed> placed;
    for (size_t g = 0; g < lists.size(); ++g)
        for (size_t i = 0; i < size_of(g); ++i) {
            size_t start = 0, end = 0;
            bool phrase = false;
            if (hit_lists[g]) {
                const RepetitionHit& h = (*hit_lists[g])[i];
                start = h.start;
                end = h.end;
                phrase = std::any_of(text.begin() + start, text.begin() + end, is_space);
            } else {
                const Finding& f = (*lists[g])[i];
                // A finding without a usable span has no place and is never dropped here.
                if (!f.start || !f.end || *f.start < 0 || *f.end <= *f.start) continue;
                start = static_cast<size_t>(*f.start);
                end = static_cast<size_t>(*f.end);
                // Groups 0 and 1 (grammar and spelling) are never phrases, so they keep ranks 0
                // and 1.
                phrase = g >= 2 && several_words(f);
            }
            if (end <= start) continue;
            int rank = static_cast<int>(g);
            if (g >= 2 && !phrase) rank += groups;
            placed.push_back({start, end, rank, g, i});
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
    for (size_t g = 0; g < lists.size(); ++g) drop[g].assign(size_of(g), 0);
    auto removable = [&](size_t g) { return editable[g] || hit_lists[g]; };
    std::vector<const Placed*> hide_too;
    for (const Placed& p : placed) {
        // Only a higher tier covers: grammar and spelling, then phrases, then single words.
        const int tier_start = p.rank < 2 ? 0 : p.rank < groups ? 2 : groups;
        const Placed* cover = nullptr;
        for (int r = 0; r < tier_start && !cover; ++r) {
            const Placed* f = furthest[static_cast<size_t>(r)];
            // The sort guarantees f started at or before p, so f->end >= p.end covers p entirely.
            // For example, grammar at 10–25 covers a crutch word at 12–18.
            if (f && f->group != p.group && f->end >= p.end) cover = f;
        }
        if (cover && removable(p.group)) {
            drop[p.group][p.index] = 1;
            // Dismissals are only looked up when the set is non-empty; a dismissed covered finding
            // marks its cover for removal too.
            if (!dismissed.empty() && is_dismissed(p.group, p.index)) hide_too.push_back(cover);
        }
        const Placed*& slot = furthest[static_cast<size_t>(p.rank)];
        // A dropped finding still updates its rank's slot, so it can still cover findings of lower
        // tiers. The pointers stay valid because placed is not changed after the sort.
        if (!slot || p.end > slot->end) slot = &p;
    }
    // Covers are dropped only after the sweep, so each one still hides what it covers during the
    // sweep.
    for (const Placed* p : hide_too)
        if (removable(p->group)) drop[p->group][p->index] = 1;
    for (size_t g = 0; g < lists.size(); ++g) {
        if (hit_lists[g])
            keep_unmarked(*hit_lists[g], drop[g]);
        else if (editable[g])
            keep_unmarked(*editable[g], drop[g]);
    }
}

namespace {

// A repetition's distance in characters from its previous occurrence; across paragraphs, after
// every distance within one.
size_t repetition_distance(style_service::Address at, style_service::Address prev) {
    constexpr size_t FAR = std::numeric_limits<size_t>::max() / 2;
    if (!at.first || !prev.first || !at.second || !prev.second) return FAR;
    if (*at.first != *prev.first)
        return FAR + static_cast<size_t>(std::max(0L, *at.first - *prev.first));
    return static_cast<size_t>(std::max(0L, *at.second - *prev.second));
}

size_t repetition_distance(const Finding& f) {
    return repetition_distance({f.para, f.para_offset}, {f.prev_para, f.prev_para_offset});
}

// The order of repetitions: the closest first, then the most frequent text.
std::pair<size_t, size_t> repetition_rank(size_t distance, size_t frequency) {
    return {distance, std::numeric_limits<size_t>::max() - frequency};
}

size_t span_of(const Finding& f) {
    return f.start && f.end && *f.end > *f.start ? static_cast<size_t>(*f.end - *f.start) : 0;
}

// How many items of the list share each one's lower-cased text.
template <typename T, typename TextOf>
std::vector<size_t> frequencies(const std::vector<T>& items, TextOf text_of) {
    std::unordered_map<std::string, size_t> counts;
    std::vector<std::string> lowered;
    lowered.reserve(items.size());
    for (const auto& item : items) ++counts[lowered.emplace_back(to_lower_utf8(text_of(item)))];
    std::vector<size_t> out;
    out.reserve(items.size());
    for (const auto& l : lowered) out.push_back(counts[l]);
    return out;
}

std::vector<size_t> frequencies(const std::vector<Finding>& findings) {
    return frequencies(findings, [](const Finding& f) -> const std::string& { return f.text; });
}

// Each key is computed once, the (key, index) pairs are sorted stably, and the items are moved
// into the new order, so equal keys keep their original order.
template <typename T, typename Rank>
void stable_order(std::vector<T>& findings, Rank rank) {
    using Key = decltype(rank(size_t{0}));
    std::vector<std::pair<Key, size_t>> keyed;
    keyed.reserve(findings.size());
    for (size_t i = 0; i < findings.size(); ++i) keyed.emplace_back(rank(i), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(findings.size());
    for (const auto& k : keyed) out.push_back(std::move(findings[k.second]));
    findings = std::move(out);
}

}  // namespace

// Lists shorter than two, and keys not named below, are left as they are. For sentence checks the
// longest span comes first.
void order_most_telling(std::string_view key, std::vector<Finding>& findings) {
    if (findings.size() < 2) return;
    if (key == "repetitions" || key == "phrase_repetitions") {
        auto freq = frequencies(findings);
        stable_order(findings, [&](size_t i) {
            return repetition_rank(repetition_distance(findings[i]), freq[i]);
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

// The hit version computes frequency over each hit's text and distance from the paragraph
// addresses of start and prev_start.
void order_most_telling(std::vector<style_service::RepetitionHit>& hits, std::u32string_view text,
                        const style_service::ParagraphIndex& paragraphs) {
    if (hits.size() < 2) return;
    auto shown = [&](const style_service::RepetitionHit& h) {
        return to_utf8(text.substr(h.start, h.end - h.start));
    };
    auto freq = frequencies(hits, shown);
    std::vector<size_t> distance;
    distance.reserve(hits.size());
    for (const auto& h : hits)
        distance.push_back(
            repetition_distance(paragraphs.locate(h.start), paragraphs.locate(h.prev_start)));
    stable_order(hits, [&](size_t i) { return repetition_rank(distance[i], freq[i]); });
}

// Orders every style check's list plus grammar; spelling and typography are left as they are.
void order_most_telling(style_service::StyleResults& style, std::vector<Finding>& grammar) {
    for (const auto& check : style_service::STYLE_CHECKS)
        order_most_telling(check.key, check.located(style));
    order_most_telling("grammar", grammar);
}

// Empty when count is at most PAGE_LIST_LIMIT. Otherwise it is a Czech note naming how many are
// shown out of the total, with plural forms chosen by number.
std::string page_limit_note(size_t count) {
    if (count <= PAGE_LIST_LIMIT) return "";
    auto shown = static_cast<long long>(PAGE_LIST_LIMIT);
    return std::string("Zobrazuji ") + plural_cs(shown, "první", "první", "prvních") + " " +
           format_cs_int(shown) + " z " +
           count_cs(static_cast<long long>(count), "nálezu", "nálezů", "nálezů") +
           ", nejdůležitější nahoře.";
}

}  // namespace skribon::finding_groups
