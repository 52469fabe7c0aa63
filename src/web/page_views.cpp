/*
 * Builds the JSON contexts that the page templates render for the library, the manuscript page and
 * the comparison of two versions. Records are reduced to ids, names, dates and statistics by
 * version_view and manuscript_view, which the larger builders reuse. manuscript_page gathers
 * chapter rows, editor choices, rule switches, style results and finding accordions from one
 * ManuscriptView, and loads the rule profile itself. changes_view turns word-diff blocks into
 * headings and paragraph segments, where each segment carries the markup that opens and closes it.
 */
#include "web/page_views.hpp"

#include <algorithm>

#include "app/chapter_view.hpp"
#include "app/finding_groups.hpp"
#include "core/unicode.hpp"

namespace skribon::page_views {

namespace ms = manuscript_service;

namespace {

// Each finding goes through its own to_json, in the order given.
Json findings_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const auto& f : findings) out.push_back(to_json(f));
    return out;
}

// The page's finding groups, largest first; equal sizes keep the density groups first, then
// the others, each in the table's order.
Json accordions_of(const style_service::StyleResults& s, const std::set<std::string>& hidden) {
    using style_service::StyleCheck;
    // The pointers refer to lists inside `s` and are not copies, so `groups` must be used before
    // `s` goes away.
    std::vector<std::pair<std::string_view, const std::vector<Finding>*>> groups;
    // A check without a page title never becomes a group, and one whose key is in `hidden` is left
    // out.
    for (auto kind : {StyleCheck::Kind::kDensity, StyleCheck::Kind::kFindings})
        for (const auto& check : style_service::STYLE_CHECKS)
            if (check.kind == kind && !check.page_title.empty() &&
                !hidden.count(std::string(check.key)))
                groups.emplace_back(check.page_title, &check.located(s));
    // This sorts by size, largest first. Sizes density 3, findings 5, findings 3 come out as 5,
    // density 3, findings 3, because the stable sort keeps the filling order for ties.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second->size() > b.second->size();
    });
    Json out = Json::array();
    // Each accordion is a two-element array of title and findings, not an object.
    for (const auto& [title, list] : groups)
        out.push_back(Json::array({std::string(title), findings_json(*list)}));
    return out;
}

}  // namespace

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
    return j;
}

Json manuscript_view(const ms::ManuscriptRecord& m) {
    Json j;
    j["id"] = m.id;
    j["name"] = m.name;
    j["created_at"] = m.created_at;
    j["versions"] = Json::array();
    for (const auto& v : m.versions) j["versions"].push_back(version_view(v));
    return j;
}

// A missing error becomes JSON null, so the template can test it directly.
Json library_page(const std::vector<ms::ManuscriptSummary>& manuscripts,
                  const std::optional<std::string>& error) {
    Json list = Json::array();
    for (const auto& m : manuscripts) list.push_back(ms::to_json(m));
    Json ctx;
    ctx["manuscripts"] = std::move(list);
    ctx["error"] = error ? Json(*error) : Json(nullptr);
    return ctx;
}

// Each switch lands in "rules" or "groups" according to sw.rule. Its "on" is the global state,
// because is_on is asked without a manuscript. With a manuscript id the entry also gets the
// manuscript's own setting and the effective result of both.
Json profile_view(const rule_profile::Profile& profile, std::optional<int64_t> manuscript_id) {
    Json groups = Json::array(), rules = Json::array();
    for (const auto& sw : finding_groups::switches()) {
        Json j{{"key", sw.key}, {"title", sw.title}, {"on", profile.is_on(sw.key, std::nullopt)}};
        if (manuscript_id) {
            auto own = profile.own_setting(sw.key, *manuscript_id);
            // A tri-state own setting is spelled out for the template. With no own setting the
            // value is "" and both own_on and own_off are false. An own false gives "off" with
            // own_off true.
            j["own"] = own ? (*own ? "on" : "off") : "";
            j["own_on"] = own && *own;
            j["own_off"] = own && !*own;
            j["effective"] = profile.is_on(sw.key, manuscript_id);
        }
        (sw.rule ? rules : groups).push_back(std::move(j));
    }
    // Both arrays are returned even when empty.
    return Json{{"groups", groups}, {"rules", rules}};
}

// The groups offered for the editor's DOCX (not those switched off); the quieter heuristics
// start unticked.
Json editor_groups(const std::set<std::string>& hidden) {
    Json out = Json::array();
    for (const auto& g : finding_groups::all()) {
        if (hidden.count(g.key)) continue;
        // Only these four keys start unticked; every other group not hidden starts checked.
        bool quiet = g.key == "sentence_monotony" || g.key == "demonstrative_pronouns" ||
                     g.key == "being_verb" || g.key == "adjective_density";
        out.push_back(Json{{"key", g.key}, {"title", g.title}, {"checked", !quiet}});
    }
    return out;
}

// "index" is the row's position in `rows`. A group is listed only when its count is above zero.
Json chapters_view(const std::vector<chapter_view::ChapterRow>& rows) {
    Json list = Json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        Json groups = Json::array();
        for (const auto& g : r.groups)
            if (g.count > 0)
                groups.push_back(Json{{"key", g.key}, {"title", g.title}, {"count", g.count},
                                      {"per_normostrana", g.per_normostrana}});
        // An empty title marks the text before the first heading, which gets a fixed label and
        // "opening" true.
        list.push_back(Json{{"index", i},
                            {"title", r.title.empty() ? "Před první kapitolou" : r.title},
                            {"opening", r.title.empty()},
                            {"level", r.level},
                            {"para", r.para},
                            {"start", r.start},
                            {"word_count", r.stats.word_count},
                            {"normostrana_count", r.stats.normostrana_count},
                            {"findings", r.findings},
                            {"findings_per_normostrana", r.findings_per_normostrana},
                            {"groups", groups},
                            {"dialogue_share", r.dialogue_share},
                            {"lexical_diversity", r.lexical_diversity}});
    }
    // With no rows first_title is "". "several" needs at least two rows.
    Json first = list.empty() ? Json("") : list[0]["title"];
    return Json{{"rows", list},
                {"count", rows.size()},
                {"several", rows.size() >= 2},
                {"first_title", first}};
}

// `view` is consumed: its panel HTML is moved into the context, so the caller must not read it
// afterwards.
Json manuscript_page(manuscript_view::ManuscriptView&& view, bool show_welcome) {
    Json ctx;
    ctx["chapters"] = chapters_view(chapter_view::chapter_rows(view));
    ctx["editor_groups"] = editor_groups(view.hidden_groups);
    // The profile is loaded from storage on every call, and the settings are shown for this
    // manuscript's id.
    ctx["profile"] = profile_view(rule_profile::load(), view.manuscript.id);
    // "hidden.KEY" for the groups switched off, which the page does not list at all.
    Json hidden = Json::object();
    // Each hidden key maps to true. When nothing is hidden the result is an empty object rather
    // than null.
    for (const auto& key : view.hidden_groups) hidden[key] = true;
    ctx["hidden"] = hidden;
    ctx["manuscript"] = manuscript_view(view.manuscript);
    ctx["latest_version"] = version_view(view.latest());
    ctx["style"] = style_service::to_json(view.style);
    ctx["spelling_count"] = view.spelling.size();
    // This move comes after every other read of panel_html, and nothing later in this function
    // reads it.
    ctx["spelling_html"] = std::move(view.panel_html);
    ctx["spellcheck_available"] = view.spellcheck_available;
    ctx["is_editable"] = view.editable;
    // The accordions omit the same hidden groups that the "hidden" object lists.
    ctx["accordions"] = accordions_of(view.style, view.hidden_groups);
    ctx["show_welcome"] = show_welcome;
    ctx["lexical_diversity"] = view.lexical_diversity;
    Json entries = Json::array();
    for (const auto& e : view.whitelist_entries) entries.push_back(whitelist_service::to_json(e));
    ctx["whitelist_entries"] = std::move(entries);
    ctx["grammar"] = findings_json(view.grammar);
    return ctx;
}

namespace {

// `start` counts from zero and is shown from one. Start 0 with count 1 gives "odstavec 1"; start 4
// with count 3 gives "odstavce 5–7".
std::string paragraph_range(size_t start, size_t count) {
    if (count == 1) return "odstavec " + std::to_string(start + 1);
    return "odstavce " + std::to_string(start + 1) + "–" + std::to_string(start + count);
}

// Paragraphs on both sides read as earlier/now, only new ones read as added, and otherwise the old
// range is named as removed.
std::string block_heading(const word_diff::ChangeBlock& b) {
    if (b.a_count > 0 && b.b_count > 0)
        return "Dříve " + paragraph_range(b.a_start, b.a_count) + ", nyní " +
               paragraph_range(b.b_start, b.b_count);
    if (b.b_count > 0) return "Přidáno: " + paragraph_range(b.b_start, b.b_count);
    return "Odstraněno: dříve " + paragraph_range(b.a_start, b.a_count);
}

// Characters a writer cannot tell from a space or from nothing, shown on demand.
const char* invisible_kind(char32_t c) {
    // The returned name becomes the "inv-" class suffix. nullptr means an ordinary character that
    // stays in the running text.
    switch (c) {
        case U'\u00A0': return "nbsp";
        case U'\u202F': return "nnbsp";
        case U'\u2009': return "thin";
        case U'\t': return "tab";
        case U'\u00AD': return "shy";
        case U'\u200B': return "zwsp";
        case U'\n': return "br";
        default: return nullptr;
    }
}

// Appends one span's segments to `out`. Equal spans get empty open and close markup. A Deleted
// span is wrapped in del and any other change in ins.
void add_segments(Json& out, const word_diff::Span& span) {
    std::string open, close;
    if (span.op != word_diff::Op::Equal) {
        const char* tag = span.op == word_diff::Op::Deleted ? "del" : "ins";
        // in_word decides the class ahead of moved, yet the "moved" title is still added whenever
        // moved is set.
        std::string cls = span.in_word ? "wd wd-ch" : span.moved ? "wd wd-moved" : "wd";
        const char* title = span.moved ? (span.op == word_diff::Op::Deleted ? "Přesunuto odsud"
                                                                              : "Přesunuto sem")
                                       : nullptr;
        open = std::string("<") + tag + " class=\"" + cls + "\"" +
               (title ? std::string(" title=\"") + title + "\"" : std::string()) + ">";
        close = std::string("</") + tag + ">";
    }
    std::u32string_view text = span.text;
    size_t start = 0;
    // Emits the run from `start` up to `end` only when it is non-empty. This way adjacent
    // invisible characters, or one at the start, leave no empty segments.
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
        // The next run begins just after the invisible character.
        start = i + 1;
    }
    // This emits whatever ordinary text follows the last invisible character.
    flush(text.size());
}

}  // namespace

Json changes_view(const std::vector<word_diff::ChangeBlock>& changes) {
    using Kind = word_diff::ParagraphChange::Kind;
    Json blocks = Json::array();
    for (const auto& b : changes) {
        Json paragraphs = Json::array();
        for (const auto& p : b.paragraphs) {
            Json segments = Json::array();
            for (const auto& s : p.spans) add_segments(segments, s);
            // Any kind other than Changed or Removed is shown as added.
            const char* kind = p.kind == Kind::Changed   ? "changed"
                               : p.kind == Kind::Removed ? "removed"
                                                         : "added";
            const char* label = p.kind == Kind::Changed   ? "Upraveno"
                                : p.kind == Kind::Removed ? "Odstraněno"
                                                          : "Přidáno";
            paragraphs.push_back(Json{{"kind", kind}, {"label", label}, {"segments", segments}});
        }
        blocks.push_back(Json{{"heading", block_heading(b)}, {"paragraphs", paragraphs}});
    }
    return blocks;
}

Json diff_page(const ms::ManuscriptRecord& m, const ms::VersionRecord& a,
               const ms::VersionRecord& b, const history_service::VersionDiff& d,
               const std::vector<word_diff::ChangeBlock>& changes) {
    Json ctx;
    ctx["manuscript"] = manuscript_view(m);
    // The version list is repeated at the top level, copied from the manuscript view.
    ctx["versions"] = ctx["manuscript"]["versions"];
    ctx["diff"] = history_service::to_json(d);
    ctx["version_a_number"] = a.version_number;
    ctx["version_b_number"] = b.version_number;
    ctx["changes"] = changes_view(changes);
    // This is false when the word diff produced no blocks.
    ctx["has_changes"] = !changes.empty();
    return ctx;
}

}  // namespace skribon::page_views
