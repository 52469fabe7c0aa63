#include "web/route_support.hpp"
#include "web/routes.hpp"
#include "web/page_views.hpp"
#include "store/rule_profile.hpp"
#include "store/custom_style_service.hpp"
#include "core/limits.hpp"
#include "core/unicode.hpp"

namespace skribon::routes {

namespace cs = custom_style_service;

namespace {

Json words_json(const char* category) {
    Json out = Json::array();
    for (const auto& w : cs::list_words(category)) out.push_back(cs::to_json(w));
    return out;
}

// The settings page's outcome travels in the redirect's query, so a reload shows no stale form.
const char* message_for(const std::string& code) {
    if (code == "duplicitni") return "Toto slovo nebo fráze už v seznamu je.";
    if (code == "prazdne") return "Zadejte slovo nebo frázi.";
    if (code == "dlouhe") return "Slovo nebo fráze může mít nejvýš 300 znaků.";
    if (code == "pridano") return "Přidáno. Projeví se při dalším otevření rukopisu.";
    if (code == "odebrano") return "Odebráno.";
    if (code == "profil") return "Nastavení pravidel uloženo. Projeví se při dalším otevření rukopisu.";
    return nullptr;
}

Json message_json(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return nullptr;
    const char* text = message_for(req.get_param_value(key));
    return text ? Json(text) : Json(nullptr);
}

void settings_page(const httplib::Request& req, httplib::Response& res) {
    Json ctx;
    ctx["crutch_words"] = words_json(cs::CRUTCH_CATEGORY);
    ctx["cliches"] = words_json(cs::CLICHE_CATEGORY);
    ctx["error"] = message_json(req, "error");
    ctx["notice"] = message_json(req, "notice");
    ctx["profile"] = page_views::profile_view(rule_profile::load(), std::nullopt);
    send_page(res, "settings.html", ctx);
}

void custom_word_add(const httplib::Request& req, httplib::Response& res) {
    auto category = form_field(req, "category");
    if (!category || (*category != cs::CRUTCH_CATEGORY && *category != cs::CLICHE_CATEGORY))
        throw UnprocessableRequest("Neznámý druh vlastního slova.");
    std::string phrase = form_field(req, "phrase").value_or("");
    if (!is_valid_utf8(phrase) || from_utf8(phrase).size() > limits::MAX_CUSTOM_PHRASE_CHARS)
        return redirect(res, "/settings?error=dlouhe");
    switch (cs::add_word(*category, phrase)) {
        case cs::AddResult::kAdded: return redirect(res, "/settings?notice=pridano");
        case cs::AddResult::kDuplicate: return redirect(res, "/settings?error=duplicitni");
        case cs::AddResult::kEmpty: return redirect(res, "/settings?error=prazdne");
    }
}

void custom_word_delete(const httplib::Request& req, httplib::Response& res) {
    cs::remove_word(path_id(req, 1, "word_id"));
    redirect(res, "/settings?notice=odebrano");
}

}  // namespace

void register_settings_routes(httplib::Server& server) {
    server.Get("/settings", checked(settings_page));
    server.Post("/settings/custom-words", checked(serialized(custom_word_add)));
    server.Post(R"(/settings/custom-words/([^/]+)/delete)", checked(serialized(custom_word_delete)));
}

}  // namespace skribon::routes
