#include "web/page_views.hpp"

#include <algorithm>

#include "core/numbers.hpp"
#include "store/exports.hpp"

namespace skribon::page_views {

namespace ms = manuscript_service;

namespace {

Json findings_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const auto& f : findings) out.push_back(to_json(f));
    return out;
}

// The page's finding groups, largest first; equal sizes keep the density groups first, then
// the others, each in the table's order.
Json accordions_of(const style_service::StyleResults& s) {
    using style_service::StyleCheck;
    std::vector<std::pair<std::string_view, const std::vector<Finding>*>> groups;
    for (auto kind : {StyleCheck::Kind::kDensity, StyleCheck::Kind::kFindings})
        for (const auto& check : style_service::STYLE_CHECKS)
            if (check.kind == kind && !check.page_title.empty())
                groups.emplace_back(check.page_title, &check.located(s));
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second->size() > b.second->size();
    });
    Json out = Json::array();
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
    j["is_typography"] = exports::is_typography_name(v.original_filename);
    // The same figures as the page prints them (the raw ones stay for scripts and data-*).
    j["word_count_cs"] = format_cs_int(v.word_count);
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
    for (const auto& v : m.versions) j["versions"].push_back(version_view(v));
    return j;
}

Json library_page(const std::vector<ms::ManuscriptSummary>& manuscripts,
                  const std::optional<std::string>& error) {
    Json list = Json::array();
    for (const auto& m : manuscripts) {
        Json j = ms::to_json(m);
        if (m.latest_word_count) j["latest_word_count_cs"] = format_cs_int(*m.latest_word_count);
        list.push_back(std::move(j));
    }
    Json ctx;
    ctx["manuscripts"] = std::move(list);
    ctx["error"] = error ? Json(*error) : Json(nullptr);
    return ctx;
}

Json manuscript_page(manuscript_view::ManuscriptView&& view, bool show_welcome) {
    Json ctx;
    ctx["manuscript"] = manuscript_view(view.manuscript);
    ctx["latest_version"] = version_view(view.latest());
    ctx["style"] = style_service::to_json(view.style);
    ctx["spelling_count"] = view.spelling.size();
    ctx["spelling_count_cs"] = format_cs_int(static_cast<long long>(view.spelling.size()));
    ctx["spelling_html"] = std::move(view.panel_html);
    ctx["spellcheck_available"] = view.spellcheck_available;
    ctx["is_editable"] = view.editable;
    ctx["accordions"] = accordions_of(view.style);
    ctx["show_welcome"] = show_welcome;
    ctx["lexical_diversity"] = view.lexical_diversity;
    ctx["lexical_diversity_cs"] = format_cs_real(view.lexical_diversity);
    Json density = Json::object();
    for (const char* key : {"demonstrative_pronouns", "being_verb", "adjective_density"}) {
        const Json& r = ctx["style"][key];
        const Json& per = r.contains("overall_density_per_1000_words")
                              ? r["overall_density_per_1000_words"]
                              : Json(0);
        density[key] =
            Json{{"count", format_cs_int(r.value("overall_count", 0LL))},
                 {"per_1000", per.is_number_float() ? format_cs_real(per.get<double>())
                                                    : format_cs_int(per.get<long long>())}};
    }
    ctx["density_cs"] = std::move(density);
    Json entries = Json::array();
    for (const auto& e : view.whitelist_entries) entries.push_back(whitelist_service::to_json(e));
    ctx["whitelist_entries"] = std::move(entries);
    ctx["grammar"] = findings_json(view.grammar);
    return ctx;
}

Json diff_page(const ms::ManuscriptRecord& m, const ms::VersionRecord& a,
               const ms::VersionRecord& b, const history_service::VersionDiff& d) {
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
    return ctx;
}

}  // namespace skribon::page_views
