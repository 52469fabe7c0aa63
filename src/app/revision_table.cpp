/*
 * Builds the revision table of a manuscript: one row for each saved state and for each version's
 * current text, with figures (text statistics, per-normostrana finding rates, spelling errors,
 * lexical diversity, sentence length) and the change from the row above. context_of gathers the
 * rule profile and hashes every setting the analyses read. sources_of lists the rows. figures_of
 * returns cached figures or runs analyse. A process-wide least-recently-used cache is keyed by
 * text hash, text length and that settings hash, so the same text under the same settings is
 * analysed once, while any settings change yields new keys.
 */
#include "app/revision_table.hpp"

#include <algorithm>
#include <filesystem>
#include <future>
#include <list>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "analysis/frequency_service.hpp"
#include "analysis/typography_service.hpp"
#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/manuscript_view.hpp"
#include "app/spelling.hpp"
#include "core/numbers.hpp"
#include "core/platform.hpp"
#include "documents/document_parser.hpp"
#include "store/custom_style_service.hpp"
#include "store/dismiss_service.hpp"
#include "store/manuscript_service.hpp"
#include "store/save_history.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::revision_table {

namespace {

namespace ms = manuscript_service;

// FNV-1a, 64 bits: fast on a novel's length and spread well enough that two different texts
// (of the same length, which the key also holds) practically never share a hash.
constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

// Each char32_t is XORed in whole as one value, so this is not the same as hashing the text's
// UTF-8 bytes.
uint64_t hash_text(std::u32string_view text) {
    uint64_t h = FNV_OFFSET;
    for (char32_t c : text) {
        h ^= static_cast<uint64_t>(c);
        h *= FNV_PRIME;
    }
    return h;
}

// The starting value is a parameter so hashes can be chained; context_of uses the default offset.
uint64_t hash_bytes(std::string_view bytes, uint64_t h = FNV_OFFSET) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= FNV_PRIME;
    }
    return h;
}

// A colliding text hash alone is not enough for a false hit: the length must match too, and
// settings_hash keeps one text under different settings apart.
struct Key {
    uint64_t text_hash = 0;
    size_t text_length = 0;
    uint64_t settings_hash = 0;
    bool operator==(const Key&) const = default;
};

// Multiplying settings_hash keeps it from cancelling an equal text_hash under XOR; a bucket
// collision only costs a comparison, since operator== checks all three fields.
struct KeyHash {
    size_t operator()(const Key& k) const {
        return static_cast<size_t>(k.text_hash ^ (k.settings_hash * FNV_PRIME) ^ k.text_length);
    }
};

// A least-recently-used map of figures; shared by the server's threads.
class FiguresCache {
  public:
    // A hit moves the entry to the front by splice, which keeps the stored iterator in index_
    // valid, and returns a copy of the figures.
    std::optional<Figures> get(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) {
            ++misses_;
            return std::nullopt;
        }
        ++hits_;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    // An existing key is overwritten and moved to the front; a new one goes to the front, then
    // entries are evicted from the back until at most CACHE_ENTRIES remain.
    void put(const Key& key, const Figures& figures) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = figures;
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        order_.emplace_front(key, figures);
        index_[key] = order_.begin();
        while (order_.size() > CACHE_ENTRIES) {
            // The index entry is erased before pop_back because the key it is looked up by lives
            // in the list node being removed.
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    CacheStats stats() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {hits_, misses_, order_.size()};
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        order_.clear();
        index_.clear();
        // Clearing also resets the hit and miss counts, so stats start over.
        hits_ = misses_ = 0;
    }

  private:
    std::mutex mutex_;
    std::list<std::pair<Key, Figures>> order_;  // most recently used first
    // Maps each key to its list node; std::list iterators survive splicing and the erasure of
    // other nodes, which this index relies on.
    std::unordered_map<Key, std::list<std::pair<Key, Figures>>::iterator, KeyHash> index_;
    size_t hits_ = 0;
    size_t misses_ = 0;
};

// A function-local static, constructed once on first use; its initialisation is thread-safe under
// C++11.
FiguresCache& cache() {
    static FiguresCache c;
    return c;
}

// Scales a count to a rate per normostrana and rounds to one decimal: 12 findings in a text three
// normostranas long gives 4.0. An empty text gives 0 rather than dividing by zero.
double per_page(long count, const TextStats& stats) {
    if (stats.char_count == 0) return 0;
    return round_to(
        static_cast<double>(count) * CHARS_PER_NORMOSTRANA / static_cast<double>(stats.char_count),
        1);
}

// Neumaier summation limits rounding error over many sentence lengths; no sentences gives 0.
double mean(const std::vector<double>& xs) {
    if (xs.empty()) return 0;
    return neumaier_sum(xs) / static_cast<double>(xs.size());
}

// The same analyses the manuscript page runs over its newest version, on this text.
Figures analyse(const Context& context, std::u32string_view text) {
    // Spelling runs on its own thread while style, grammar, typography and prose figures run here.
    // Its lambda captures text and id by reference, and get() must come before apply_profile,
    // which reads v.spelling.
    const int64_t id = context.manuscript_id;
    auto spelling_job = std::async(
        std::launch::async, [&] { return manuscript_analysis::spelling_with_whitelist(text, id); });
    manuscript_view::ManuscriptView v;
    auto style_and_grammar = manuscript_analysis::style_and_grammar_with_feedback(text, id);
    v.style = std::move(style_and_grammar.style);
    v.grammar = std::move(style_and_grammar.grammar);
    v.typography = typography_service::find_typography_issues(text);
    Figures f;
    auto prose = frequency_service::prose_figures(text);
    f.lexical_diversity = prose.lexical_diversity;
    f.pace_assessment = std::move(prose.pace_assessment);
    f.sentence_length = round_to(mean(prose.pace), 1);
    v.spelling = spelling_job.get();
    // Filters the four finding lists by the profile's switches for this manuscript before anything
    // is counted.
    finding_groups::apply_profile(context.profile, id, &v.style, &v.spelling, &v.typography,
                                  &v.grammar);
    auto hidden = finding_groups::hidden_groups(context.profile, id);

    f.stats = compute_stats(text);
    // Hidden groups get no row and add nothing to the total, so findings is the sum of the shown
    // groups' counts.
    for (const auto& g : finding_groups::all()) {
        if (hidden.count(g.key)) continue;
        long count = static_cast<long>(finding_groups::positions(v, g.key).size());
        f.groups.push_back({g.key, g.title, count, per_page(count, f.stats)});
        f.findings += count;
    }
    f.findings_per_normostrana = per_page(f.findings, f.stats);
    // When spelling is not shown, its count stays 0 and change_between leaves its change unset.
    f.spelling_shown = spelling::is_available() && !hidden.count("spelling");
    f.spelling_errors = f.spelling_shown ? static_cast<long>(v.spelling.size()) : 0;
    return f;
}

// A version's own row gets a suffix only when that version has saved states; a state's suffix
// depends on whether it is the original upload.
std::string label_of(const RowSource& s) {
    std::string out = "verze " + std::to_string(s.version_number);
    if (!s.state_id) return s.has_states ? out + " – současný stav" : out;
    if (s.is_original) return out + " – nahraný soubor";
    return out + " – uložený stav";
}

// A version row reads its stored plain text; a saved state is parsed again from its stored file.
// On a parse failure, *error is set and nothing is returned, so error must point somewhere.
std::optional<std::u32string> text_of(const RowSource& s, std::string* error) {
    if (!s.state_id) {
        ms::VersionRecord v;
        v.id = s.version_id;
        ms::load_text(v);
        return v.plain_text;
    }
    try {
        return document_parser::parse(platform::path_from_utf8(s.stored_path), s.file_type);
    } catch (const std::exception&) {
        // The table still shows the other rows; this one says why it has no figures.
        *error = "Uložený stav se nepodařilo přečíst.";
        return std::nullopt;
    }
}

// Both sides are rounded first so the change matches the figures as shown: 4.26 and 4.14 show as
// 4.3 and 4.1, giving 0.2, where the raw difference would round to 0.1.
double rounded_delta(double now, double before, int decimals) {
    return round_to(round_to(now, decimals) - round_to(before, decimals), decimals);
}

Change change_between(const Figures& before, const Figures& now) {
    Change c;
    c.words = now.stats.word_count - before.stats.word_count;
    c.findings_per_normostrana =
        rounded_delta(now.findings_per_normostrana, before.findings_per_normostrana, 1);
    if (now.spelling_shown && before.spelling_shown)
        c.spelling_errors = static_cast<long long>(now.spelling_errors) - before.spelling_errors;
    c.lexical_diversity = rounded_delta(now.lexical_diversity, before.lexical_diversity, 1);
    c.sentence_length = rounded_delta(now.sentence_length, before.sentence_length, 1);
    // Only groups present in both rows get a change; a group hidden in either is skipped.
    for (const auto& g : now.groups) {
        auto it = std::find_if(before.groups.begin(), before.groups.end(),
                               [&](const GroupRate& b) { return b.key == g.key; });
        if (it != before.groups.end())
            c.groups.emplace_back(g.key, rounded_delta(g.per_normostrana, it->per_normostrana, 1));
    }
    return c;
}

std::optional<Figures> figures_of_source(const Context& context, const RowSource& s,
                                         std::string* error) {
    auto text = text_of(s, error);
    if (!text) return std::nullopt;
    return figures_of(context, *text);
}

}  // namespace

// Statistics are compared by word, character and normostrana counts only.
bool Figures::operator==(const Figures& o) const {
    return stats.word_count == o.stats.word_count && stats.char_count == o.stats.char_count &&
           stats.normostrana_count == o.stats.normostrana_count && groups == o.groups &&
           findings == o.findings && findings_per_normostrana == o.findings_per_normostrana &&
           spelling_shown == o.spelling_shown && spelling_errors == o.spelling_errors &&
           lexical_diversity == o.lexical_diversity && sentence_length == o.sentence_length &&
           pace_assessment == o.pace_assessment;
}

// Each setting is written with a one-letter tag, with \x1e inside an entry and \x1f between
// entries, so different settings give different strings and thus different cache keys.
Context context_of(int64_t manuscript_id) {
    Context c;
    c.manuscript_id = manuscript_id;
    c.profile = rule_profile::load();
    // Every setting the analyses above read, written out in a fixed order and hashed.
    std::string s = "m" + std::to_string(manuscript_id) + "\x1f";
    for (const auto& e : whitelist_service::list_entries(manuscript_id))
        s += "w" + e.word + "\x1e" + manuscript_analysis::effective_model(e) + "\x1f";
    for (const char* category :
         {custom_style_service::CRUTCH_CATEGORY, custom_style_service::CLICHE_CATEGORY})
        for (const auto& w : custom_style_service::get_words(category))
            s += std::string("c") + category + "\x1e" + w + "\x1f";
    for (const auto& k : dismiss_service::get_dismissed_keys(manuscript_id)) s += "d" + k + "\x1f";
    for (const auto& sw : finding_groups::switches())
        s += "p" + sw.key + (c.profile.is_on(sw.key, manuscript_id) ? "1" : "0") + "\x1f";
    s += spelling::is_available() ? "h1" : "h0";
    c.settings_hash = hash_bytes(s);
    return c;
}

namespace {

// Versions are walked in reverse of the outline's order. Within each version, its saved states
// (also reversed) come first, then the version's own current-text row.
std::vector<RowSource> sources_of(const ms::ManuscriptRecord& m) {
    std::vector<RowSource> out;
    for (auto v = m.versions.rbegin(); v != m.versions.rend(); ++v) {
        auto states = save_history::list_states(v->id);
        RowSource base;
        base.version_id = v->id;
        base.version_number = v->version_number;
        base.file_type = v->file_type;
        for (auto s = states.rbegin(); s != states.rend(); ++s) {
            RowSource r = base;
            // The prefixes keep state keys ("s" plus state id) apart from version keys ("v" plus
            // version number).
            r.key = "s" + std::to_string(s->id);
            r.state_id = s->id;
            r.is_original = s->is_original;
            r.created_at = s->created_at;
            r.stored_path = s->stored_path;
            r.word_count = s->word_count;
            r.label = label_of(r);
            out.push_back(std::move(r));
        }
        RowSource r = base;
        r.key = "v" + std::to_string(v->version_number);
        r.has_states = !states.empty();
        r.created_at = v->created_at;
        r.stored_path = v->stored_path;
        r.word_count = v->word_count;
        r.label = label_of(r);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

// An unknown manuscript gives no rows rather than an error.
std::vector<RowSource> row_sources(int64_t manuscript_id) {
    auto m = ms::get_manuscript_outline(manuscript_id);
    return m ? sources_of(*m) : std::vector<RowSource>{};
}

// Nothing is returned both for an unknown id and for a manuscript without versions.
std::optional<Listing> listing(int64_t manuscript_id) {
    auto m = ms::get_manuscript_outline(manuscript_id);
    if (!m || m->versions.empty()) return std::nullopt;
    return Listing{m->id, m->name, sources_of(*m)};
}

// If two threads miss the same key together, both run analyse and the later put replaces the
// earlier entry.
Figures figures_of(const Context& context, const std::u32string& text) {
    Key key{hash_text(text), text.size(), context.settings_hash};
    if (auto hit = cache().get(key)) return *hit;
    Figures f = analyse(context, text);
    cache().put(key, f);
    return f;
}

// Computes one row on its own; at() throws on a bad index. The change is taken against the row
// above, and that row's read error is discarded.
Row row_at(const Context& context, const std::vector<RowSource>& sources, size_t index) {
    Row row;
    row.source = sources.at(index);
    row.figures = figures_of_source(context, row.source, &row.error);
    if (row.figures && index > 0) {
        std::string ignored;
        // In a table read from the top, the previous row was just computed: a cache hit.
        auto before = figures_of_source(context, sources[index - 1], &ignored);
        if (before) row.change = change_between(*before, *row.figures);
    }
    return row;
}

// One pass over the sources. A row gets a change only when both it and the row above have figures;
// a row that failed to read breaks the chain for the next row.
std::vector<Row> table(int64_t manuscript_id) {
    auto context = context_of(manuscript_id);
    auto sources = row_sources(manuscript_id);
    std::vector<Row> rows;
    rows.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        Row row;
        row.source = sources[i];
        row.figures = figures_of_source(context, row.source, &row.error);
        // The previous row is at hand: no second look-up, so a table costs one analysis a row
        // even when the cache holds fewer entries than the table has rows.
        if (row.figures && !rows.empty() && rows.back().figures)
            row.change = change_between(*rows.back().figures, *row.figures);
        rows.push_back(std::move(row));
    }
    return rows;
}

CacheStats cache_stats() { return cache().stats(); }
void clear_cache() { cache().clear(); }

}  // namespace skribon::revision_table
