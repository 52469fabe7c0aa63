#include <filesystem>

#include "analysis/spellcheck_service.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/manuscript_view.hpp"
#include "documents/intake.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"
#include "store/whitelist_service.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;
namespace ms = manuscript_service;

namespace {

Json findings_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const auto& f : findings) out.push_back(to_json(f));
    return out;
}

// The nine finding groups, largest first; equal sizes keep this order.
Json accordions_of(const style_service::StyleResults& s) {
    std::vector<std::pair<const char*, const std::vector<Finding>*>> groups = {
        {"Nadprůměrná hustota ukazovacích zájmen", &s.demonstrative_pronouns.spikes},
        {"Nadprůměrná hustota slovesa „být“", &s.being_verb.spikes},
        {"Nadprůměrná hustota přídavných jmen", &s.adjective_density.spikes},
        {"Opakování slov nablízko", &s.repetitions},
        {"Opakování frází", &s.phrase_repetitions},
        {"Berličková slova", &s.crutch_words},
        {"Slohová klišé", &s.cliches},
        {"Jednotvárná délka vět", &s.sentence_monotony},
        {"Velmi dlouhé věty", &s.long_sentences},
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.second->size() > b.second->size(); });
    Json out = Json::array();
    for (const auto& [title, list] : groups) out.push_back(Json::array({title, findings_json(*list)}));
    return out;
}

void manuscript_detail(const httplib::Request& req, httplib::Response& res) {
    auto view = manuscript_view::compose(path_id(req, 1, "manuscript_id"));
    if (!view) return redirect(res, "/");
    Json ctx;
    ctx["manuscript"] = ms::to_json(view->manuscript);
    ctx["latest_version"] = ms::to_json(view->latest());
    ctx["style"] = style_service::to_json(view->style);
    ctx["spelling_count"] = view->spelling.size();
    ctx["spelling_html"] = std::move(view->panel_html);
    ctx["spellcheck_available"] = view->spellcheck_available;
    ctx["is_editable"] = view->editable;
    ctx["accordions"] = accordions_of(view->style);
    ctx["show_welcome"] = !fs::exists(paths::data_dir() / "welcome_shown.flag");
    ctx["lexical_diversity"] = view->lexical_diversity;
    // Beyond the page's fixed keys: the whitelist entries valid here, for the list on the page.
    Json entries = Json::array();
    for (const auto& e : view->whitelist_entries) {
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
        j["model_options"] = options;
        entries.push_back(j);
    }
    ctx["whitelist_entries"] = entries;
    if (req.get_param_value("upozorneni") == "revize") ctx["notice"] = intake::REVISIONS_NOTICE;
    send_page(res, "manuscript.html", ctx);
}

}  // namespace

void register_manuscript_routes(httplib::Server& server) {
    server.Get(R"(/manuscripts/([^/]+))", checked(manuscript_detail));
}

}  // namespace skribon::routes
