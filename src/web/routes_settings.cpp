/*
 * Serves the settings page and the forms on it that change custom words, dictionary entries and
 * the data folder. Each form handler does its work and then redirects back to /settings with an
 * `error` or `notice` code in the query, and the GET handler turns that code into a message. The
 * handlers that change stored words are registered wrapped in `serialized`, and every handler is
 * wrapped in `checked`.
 */
#include "app/data_folder.hpp"
#include "app/feedback.hpp"
#include "app/page_views.hpp"
#include "app/settings.hpp"
#include "core/limits.hpp"
#include "core/unicode.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

// The settings page's outcome travels in the redirect's query, so a reload shows no stale form.
const char* message_for(const std::string& code) {
    // Maps a code from the redirect's query to its message. The codes are the ones the handlers
    // below put into their redirects.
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
    if (code == "profil")
        return "Nastavení pravidel uloženo. Projeví se při dalším otevření rukopisu.";
    if (code == "slozka")
        return "Složku s daty se nepodařilo otevřít. Najdete ji v cestě uvedené výše.";
    // An unknown or hand-edited code gets no text, so the page shows no message rather than the
    // raw code.
    return nullptr;
}

// Gives null both when the parameter is absent and when its code is unknown, so the template only
// has to test one case.
Json message_json(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return nullptr;
    const char* text = message_for(req.get_param_value(key));
    return text ? Json(text) : Json(nullptr);
}

void settings_page(const httplib::Request& req, httplib::Response& res) {
    send_page(res, "settings.html",
              page_views::settings_page(settings::view(), message_json(req, "error"),
                                        message_json(req, "notice")));
}

void data_folder_open(const httplib::Request&, httplib::Response& res) {
    // The `#data` fragment brings the browser back to the data section whether or not the folder
    // opened.
    if (!data_folder::open_in_file_manager()) return redirect(res, "/settings?error=slozka#data");
    redirect(res, "/settings#data");
}

void custom_word_add(const httplib::Request& req, httplib::Response& res) {
    using settings::WordAdded;
    // Missing fields become empty strings, so an empty form is reported by `add_custom_word`
    // itself as `Empty`, not rejected here.
    switch (settings::add_custom_word(form_field(req, "category").value_or(""),
                                      form_field(req, "phrase").value_or(""))) {
        case WordAdded::UnknownCategory:
            // An unknown category is not shown on the page as a message. It is thrown as
            // UnprocessableRequest.
            throw UnprocessableRequest("Neznámý druh vlastního slova.");
        case WordAdded::TooLong:
            return redirect(res, "/settings?error=dlouhe");
        case WordAdded::Added:
            return redirect(res, "/settings?notice=pridano");
        case WordAdded::Duplicate:
            return redirect(res, "/settings?error=duplicitni");
        case WordAdded::Empty:
            return redirect(res, "/settings?error=prazdne");
        case WordAdded::BuiltIn:
            return redirect(res, "/settings?error=vestavene");
    }
}

void dictionary_add(const httplib::Request& req, httplib::Response& res) {
    std::string word = form_field(req, "word").value_or("");
    // The UTF-8 check must come first, because the length is counted in code points from
    // `from_utf8`, not in bytes. A word of accented letters that is twice as long in bytes still
    // passes if its code-point count is within the limit. Invalid UTF-8 gets the same "too long"
    // message.
    if (!is_valid_utf8(word) || from_utf8(word).size() > limits::MAX_WHITELIST_WORD_CHARS)
        return redirect(res, "/settings?error=dlouhe_slovo#slovnik");
    // Length is checked before trimming, so surrounding spaces count towards the limit. A word of
    // spaces only counts as empty.
    if (trim_utf8(word).empty()) return redirect(res, "/settings?error=prazdne#slovnik");
    // The word is stored as typed, untrimmed.
    feedback::accept_word(0, word, feedback::Scope::Everywhere);
    redirect(res, "/settings?notice=slovo_pridano#slovnik");
}

void dictionary_delete(const httplib::Request& req, httplib::Response& res) {
    feedback::remove_word(path_id(req, 1, "entry_id"));
    redirect(res, "/settings?notice=odebrano#slovnik");
}

void custom_word_delete(const httplib::Request& req, httplib::Response& res) {
    // Unlike the dictionary routes, this redirect carries no `#slovnik` fragment.
    settings::remove_custom_word(path_id(req, 1, "word_id"));
    redirect(res, "/settings?notice=odebrano");
}

}  // namespace

void register_settings_routes(httplib::Server& server) {
    server.Get("/settings", checked(settings_page));
    server.Post("/settings/data-folder/open", checked(data_folder_open));
    server.Post("/settings/custom-words", checked(serialized(custom_word_add)));
    server.Post(R"(/settings/custom-words/([^/]+)/delete)",
                checked(serialized(custom_word_delete)));
    server.Post("/settings/whitelist", checked(serialized(dictionary_add)));
    server.Post(R"(/settings/whitelist/([^/]+)/delete)", checked(serialized(dictionary_delete)));
}

}  // namespace skribon::routes
