#include "web/page_views.hpp"

#include <algorithm>

#include "analysis/spellcheck_service.hpp"
#include "app/manuscript_analysis.hpp"
#include "store/whitelist_service.hpp"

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
    for (const auto& m : manuscripts) list.push_back(ms::to_json(m));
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
    ctx["spelling_html"] = std::move(view.panel_html);
    ctx["spellcheck_available"] = view.spellcheck_available;
    ctx["is_editable"] = view.editable;
    ctx["accordions"] = accordions_of(view.style);
    ctx["show_welcome"] = show_welcome;
    ctx["lexical_diversity"] = view.lexical_diversity;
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
    ctx["grammar"] = findings_json(view.grammar);
    return ctx;
}

Json diff_page(const ms::ManuscriptRecord& m, const ms::VersionRecord& a,
               const ms::VersionRecord& b, const history_service::VersionDiff& d) {
    Json ctx;
    ctx["manuscript"] = manuscript_view(m);
    ctx["versions"] = ctx["manuscript"]["versions"];
    ctx["diff"] = history_service::to_json(d);
    ctx["version_a_number"] = a.version_number;
    ctx["version_b_number"] = b.version_number;
    return ctx;
}

}  // namespace skribon::page_views
