/*
 * Serves the writer's switches and the spelling whitelist. The welcome notice, mascot, night-mode
 * and typewriter-sound routes answer JSON with the new state. The other routes give suggestions
 * for one word, add or delete whitelist entries, set an entry's inflection model and hide a
 * finding. Words are checked to be valid UTF-8 and no longer than the limit in code points before
 * they reach the spelling or feedback modules. Handlers that write a manuscript's data run
 * serialized, while the toggles are wrapped only in checked_json, so their errors are always JSON.
 */
#include "app/feedback.hpp"
#include "app/library.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/spelling.hpp"
#include "app/switches.hpp"
#include "core/limits.hpp"
#include "core/unicode.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

void welcome_dismiss(const httplib::Request&, httplib::Response& res) {
    switches::mark_welcome_shown();
    send_json(res, Json{{"ok", true}});
}

void skribon_state(const httplib::Request&, httplib::Response& res) {
    send_json(res, Json{{"enabled", switches::mascot_enabled()}});
}

void skribon_toggle(const httplib::Request&, httplib::Response& res) {
    send_json(res, Json{{"enabled", switches::toggle_mascot()}});
}

void night_mode_toggle(const httplib::Request&, httplib::Response& res) {
    send_json(res, Json{{"enabled", switches::toggle_night_mode()}});
}

void typewriter_sound_toggle(const httplib::Request&, httplib::Response& res) {
    send_json(res, Json{{"enabled", switches::toggle_typewriter_sound()}});
}

void spellcheck_suggest(const httplib::Request& req, httplib::Response& res) {
    // Any of these three failures throws and is answered with 422 in JSON, because the route is
    // registered with checked_json.
    if (!req.has_param("word")) throw UnprocessableRequest("Chybí slovo (parametr word).");
    std::string word = req.get_param_value("word");
    if (!is_valid_utf8(word)) throw UnprocessableRequest("Slovo není platný text v UTF-8.");
    // Validity is checked first, so length is only taken of well-formed text. Length counts code
    // points, not bytes, so "kůň" counts 3 although its UTF-8 takes 5 bytes.
    if (from_utf8(word).size() > limits::MAX_WHITELIST_WORD_CHARS)
        throw UnprocessableRequest("Slovo je příliš dlouhé.");
    send_json(res, Json{{"word", word}, {"suggestions", spelling::get_suggestions(word)}});
}

// The distinct words the page marks as possible typos, one a line; bounded, as a page of a
// long novel sends a few thousand.
constexpr size_t MAX_MARKED_FORMS = 50000;

// Splits the "forms" field on '\n' and silently drops lines that are empty, not valid UTF-8 or too
// long, instead of failing the request. Collection stops once MAX_MARKED_FORMS forms have been
// kept. "kočka\r\npes\n\n" gives "kočka" and "pes", and an absent field gives an empty list.
std::vector<std::string> marked_forms(const httplib::Request& req) {
    std::vector<std::string> out;
    std::string all = form_field(req, "forms").value_or("");
    size_t at = 0;
    while (at < all.size() && out.size() < MAX_MARKED_FORMS) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string form = all.substr(at, end - at);
        // A browser's multipart form sends a value's line breaks as CRLF.
        if (!form.empty() && form.back() == '\r') form.pop_back();
        if (!form.empty() && is_valid_utf8(form) &&
            from_utf8(form).size() <= limits::MAX_WHITELIST_WORD_CHARS)
            out.push_back(std::move(form));
        // After the last line, end equals the size, so at goes past it and the loop ends.
        at = end + 1;
    }
    return out;
}

void whitelist_add(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    std::string word = form_field(req, "word").value_or("");
    // This is the same rule as for suggestions. It runs before the existence check, so a bad word
    // answers 422 even for a missing manuscript.
    if (!is_valid_utf8(word) || from_utf8(word).size() > limits::MAX_WHITELIST_WORD_CHARS)
        throw UnprocessableRequest("Do slovníku lze přidat slovo nejvýš o " +
                                   std::to_string(limits::MAX_WHITELIST_WORD_CHARS) + " znacích.");
    if (!library::exists(id)) return answer_missing_manuscript(req, res);
    // The word applies everywhere only when scope is exactly "global"; any other value, or none,
    // keeps it to this manuscript.
    bool global = form_field(req, "scope") == std::optional<std::string>("global");
    int64_t entry = feedback::accept_word(
        id, word, global ? feedback::Scope::Everywhere : feedback::Scope::Manuscript);
    // The entry's id lets the page offer its removal at once, and the forms it now accepts
    // (inflected ones too, which only the server can tell) let the page unmark them.
    if (wants_json(req))
        return send_json(
            res, Json{{"ok", true},
                      {"id", entry},
                      {"covered", manuscript_analysis::whitelisted_forms(marked_forms(req), id)}});
    redirect(res, "/manuscripts/" + std::to_string(id));
}

void whitelist_delete(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    // The manuscript id is not looked up; it only sets where a form is redirected.
    feedback::remove_word(path_id(req, 2, "entry_id"));
    if (wants_json(req)) return send_json(res, Json{{"ok", true}});
    redirect(res, "/manuscripts/" + std::to_string(id));
}

void whitelist_model(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    std::string model = form_field(req, "model").value_or("");
    // The rejected name is quoted in the 422 message so the writer sees what was sent.
    if (!feedback::is_known_model(model))
        throw UnprocessableRequest("Neznámý vzor skloňování: „" + model + "“.");
    feedback::set_model(path_id(req, 2, "entry_id"), model);
    redirect(res, "/manuscripts/" + std::to_string(id));
}

void manuscript_dismiss_finding(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    std::string key = form_field(req, "key").value_or("");
    // The key is measured in bytes, unlike whitelist words, and the check runs before the
    // existence check.
    if (key.size() > limits::MAX_DISMISS_KEY_BYTES)
        throw UnprocessableRequest("Klíč skrývaného nálezu je příliš dlouhý.");
    if (!library::exists(id)) return answer_missing_manuscript(req, res);
    feedback::dismiss(id, key);
    // The answer is always JSON, since only the page's script hides findings.
    send_json(res, Json{{"ok", true}});
}

}  // namespace

void register_preference_routes(httplib::Server& server) {
    server.Post("/welcome/dismiss", checked_json(welcome_dismiss));
    server.Get("/skribon/state", checked_json(skribon_state));
    server.Post("/skribon/toggle", checked_json(skribon_toggle));
    server.Post("/night-mode/toggle", checked_json(night_mode_toggle));
    server.Post("/typewriter-sound/toggle", checked_json(typewriter_sound_toggle));
    server.Get("/spellcheck/suggest", checked_json(spellcheck_suggest));
    // Whitelist changes are serialized with uploads and edit saves, as the form-post lock's
    // comment lists.
    server.Post(R"(/manuscripts/([^/]+)/whitelist)", checked(serialized(whitelist_add)));
    server.Post(R"(/manuscripts/([^/]+)/whitelist/([^/]+)/delete)", checked(serialized(whitelist_delete)));
    server.Post(R"(/manuscripts/([^/]+)/whitelist/([^/]+)/model)",
                checked(serialized(whitelist_model)));
    server.Post(R"(/manuscripts/([^/]+)/dismiss)",
                checked_json(serialized(manuscript_dismiss_finding)));
}

}  // namespace skribon::routes
