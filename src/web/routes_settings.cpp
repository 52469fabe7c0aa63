#include <algorithm>
#include <map>

#include "analysis/style_service.hpp"
#include "app/data_folder.hpp"
#include "app/feedback.hpp"
#include "app/library.hpp"
#include "core/limits.hpp"
#include "core/unicode.hpp"
#include "store/custom_style_service.hpp"
#include "store/whitelist_service.hpp"
#include "web/page_views.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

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
    if (code == "vestavene")
        return "Toto slovo nebo frázi Skribon zná sám – je mezi vestavěnými, přidávat ji není "
               "třeba.";
    if (code == "dlouhe_slovo") return "Slovo ve slovníku může mít nejvýš 200 znaků.";
    if (code == "slovo_pridano") return "Slovo přidáno do slovníku všech rukopisů.";
    if (code == "prazdne") return "Zadejte slovo nebo frázi.";
    if (code == "dlouhe") return "Slovo nebo fráze může mít nejvýš 300 znaků.";
    if (code == "pridano") return "Přidáno. Projeví se při dalším otevření rukopisu.";
    if (code == "odebrano") return "Odebráno.";
    if (code == "profil") return "Nastavení pravidel uloženo. Projeví se při dalším otevření rukopisu.";
    if (code == "slozka")
        return "Složku s daty se nepodařilo otevřít. Najdete ji v cestě uvedené výše.";
    return nullptr;
}

Json message_json(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return nullptr;
    const char* text = message_for(req.get_param_value(key));
    return text ? Json(text) : Json(nullptr);
}

// The analyses' own entries of a category (lower case), in code-point order.
std::vector<std::string> builtin_words(const std::string& category) {
    std::vector<std::string> out;
    if (category == cs::CRUTCH_CATEGORY)
        for (const auto& w : style_service::CRUTCH_WORDS) out.push_back(to_utf8(w));
    if (category == cs::CLICHE_CATEGORY)
        for (const auto& w : style_service::CLICHES) out.push_back(to_utf8(w));
    std::sort(out.begin(), out.end());  // UTF-8 byte order is code-point order
    return out;
}

Json strings(const std::vector<std::string>& list) {
    Json out = Json::array();
    for (const auto& w : list) out.push_back(w);
    return out;
}

// The whitelist of every manuscript: the global entries, then one group per manuscript.
Json dictionary_json() {
    std::map<int64_t, std::string> names;
    for (const auto& m : library::list()) names[m.id] = m.name;
    Json global = Json::array();
    Json groups = Json::array();
    for (const auto& e : whitelist_service::list_all()) {
        Json entry{{"id", e.id}, {"word", e.word}};
        if (!e.manuscript_id) {
            global.push_back(std::move(entry));
            continue;
        }
        if (groups.empty() || groups.back()["manuscript_id"] != *e.manuscript_id) {
            auto it = names.find(*e.manuscript_id);
            groups.push_back(Json{{"manuscript_id", *e.manuscript_id},
                                  {"manuscript_name", it == names.end() ? "?" : it->second},
                                  {"entries", Json::array()}});
        }
        groups.back()["entries"].push_back(std::move(entry));
    }
    return Json{{"global", std::move(global)}, {"manuscripts", std::move(groups)}};
}

void settings_page(const httplib::Request& req, httplib::Response& res) {
    Json ctx;
    ctx["crutch_words"] = words_json(cs::CRUTCH_CATEGORY);
    ctx["cliches"] = words_json(cs::CLICHE_CATEGORY);
    ctx["builtin_crutch_words"] = strings(builtin_words(cs::CRUTCH_CATEGORY));
    ctx["builtin_cliches"] = strings(builtin_words(cs::CLICHE_CATEGORY));
    ctx["dictionary"] = dictionary_json();
    ctx["error"] = message_json(req, "error");
    ctx["notice"] = message_json(req, "notice");
    ctx["profile"] = page_views::profile_view(feedback::profile(), std::nullopt);
    ctx["data_dir"] = data_folder::location();
    send_page(res, "settings.html", ctx);
}

void data_folder_open(const httplib::Request&, httplib::Response& res) {
    if (!data_folder::open_in_file_manager()) return redirect(res, "/settings?error=slozka#data");
    redirect(res, "/settings#data");
}

void custom_word_add(const httplib::Request& req, httplib::Response& res) {
    auto category = form_field(req, "category");
    if (!category || (*category != cs::CRUTCH_CATEGORY && *category != cs::CLICHE_CATEGORY))
        throw UnprocessableRequest("Neznámý druh vlastního slova.");
    std::string phrase = form_field(req, "phrase").value_or("");
    if (!is_valid_utf8(phrase) || from_utf8(phrase).size() > limits::MAX_CUSTOM_PHRASE_CHARS)
        return redirect(res, "/settings?error=dlouhe");
    switch (cs::add_word(*category, phrase, builtin_words(*category))) {
        case cs::AddResult::kAdded: return redirect(res, "/settings?notice=pridano");
        case cs::AddResult::kDuplicate: return redirect(res, "/settings?error=duplicitni");
        case cs::AddResult::kEmpty: return redirect(res, "/settings?error=prazdne");
        case cs::AddResult::kBuiltIn:
            return redirect(res, "/settings?error=vestavene");
    }
}

void dictionary_add(const httplib::Request& req, httplib::Response& res) {
    std::string word = form_field(req, "word").value_or("");
    if (!is_valid_utf8(word) || from_utf8(word).size() > limits::MAX_WHITELIST_WORD_CHARS)
        return redirect(res, "/settings?error=dlouhe_slovo#slovnik");
    if (trim_utf8(word).empty()) return redirect(res, "/settings?error=prazdne#slovnik");
    feedback::accept_word(0, word, feedback::Scope::Everywhere);
    redirect(res, "/settings?notice=slovo_pridano#slovnik");
}

void dictionary_delete(const httplib::Request& req, httplib::Response& res) {
    feedback::remove_word(path_id(req, 1, "entry_id"));
    redirect(res, "/settings?notice=odebrano#slovnik");
}

void custom_word_delete(const httplib::Request& req, httplib::Response& res) {
    cs::remove_word(path_id(req, 1, "word_id"));
    redirect(res, "/settings?notice=odebrano");
}

}  // namespace

void register_settings_routes(httplib::Server& server) {
    server.Get("/settings", checked(settings_page));
    server.Post("/settings/data-folder/open", checked(data_folder_open));
    server.Post("/settings/custom-words", checked(serialized(custom_word_add)));
    server.Post(R"(/settings/custom-words/([^/]+)/delete)", checked(serialized(custom_word_delete)));
    server.Post("/settings/whitelist", checked(serialized(dictionary_add)));
    server.Post(R"(/settings/whitelist/([^/]+)/delete)", checked(serialized(dictionary_delete)));
}

}  // namespace skribon::routes
