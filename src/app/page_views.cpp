#include "app/page_views.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "analysis/spellcheck_service.hpp"
#include "analysis/text_model.hpp"
#include "app/chapter_view.hpp"
#include "app/download_names.hpp"
#include "app/editing.hpp"
#include "app/finding_groups.hpp"
#include "app/library.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/switches.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"
#include "store/exports.hpp"
#include "store/whitelist_service.hpp"

namespace skribon::page_views {

namespace ms = manuscript_service;

namespace {

std::string number_or_none(const Json& v) {
    return v.is_number_integer() ? std::to_string(v.get<long long>()) : std::string("None");
}

const Json& member(const Json& obj, const char* key) {
    static const Json absent;
    auto it = obj.find(key);
    return it == obj.end() ? absent : *it;
}

// Strings repeated across many findings (categories, notes) are sent once and named by index.
struct StringTable {
    Json list = Json::array();
    std::map<std::string, size_t, std::less<>> index;
    size_t of(std::string_view s) {
        auto it = index.find(s);
        if (it != index.end()) return it->second;
        list.push_back(std::string(s));
        return index.emplace(std::string(s), list.size() - 1).first->second;
    }
};

// One finding's fields as the page's script reads them, taken from a finding or from a saved
// page's JSON; a field the finding's shape does not carry is null, as in its JSON.
struct Fields {
    std::string_view category, text, note;
    const std::string* context = nullptr;  // null when the context is not text
    Json other_context;                    // a saved page's context that is not text
    // para, para_offset, start, end, prev_para, prev_para_offset, prev_len
    std::array<Json, 7> numbers;
    Json key, suggestion;

    const Json& para() const { return numbers[0]; }
    const Json& para_offset() const { return numbers[1]; }
    const Json& start() const { return numbers[2]; }
    const Json& end() const { return numbers[3]; }
};

Json opt(const std::optional<long>& v) { return v ? Json(*v) : Json(nullptr); }

Fields fields_of(const Finding& f) {
    Fields out;
    out.category = f.category;
    out.text = f.text;
    out.note = f.note;
    out.context = &f.context;
    if (f.shape != Finding::Shape::kSpelling) {
        out.numbers[0] = opt(f.para);
        out.numbers[1] = opt(f.para_offset);
    }
    out.numbers[2] = opt(f.start);
    out.numbers[3] = opt(f.end);
    if (f.shape == Finding::Shape::kRepetition) {
        out.numbers[4] = opt(f.prev_para);
        out.numbers[5] = opt(f.prev_para_offset);
        out.numbers[6] = opt(f.prev_len);
    }
    if (f.key) out.key = *f.key;
    if (f.suggestion) out.suggestion = *f.suggestion;
    return out;
}

Fields fields_of(const Json& f) {
    auto text_of = [&](const char* k) {
        const Json& v = member(f, k);
        return v.is_string() ? std::string_view(v.get_ref<const std::string&>())
                             : std::string_view();
    };
    Fields out;
    out.category = text_of("category");
    out.text = text_of("text");
    out.note = text_of("note");
    const Json& context = member(f, "context");
    if (context.is_string())
        out.context = &context.get_ref<const std::string&>();
    else
        out.other_context = context;
    size_t i = 0;
    for (const char* k :
         {"para", "para_offset", "start", "end", "prev_para", "prev_para_offset", "prev_len"})
        out.numbers[i++] = member(f, k);
    out.key = member(f, "key");
    out.suggestion = member(f, "suggestion");
    return out;
}

// Contexts the page's script can make again from the paragraph it shows, as the analyses made
// them: most of the findings' weight, sent as a number instead. A context made from the whole
// text that reaches past its paragraph (or differs in any other way) is sent as it is.
class ContextRebuilder {
  public:
    explicit ContextRebuilder(std::u32string_view text)
        : segments_(style_service::paragraph_segments(text)) {}

    // The paragraph that ends the text; the script needs it for the closing "…".
    size_t last_paragraph() const { return segments_.empty() ? 0 : segments_.size() - 1; }

    // The radius of a window around the finding in its paragraph, or -1 for the paragraph
    // itself; nothing when the context is to be sent as it is.
    std::optional<long> encode(const Fields& f) const {
        if (!f.context || !f.para().is_number_integer()) return std::nullopt;
        const std::string& c8 = *f.context;
        long index = f.para().get<long>();
        if (c8.empty() || index < 0 || static_cast<size_t>(index) >= segments_.size())
            return std::nullopt;
        std::u32string c = from_utf8(c8);
        const Json& offset = f.para_offset();
        const Json& start = f.start();
        const Json& end = f.end();
        if (offset.is_null())
            return c == segments_[static_cast<size_t>(index)].text ? std::optional<long>(-1)
                                                                   : std::nullopt;
        if (!offset.is_number_integer() || !start.is_number_integer() || !end.is_number_integer())
            return std::nullopt;
        long o = offset.get<long>(), s = start.get<long>(), e = end.get<long>();
        if (o < 0 || e < s) return std::nullopt;
        size_t length = static_cast<size_t>(e - s);
        // The analyses' radii; a window clipped at neither end tells its own.
        std::vector<size_t> radii = {40, 0};
        size_t marks = (c.front() == U'…') + (c.size() > 1 && c.back() == U'…');
        if (c.size() >= marks + length && (c.size() - marks - length) % 2 == 0)
            radii.push_back((c.size() - marks - length) / 2);
        for (size_t r : radii)
            if (window(static_cast<size_t>(index), static_cast<size_t>(o), length, r) == c)
                return static_cast<long>(r);
        return std::nullopt;
    }

  private:
    // What the script makes of a radius: the finding with up to `radius` code points either side
    // within its paragraph, line breaks as spaces, "…" where more text goes on before or after.
    std::u32string window(size_t index, size_t offset, size_t length, size_t radius) const {
        std::u32string_view p = segments_[index].text;
        std::u32string out;
        if (offset > p.size()) return out;
        size_t from = offset > radius ? offset - radius : 0;
        size_t to = std::min(p.size(), offset + length + radius);
        if (from > 0 || index > 0) out.push_back(U'…');
        for (size_t i = from; i < to; ++i) out.push_back(p[i] == U'\n' ? U' ' : p[i]);
        if (to < p.size() || index < last_paragraph()) out.push_back(U'…');
        return out;
    }

    std::vector<style_service::Segment> segments_;
};

// The manuscript page's finding groups: each group's shell (title, count and empty text, which
// the template shows) and every listed finding once, compactly, in a JSON island the page's
// script builds the lists from. Given the text the findings were made from, a context the script
// can make again from its paragraph is sent as the window's radius.
class FindingsIsland {
  public:
    explicit FindingsIsland(std::optional<std::u32string_view> text) {
        if (text) rebuilder_.emplace(*text);
    }

    // One group into `shells`. `findings` is a list of Finding or a saved page's JSON list; the
    // findings come most telling first and a large group sends only its top.
    template <typename List>
    void add(Json& shells, const Json& title, const List& findings, size_t count,
             const char* dom_id, const char* empty, bool grammar) {
        Json rows = Json::array();
        size_t listed = 0;
        for (const auto& f : findings) {
            if (listed++ == finding_groups::PAGE_LIST_LIMIT) break;
            rows.push_back(row(fields_of(f)));
        }
        shells.push_back(Json{{"title", title},
                              {"count", count},
                              {"count_cs", format_cs_int(static_cast<long long>(count))},
                              {"limit_note", finding_groups::page_limit_note(count)},
                              {"has_findings", count > 0},
                              {"index", groups_.size()},
                              {"dom_id", dom_id ? Json(dom_id) : Json(false)},
                              {"empty", empty}});
        groups_.push_back({{"grammar", grammar}, {"rows", std::move(rows)}});
    }

    // The island, safe inside a script element: "<" appears only inside strings, where \u003c
    // reads the same, so no text can close the element.
    std::string write(Json synonyms) {
        std::string island =
            Json{{"strings", std::move(strings_.list)},
                 {"groups", std::move(groups_)},
                 {"synonyms", std::move(synonyms)},
                 {"last_para", rebuilder_ ? Json(rebuilder_->last_paragraph()) : Json(nullptr)}}
                .dump(-1, ' ', false, Json::error_handler_t::replace);
        std::string safe;
        safe.reserve(island.size() + island.size() / 64);
        for (char c : island) {
            if (c == '<')
                safe += "\\u003c";
            else
                safe += c;
        }
        return safe;
    }

  private:
    // [category, text, context, note, para, offset, start, end, prev_para, prev_offset,
    // prev_len, key, suggestion], trailing nulls left out. The key is null where it is
    // "category|para|offset|text" and the script can put it together.
    Json row(const Fields& f) {
        std::optional<long> radius = rebuilder_ ? rebuilder_->encode(f) : std::nullopt;
        Json context = radius ? Json(*radius) : f.context ? Json(*f.context) : f.other_context;
        Json row = Json::array({strings_.of(f.category), std::string(f.text), std::move(context),
                                strings_.of(f.note)});
        for (const Json& n : f.numbers) row.push_back(n);
        bool derivable = f.key.is_string() &&
                         f.key.get_ref<const std::string&>() ==
                             std::string(f.category) + "|" + number_or_none(f.para()) + "|" +
                                 number_or_none(f.para_offset()) + "|" + std::string(f.text);
        row.push_back(derivable ? Json(nullptr) : f.key);
        row.push_back(f.suggestion);
        while (row.back().is_null()) row.erase(row.size() - 1);
        return row;
    }

    StringTable strings_;
    std::optional<ContextRebuilder> rebuilder_;
    Json groups_ = Json::array();
};

constexpr const char* ALL_FINE = "Tady je všechno v pořádku.";

// The page's second section, in its order, with what an empty group says.
struct MoreGroup {
    const char* key;
    std::vector<Finding> style_service::StyleResults::*list;
    const char* dom_id;
    const char* empty;
    // Only the Czech dictionary tells a participle from an adjective and a name from a word.
    const char* empty_without_dictionary;
};
const MoreGroup MORE_GROUPS[] = {
    {"dialogue_tags", &style_service::StyleResults::dialogue_tags, "group-dialogue", ALL_FINE,
     ALL_FINE},
    {"passive_voice", &style_service::StyleResults::passive_voice, "group-passive", ALL_FINE,
     "Český slovník není k dispozici, trpný rod se nehledá."},
    {"name_consistency", &style_service::StyleResults::name_consistency, "group-names",
     "Jména jsou psaná jednotně.", "Český slovník není k dispozici, jména se nekontrolují."},
};

Json title_of(std::string_view key) { return Json(std::string(finding_groups::title_of(key))); }

// The sections' names, which the PDF summary shares.
void add_section_titles(Json& ctx) {
    const finding_groups::PageSections sections;
    ctx["groups_title"] = std::string(sections.observed_title);
    ctx["more_title"] = std::string(sections.more_title);
}

// A density group's figures as the page prints them: a text without words has the whole
// number 0.
Json density_per_1000(const style_service::DensityReport& r) {
    return r.no_words ? Json(0) : Json(r.overall_density_per_1000_words);
}

}  // namespace

void lazy_findings(Json& ctx, std::optional<std::u32string_view> text) {
    FindingsIsland island(text);
    const Json counts = ctx.contains("group_counts") ? ctx["group_counts"] : Json::object();
    // The whole group's count: given beside a list already cut to its top, else the list's.
    auto count_of = [&](const char* key, const Json& findings) {
        const Json& given = member(counts, key);
        if (given.is_number_unsigned()) return given.get<size_t>();
        return findings.is_array() ? findings.size() : size_t{0};
    };
    static const Json none = Json::array();
    auto list = [](const Json& findings) -> const Json& {
        return findings.is_array() ? findings : none;
    };
    Json groups = Json::array();
    if (ctx.contains("accordions"))
        for (const auto& g : ctx["accordions"])
            if (g.is_array() && (g.size() == 2 || g.size() == 3))
                island.add(groups, g[0], list(g[1]),
                           g.size() == 3 && g[2].is_number_unsigned() ? g[2].get<size_t>()
                                                                      : count_of("", g[1]),
                           nullptr, ALL_FINE, false);
    // Groups the writer switched off are not listed at all (the accordions come without them).
    const Json hidden = ctx.contains("hidden") ? ctx["hidden"] : Json::object();
    auto shown = [&](const char* key) { return !hidden.contains(key); };
    if (shown("grammar"))
        island.add(groups, title_of("grammar"), list(member(ctx, "grammar")),
                   count_of("grammar", member(ctx, "grammar")), "group-grammar", ALL_FINE, true);
    Json style = ctx.contains("style") ? ctx["style"] : Json::object();
    Json more = Json::array();
    const bool dictionary =
        !ctx.contains("spellcheck_available") || ctx["spellcheck_available"] != Json(false);
    for (const auto& g : MORE_GROUPS)
        if (shown(g.key))
            island.add(more, title_of(g.key), list(member(style, g.key)),
                       count_of(g.key, member(style, g.key)), g.dom_id,
                       dictionary ? g.empty : g.empty_without_dictionary, false);

    // Only the density figures the page prints stay of the style results.
    Json figures = Json::object();
    for (const char* k : {"demonstrative_pronouns", "being_verb", "adjective_density"}) {
        const Json& report = member(style, k);
        figures[k] = {
            {"overall_count", member(report, "overall_count")},
            {"overall_density_per_1000_words", member(report, "overall_density_per_1000_words")}};
    }
    ctx["style"] = std::move(figures);
    ctx.erase("accordions");
    ctx.erase("grammar");
    ctx.erase("group_counts");
    Json synonyms = ctx.contains("synonyms") ? std::move(ctx["synonyms"]) : Json(nullptr);
    ctx.erase("synonyms");
    ctx["finding_groups"] = std::move(groups);
    ctx["more_groups"] = std::move(more);
    add_section_titles(ctx);
    ctx["findings_data_html"] = island.write(std::move(synonyms));
}

Json version_view(const ms::VersionRecord& v) {
    Json j;
    j["id"] = v.id;
    j["version_number"] = v.version_number;
    j["created_at"] = v.created_at;
    j["original_filename"] = v.original_filename;
    j["file_type"] = v.file_type;
    j["word_count"] = v.word_count;
    j["char_count"] = v.char_count;
    j["normostrana_count"] = v.normostrana_count;
    j["is_typography"] = v.kind == ms::VersionKind::Typography;
    // The same figures as the page prints them (the raw ones stay for scripts and data-*).
    j["word_count_cs"] = format_cs_int(v.word_count);
    j["word_noun"] = plural_cs(v.word_count, "slovo", "slova", "slov");
    j["char_count_cs"] = format_cs_int(v.char_count);
    j["normostrana_count_cs"] = format_cs_real(v.normostrana_count);
    return j;
}

Json manuscript_view(const ms::ManuscriptRecord& m) {
    Json j;
    j["id"] = m.id;
    j["name"] = m.name;
    j["created_at"] = m.created_at;
    j["versions"] = Json::array();
    for (const auto& v : m.versions) {
        j["versions"].push_back(version_view(v));
        // The newest is never offered a comparison with itself.
        j["versions"].back()["is_newest"] = j["versions"].size() == 1;
    }
    return j;
}

Json library_page(const std::vector<ms::ManuscriptSummary>& manuscripts,
                  const std::optional<std::string>& error) {
    Json list = Json::array();
    for (const auto& m : manuscripts) {
        Json j = ms::to_json(m);
        if (m.latest_word_count) {
            j["latest_word_count_cs"] = format_cs_int(*m.latest_word_count);
            j["latest_word_noun"] = plural_cs(*m.latest_word_count, "slovo", "slova", "slov");
        }
        j["version_noun"] = plural_cs(m.version_count, "verze", "verze", "verzí");
        list.push_back(std::move(j));
    }
    Json ctx;
    ctx["manuscripts"] = std::move(list);
    ctx["error"] = error ? Json(*error) : Json(nullptr);
    return ctx;
}

Json profile_view(const rule_profile::Profile& profile, std::optional<int64_t> manuscript_id) {
    Json groups = Json::array(), rules = Json::array();
    for (const auto& sw : finding_groups::switches()) {
        Json j{{"key", sw.key}, {"title", sw.title}, {"on", profile.is_on(sw.key, std::nullopt)}};
        if (manuscript_id) {
            auto own = profile.own_setting(sw.key, *manuscript_id);
            j["own"] = own ? (*own ? "on" : "off") : "";
            j["own_on"] = own && *own;
            j["own_off"] = own && !*own;
            j["effective"] = profile.is_on(sw.key, manuscript_id);
        }
        (sw.rule ? rules : groups).push_back(std::move(j));
    }
    return Json{{"groups", groups}, {"rules", rules}};
}

// The groups offered for the editor's DOCX (not those switched off); the quieter heuristics
// start unticked.
Json editor_groups(const std::set<std::string>& hidden) {
    Json out = Json::array();
    for (const auto& g : finding_groups::all()) {
        if (hidden.count(g.key)) continue;
        bool quiet = g.key == "sentence_monotony" || g.key == "demonstrative_pronouns" ||
                     g.key == "being_verb" || g.key == "adjective_density";
        out.push_back(Json{{"key", g.key}, {"title", g.title}, {"checked", !quiet}});
    }
    return out;
}

Json settings_page(const settings::View& v, Json error, Json notice) {
    auto words = [](const std::vector<custom_style_service::CustomWord>& list) {
        Json out = Json::array();
        for (const auto& w : list) out.push_back(custom_style_service::to_json(w));
        return out;
    };
    auto strings = [](const std::vector<std::string>& list) {
        Json out = Json::array();
        for (const auto& w : list) out.push_back(w);
        return out;
    };
    auto entries = [](const std::vector<whitelist_service::WhitelistEntry>& list) {
        Json out = Json::array();
        for (const auto& e : list) out.push_back(Json{{"id", e.id}, {"word", e.word}});
        return out;
    };
    Json groups = Json::array();
    for (const auto& g : v.manuscript_words)
        groups.push_back(Json{{"manuscript_id", g.manuscript_id},
                              {"manuscript_name", g.manuscript_name},
                              {"entries", entries(g.entries)}});
    Json ctx;
    ctx["crutch_words"] = words(v.crutch_words);
    ctx["cliches"] = words(v.cliches);
    ctx["builtin_crutch_words"] = strings(v.builtin_crutch_words);
    ctx["builtin_cliches"] = strings(v.builtin_cliches);
    ctx["dictionary"] =
        Json{{"global", entries(v.global_words)}, {"manuscripts", std::move(groups)}};
    ctx["error"] = std::move(error);
    ctx["notice"] = std::move(notice);
    ctx["profile"] = profile_view(v.profile, std::nullopt);
    ctx["data_dir"] = v.data_dir;
    return ctx;
}

Json edit_context(const ms::VersionRecord& latest) {
    auto panel = editing::panel(latest);
    if (!panel) return nullptr;
    Json ctx;
    ctx["revision"] = panel->revision;
    ctx["formatting_disabled"] = panel->formatting_disabled;
    Json states = Json::array();
    for (const auto& s : panel->states)
        states.push_back(Json{{"id", s.id},
                              {"created_at", s.created_at},
                              {"word_count", s.word_count},
                              {"word_count_cs", format_cs_int(s.word_count)},
                              {"word_noun", plural_cs(s.word_count, "slovo", "slova", "slov")},
                              {"is_original", s.is_original}});
    ctx["save_history"] = states;
    ctx["has_save_history"] = !states.empty();
    return ctx;
}

Json chapters_view(const std::vector<chapter_view::ChapterRow>& rows) {
    Json list = Json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        Json groups = Json::array();
        for (const auto& g : r.groups)
            if (g.count > 0)
                groups.push_back(
                    Json{{"key", g.key},
                         {"title", g.title},
                         {"count", g.count},
                         {"per_normostrana", g.per_normostrana},
                         {"per_normostrana_cs", format_cs_fixed(g.per_normostrana, 1)}});
        list.push_back(
            Json{{"index", i},
                 {"title", r.title.empty() ? "Před první kapitolou" : r.title},
                 {"opening", r.title.empty()},
                 {"level", r.level},
                 {"para", r.para},
                 {"start", r.start},
                 {"word_count", r.stats.word_count},
                 {"word_noun", plural_cs(r.stats.word_count, "slovo", "slova", "slov")},
                 {"normostrana_count", r.stats.normostrana_count},
                 {"findings", r.findings},
                 {"findings_per_normostrana", r.findings_per_normostrana},
                 {"groups", groups},
                 {"dialogue_share", r.dialogue_share},
                 {"lexical_diversity", r.lexical_diversity},
                 // The same figures as the table prints them.
                 {"word_count_cs", format_cs_int(r.stats.word_count)},
                 {"normostrana_count_cs", format_cs_real(r.stats.normostrana_count)},
                 {"findings_per_normostrana_cs", format_cs_fixed(r.findings_per_normostrana, 1)},
                 {"dialogue_share_cs", format_cs_fixed(r.dialogue_share, 1)},
                 {"lexical_diversity_cs", format_cs_fixed(r.lexical_diversity, 1)}});
    }
    Json first = list.empty() ? Json("") : list[0]["title"];
    return Json{{"rows", list},
                {"count", rows.size()},
                {"several", rows.size() >= 2},
                {"first_title", first}};
}

Json manuscript_page(manuscript_page::PageView&& page, bool show_welcome) {
    auto& view = page.view;
    Json ctx;
    ctx["chapters"] = chapters_view(page.chapters);
    ctx["editor_groups"] = editor_groups(view.hidden_groups);
    ctx["profile"] = profile_view(rule_profile::load(), view.manuscript.id);
    // "hidden.KEY" for the groups switched off, which the page does not list at all.
    Json hidden = Json::object();
    for (const auto& key : view.hidden_groups) hidden[key] = true;
    ctx["hidden"] = hidden;
    ctx["manuscript"] = manuscript_view(view.manuscript);
    ctx["latest_version"] = version_view(view.latest());
    // Of the style results only the density figures are printed; the lists go to the island.
    Json figures = Json::object(), density = Json::object();
    const std::pair<const char*, const style_service::DensityReport*> reports[] = {
        {"demonstrative_pronouns", &view.style.demonstrative_pronouns},
        {"being_verb", &view.style.being_verb},
        {"adjective_density", &view.style.adjective_density}};
    for (const auto& [key, report] : reports) {
        figures[key] = {{"overall_count", report->overall_count},
                        {"overall_density_per_1000_words", density_per_1000(*report)}};
        density[key] =
            Json{{"count", format_cs_int(report->overall_count)},
                 {"per_1000", report->no_words
                                  ? format_cs_int(0)
                                  : format_cs_real(report->overall_density_per_1000_words)}};
    }
    ctx["style"] = std::move(figures);
    ctx["spelling_count"] = page.count("spelling");
    ctx["spelling_count_cs"] = format_cs_int(static_cast<long long>(page.count("spelling")));
    ctx["spelling_html"] = std::move(view.panel_html);
    ctx["spellcheck_available"] = view.spellcheck_available;
    ctx["is_editable"] = view.editable;
    ctx["show_welcome"] = show_welcome;
    ctx["lexical_diversity"] = view.lexical_diversity;
    ctx["lexical_diversity_cs"] = format_cs_real(view.lexical_diversity);
    ctx["density_cs"] = std::move(density);
    Json entries = Json::array();
    for (const auto& e : view.whitelist_entries) {
        Json j = whitelist_service::to_json(e);
        // How the word inflects, and the models the writer may pick instead.
        std::string model = manuscript_analysis::effective_model(e);
        j["model_word"] = model;
        Json options = Json::array();
        for (const auto& m : spellcheck_service::model_choices(e.word))
            options.push_back(Json{{"word", m}, {"selected", m == model}});
        options.push_back(Json{{"word", std::string(whitelist_service::NO_INFLECTION)},
                               {"label", "nesklonné"},
                               {"selected", model.empty()}});
        j["model_options"] = std::move(options);
        entries.push_back(std::move(j));
    }
    ctx["whitelist_entries"] = std::move(entries);

    FindingsIsland island(view.latest().plain_text);
    // A group's whole count where its list was cut, else its list's length.
    auto count_of = [&](const char* key, const std::vector<Finding>& findings) {
        auto it = page.counts.find(key);
        return it == page.counts.end() ? findings.size() : it->second;
    };
    auto shown = [&](const char* key) { return !view.hidden_groups.count(key); };
    // The named style groups largest first by their whole counts, then grammar.
    Json groups = Json::array();
    for (const auto& g :
         finding_groups::page_sections(view.style, {}, view.hidden_groups, &page.counts).observed)
        if (g.key != "grammar")
            island.add(groups, Json(std::string(g.title)), *g.findings, g.count, nullptr, ALL_FINE,
                       false);
    if (shown("grammar"))
        island.add(groups, title_of("grammar"), view.grammar, count_of("grammar", view.grammar),
                   "group-grammar", ALL_FINE, true);
    Json more = Json::array();
    for (const auto& g : MORE_GROUPS)
        if (shown(g.key)) {
            const auto& findings = view.style.*g.list;
            island.add(more, title_of(g.key), findings, count_of(g.key, findings), g.dom_id,
                       view.spellcheck_available ? g.empty : g.empty_without_dictionary, false);
        }
    ctx["finding_groups"] = std::move(groups);
    ctx["more_groups"] = std::move(more);
    add_section_titles(ctx);
    // Only with the thesaurus read: without it the page's script offers base forms itself.
    Json synonyms;
    if (!page.synonyms.empty()) {
        synonyms = Json::object();
        for (const auto& [word, offer] : page.synonyms) {
            Json words = Json::array(), base = Json::array();
            for (size_t k = 0; k < offer.words.size(); ++k) {
                words.push_back(to_utf8(offer.words[k]));
                base.push_back(k < offer.base_form.size() && offer.base_form[k]);
            }
            synonyms[word] = Json{{"words", std::move(words)}, {"base", std::move(base)}};
        }
    }
    ctx["findings_data_html"] = island.write(std::move(synonyms));
    return ctx;
}

namespace {

// What the upload's typography version changed, while that version is still the newest. The
// address names the version only; what it changed is the server's own record.
Json typography_report(int64_t manuscript_id, const std::string& number, int64_t newest) {
    if (number.empty() || number != std::to_string(newest)) return nullptr;
    auto report = library::typography_changes(manuscript_id, newest);
    if (!report) return nullptr;
    Json items = Json::array();
    for (const auto& [label, count] : report->changes)
        items.push_back(Json{{"label", label}, {"count", std::to_string(count)}});
    return Json{{"version_number", number}, {"changes", std::move(items)}};
}

}  // namespace

std::optional<Json> manuscript_page(int64_t manuscript_id, const ManuscriptPageRequest& request) {
    auto page = manuscript_page::view(manuscript_id);
    if (!page) return std::nullopt;
    const auto& latest = page->view.latest();
    const std::string name = page->view.manuscript.name;
    const std::string file_type = latest.file_type;
    const int64_t newest = latest.version_number;
    Json editing = edit_context(latest);
    // The names the page's downloads are offered under (the window's save dialog proposes them).
    if (editing.contains("save_history"))
        for (auto& state : editing["save_history"])
            state["download_name"] = download_names::state_download_name(
                name, state["created_at"].get<std::string>(), file_type);
    Json ctx = manuscript_page(std::move(*page), !switches::welcome_shown());
    if (request.revisions_notice) ctx["notice"] = library::REVISIONS_NOTICE;
    if (Json report = typography_report(manuscript_id, request.typography_version, newest);
        !report.is_null())
        ctx["typography_report"] = std::move(report);
    ctx["summary_download_name"] = download_names::summary_download_name(name);
    if (editing.is_object())
        for (auto& [key, value] : editing.items()) ctx[key] = std::move(value);
    return ctx;
}

namespace {

std::string paragraph_range(size_t start, size_t count) {
    if (count == 1) return "odstavec " + std::to_string(start + 1);
    return "odstavce " + std::to_string(start + 1) + "–" + std::to_string(start + count);
}

std::string block_heading(const word_diff::ChangeBlock& b) {
    if (b.a_count > 0 && b.b_count > 0)
        return "Dříve " + paragraph_range(b.a_start, b.a_count) + ", nyní " +
               paragraph_range(b.b_start, b.b_count);
    if (b.b_count > 0) return "Přidáno: " + paragraph_range(b.b_start, b.b_count);
    return "Odstraněno: dříve " + paragraph_range(b.a_start, b.a_count);
}

// Characters a writer cannot tell from a space or from nothing, shown on demand.
const char* invisible_kind(char32_t c) {
    switch (c) {
        case U'\u00A0':
            return "nbsp";
        case U'\u202F':
            return "nnbsp";
        case U'\u2009':
            return "thin";
        case U'\t':
            return "tab";
        case U'\u00AD':
            return "shy";
        case U'\u200B':
            return "zwsp";
        case U'\n':
            return "br";
        default:
            return nullptr;
    }
}

void add_segments(Json& out, const word_diff::Span& span) {
    std::string open, close;
    if (span.op != word_diff::Op::Equal) {
        const char* tag = span.op == word_diff::Op::Deleted ? "del" : "ins";
        std::string cls = span.space_kind ? "wd wd-sp" : span.moved ? "wd wd-moved" : "wd";
        const char* title =
            span.moved ? (span.op == word_diff::Op::Deleted ? "Přesunuto odsud" : "Přesunuto sem")
                       : nullptr;
        open = std::string("<") + tag + " class=\"" + cls + "\"" +
               (title ? std::string(" title=\"") + title + "\"" : std::string()) + ">";
        close = std::string("</") + tag + ">";
    }
    std::u32string_view text = span.text;
    size_t start = 0;
    auto flush = [&](size_t end) {
        if (end > start)
            out.push_back(Json{{"open", open},
                               {"text", to_utf8(text.substr(start, end - start))},
                               {"close", close}});
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char* kind = invisible_kind(text[i]);
        if (!kind) continue;
        flush(i);
        out.push_back(Json{{"open", open + "<span class=\"inv inv-" + kind + "\">"},
                           {"text", to_utf8(text.substr(i, 1))},
                           {"close", "</span>" + close}});
        start = i + 1;
    }
    flush(text.size());
}

// A paragraph whose only change is a kind of space looks unchanged until the writer asks to see
// hidden characters.
bool invisible_only(const word_diff::ParagraphChange& p) {
    if (p.kind != word_diff::ParagraphChange::Kind::Changed) return false;
    for (const auto& s : p.spans)
        if (s.op != word_diff::Op::Equal && !s.space_kind) return false;
    return true;
}

}  // namespace

Json changes_view(const std::vector<word_diff::ChangeBlock>& changes) {
    using Kind = word_diff::ParagraphChange::Kind;
    Json blocks = Json::array();
    for (const auto& b : changes) {
        Json paragraphs = Json::array();
        bool block_invisible = true;
        for (const auto& p : b.paragraphs) {
            Json segments = Json::array();
            for (const auto& s : p.spans) add_segments(segments, s);
            bool invisible = invisible_only(p);
            block_invisible = block_invisible && invisible;
            const char* kind = p.kind == Kind::Changed   ? "changed"
                               : p.kind == Kind::Removed ? "removed"
                                                         : "added";
            const char* label = p.kind == Kind::Changed   ? "Upraveno"
                                : p.kind == Kind::Removed ? "Odstraněno"
                                                          : "Přidáno";
            paragraphs.push_back(Json{{"kind", kind},
                                      {"label", label},
                                      {"invisible_only", invisible},
                                      {"segments", segments}});
        }
        blocks.push_back(Json{{"heading", block_heading(b)},
                              {"invisible_only", block_invisible},
                              {"paragraphs", paragraphs}});
    }
    return blocks;
}

Json diff_page(const ms::ManuscriptRecord& m, const ms::VersionRecord& a,
               const ms::VersionRecord& b, const history_service::VersionDiff& d,
               const std::vector<word_diff::ChangeBlock>& changes) {
    Json ctx;
    ctx["manuscript"] = manuscript_view(m);
    ctx["versions"] = ctx["manuscript"]["versions"];
    ctx["diff"] = history_service::to_json(d);
    ctx["diff_cs"] = Json{{"word_count_delta", format_cs_int(d.word_count_delta)},
                          {"char_count_delta", format_cs_int(d.char_count_delta)},
                          {"normostrana_delta", format_cs_real(d.normostrana_delta)},
                          {"avg_sentence_length_a", format_cs_real(d.avg_sentence_length_a)},
                          {"avg_sentence_length_b", format_cs_real(d.avg_sentence_length_b)}};
    ctx["version_a_number"] = a.version_number;
    ctx["version_b_number"] = b.version_number;
    ctx["changes"] = changes_view(changes);
    ctx["has_changes"] = !changes.empty();
    bool visible = false;
    for (const auto& block : changes)
        for (const auto& p : block.paragraphs) visible = visible || !invisible_only(p);
    ctx["only_invisible_changes"] = !changes.empty() && !visible;
    return ctx;
}

}  // namespace skribon::page_views
