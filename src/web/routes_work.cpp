#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

#include "analysis/frequency_service.hpp"
#include "analysis/history_service.hpp"
#include "analysis/word_diff.hpp"
#include "app/editing.hpp"
#include "app/editor_export.hpp"
#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/manuscript_view.hpp"
#include "app/summary.hpp"
#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"
#include "core/platform.hpp"
#include "store/manuscript_service.hpp"
#include "store/save_history.hpp"
#include "web/page_views.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;
namespace ms = manuscript_service;

std::string state_download_name(const std::string& manuscript_name, const std::string& created_at,
                                const std::string& file_type) {
    std::string stamp = created_at;
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    return _safe_filename(manuscript_name + " (stav " + stamp + ")") + "." + file_type;
}

namespace {

// A save refused or failed: the page's script gets the message as JSON and keeps the writer's
// text; a plain form gets the error page.
void save_failed(const httplib::Request& req, httplib::Response& res, const std::exception& e,
                 int status, const std::string& page) {
    std::string message = e.what();
    std::string hint;
    if (status == 500)
        if (auto full = disk_full_message(message)) {
            message = *full;
            status = DISK_FULL_STATUS;
            hint = DISK_FULL_HINT;
        }
    if (wants_json(req)) return send_json(res, Json{{"ok", false}, {"error", message}}, status);
    send_error_page(res, status, message, page, hint);
}

// The script is also given the saved state's revision token, so a panel that stays open can save
// again without reloading.
void saved(const httplib::Request& req, httplib::Response& res, const std::string& location,
           const ms::VersionRecord& version) {
    if (wants_json(req))
        return send_json(res, Json{{"ok", true},
                                   {"redirect", location},
                                   {"revision", editing::revision_token(version)}});
    redirect(res, location);
}

constexpr const char* EDIT_GONE =
    "Rukopis už neexistuje (mezitím byl smazán), proto úpravy nebyly uloženy. Upravený text "
    "máte stále v editoru.";

void manuscript_edit_save(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto manuscript = ms::get_manuscript(id);
    if (!manuscript || manuscript->versions.empty())
        return answer_deleted_manuscript(req, res, EDIT_GONE);
    const auto& latest = manuscript->versions.front();
    std::string page = "/manuscripts/" + std::to_string(id);
    if (!editing::is_editable(latest)) return redirect(res, page);
    // A save without the edited text would empty the manuscript; it is refused instead.
    auto html = form_field(req, "html");
    if (!html) throw UnprocessableRequest("Chybí upravený text rukopisu (pole html).");
    try {
        editing::save(latest, *html, form_field(req, "revision"));
    } catch (const ms::ManuscriptGone& e) {
        return answer_deleted_manuscript(req, res, e.what());
    } catch (const editing::StaleEdit& e) {
        return save_failed(req, res, e, 409, page);
    } catch (const TooLargeError& e) {
        return save_failed(req, res, e, 413, page);
    } catch (const SkribonError& e) {
        return save_failed(req, res, e, 500, page);
    }
    crash_point("úprava: hotovo, odpověď neodeslána");
    if (form_field(req, "export") == std::optional<std::string>("1"))
        return saved(req, res, page + "?export=1&skribon_event=export", latest);
    saved(req, res, page + "?skribon_event=saved", latest);
}

const save_history::State* state_of(const std::vector<save_history::State>& states, int64_t id) {
    for (const auto& s : states)
        if (s.id == id) return &s;
    return nullptr;
}

// An earlier state of the newest version's file, as a download named after the manuscript.
void manuscript_state_download(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    int64_t state_id = path_id(req, 2, "state_id");
    auto manuscript = ms::get_manuscript(id);
    if (!manuscript || manuscript->versions.empty()) return redirect(res, "/");
    auto states = save_history::list_states(manuscript->versions.front().id);
    const auto* state = state_of(states, state_id);
    if (!state) return redirect(res, "/manuscripts/" + std::to_string(id));
    std::ifstream in(platform::path_from_utf8(state->stored_path), std::ios::binary);
    if (!in) throw SkribonError("Dřívější stav rukopisu se nepodařilo přečíst.");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto& latest = manuscript->versions.front();
    std::string name = state_download_name(manuscript->name, state->created_at, latest.file_type);
    res.set_header("Content-Disposition", attachment_header(name));
    res.set_content(std::move(content), latest.file_type == "txt"
                                            ? "text/plain; charset=utf-8"
                                            : "application/vnd.openxmlformats-officedocument."
                                              "wordprocessingml.document");
}

void manuscript_state_restore(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    int64_t state_id = path_id(req, 2, "state_id");
    auto manuscript = ms::get_manuscript(id);
    if (!manuscript || manuscript->versions.empty())
        return answer_deleted_manuscript(
            req, res, "Rukopis už neexistuje (mezitím byl smazán), dřívější stav nelze obnovit.");
    std::string page = "/manuscripts/" + std::to_string(id);
    if (!state_of(save_history::list_states(manuscript->versions.front().id), state_id))
        return redirect(res, page);
    try {
        editing::restore(manuscript->versions.front(), state_id, form_field(req, "revision"));
    } catch (const ms::ManuscriptGone& e) {
        return answer_deleted_manuscript(req, res, e.what());
    } catch (const editing::StaleEdit& e) {
        return save_failed(req, res, e, 409, page);
    } catch (const SkribonError& e) {
        return save_failed(req, res, e, 500, page);
    }
    crash_point("obnovení: hotovo, odpověď neodeslána");
    saved(req, res, page + "?skribon_event=saved", manuscript->versions.front());
}

ms::VersionRecord* version_numbered(ms::ManuscriptRecord& m, std::optional<int64_t> n) {
    if (!n) return nullptr;
    for (auto& v : m.versions)
        if (v.version_number == *n) return &v;
    return nullptr;
}

// The pair a comparison shows unless the writer picks one: the two newest uploads, since a
// typography version differs from its upload only in characters the writer did not type. The
// older side is the newest upload before the newer one (any version before it when there is no
// such upload); a version older than every other is compared with the newest.
std::pair<ms::VersionRecord*, ms::VersionRecord*> compared_pair(ms::ManuscriptRecord& m,
                                                                std::optional<int64_t> a_number,
                                                                std::optional<int64_t> b_number) {
    auto newest_before = [&](std::optional<int64_t> below, bool uploads_only) {
        for (auto& v : m.versions)  // newest first
            if ((!below || v.version_number < *below) &&
                (!uploads_only || v.kind == ms::VersionKind::Upload))
                return &v;
        return static_cast<ms::VersionRecord*>(nullptr);
    };
    auto* b = version_numbered(m, b_number);
    if (!b) {
        b = newest_before(std::nullopt, true);
        // Fewer than two uploads: the newest version against the one before it.
        if (!b || !newest_before(b->version_number, true)) b = &m.versions[0];
    }
    auto* a = version_numbered(m, a_number);
    if (!a) a = newest_before(b->version_number, true);
    if (!a) a = newest_before(b->version_number, false);
    if (!a) a = &m.versions[b == &m.versions[0] ? 1 : 0];
    return {a, b};
}

void manuscript_diff(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto a_number = optional_query_number(req, "a");
    auto b_number = optional_query_number(req, "b");
    // Only the two compared versions' texts are loaded; the choice lists need none.
    auto manuscript = ms::get_manuscript_outline(id);
    if (!manuscript) return redirect(res, "/");
    if (manuscript->versions.size() < 2) return redirect(res, "/manuscripts/" + std::to_string(id));
    auto [a, b] = compared_pair(*manuscript, a_number, b_number);
    ms::load_text(*a);
    if (b != a) ms::load_text(*b);
    auto diff = history_service::diff_versions({a->plain_text, ms::stats_of(*a)},
                                               {b->plain_text, ms::stats_of(*b)});
    auto changes = word_diff::diff_paragraphs(a->plain_text, b->plain_text);
    send_page(res, "diff.html", page_views::diff_page(*manuscript, *a, *b, diff, changes));
}

void manuscript_frequency(const httplib::Request& req, httplib::Response& res) {
    auto manuscript = ms::get_manuscript_with_newest_text(path_id(req, 1, "manuscript_id"));
    if (!manuscript || manuscript->versions.empty())
        return send_json(
            res, Json{{"terms", Json::array()}, {"trends", Json::object()}, {"segment_count", 0}},
            404);
    send_json(res, frequency_service::to_json(frequency_service::build_frequency_data(
                       manuscript->versions[0].plain_text)));
}

void manuscript_summary_pdf(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto manuscript = ms::get_manuscript_with_newest_text(id);
    if (!manuscript || manuscript->versions.empty()) return redirect(res, "/");
    const auto& latest = manuscript->versions.front();
    auto spelling_job = std::async(std::launch::async, [&] {
        return manuscript_analysis::spelling_with_whitelist(latest.plain_text, id);
    });
    auto found = manuscript_analysis::style_and_grammar(latest.plain_text);
    auto spelling = spelling_job.get();
    manuscript_analysis::apply_feedback(found, spelling, id);
    fs::path pdf =
        summary::build_summary_pdf(*manuscript, latest, found.style, spelling, &found.grammar);
    std::ifstream in(pdf, std::ios::binary);
    if (!in) throw SkribonError("Shrnutí v PDF se nepodařilo přečíst.");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Offered under the manuscript's name; the copy kept in data/exports keeps its own name.
    res.set_header("Content-Disposition",
                   attachment_header(summary_download_name(manuscript->name)));
    res.set_content(std::move(content), "application/pdf");
}

// The newest version as a DOCX for the editor, the ticked groups' findings as comments. A form
// sent with nothing ticked gives the file without comments; a plain link gives every group.
void manuscript_editor_docx(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto view = manuscript_view::compose(id);
    if (!view) return redirect(res, "/");
    std::set<std::string> groups;
    bool chosen = req.has_param("vyber");
    std::set<std::string> ticked;
    for (size_t i = 0, n = req.get_param_value_count("skupina"); i < n; ++i)
        ticked.insert(req.get_param_value("skupina", i));
    for (const auto& g : finding_groups::all())
        if (!chosen || ticked.count(g.key)) groups.insert(g.key);
    fs::path file = editor_export::build_editor_docx(*view, groups);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SkribonError("Soubor pro redaktora se nepodařilo přečíst.");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = _safe_filename(view->manuscript.name + " (pro redaktora)") + ".docx";
    res.set_header("Content-Disposition", attachment_header(name));
    res.set_content(std::move(content),
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
}

}  // namespace

void add_edit_context(Json& ctx, const ms::VersionRecord& latest) {
    if (!editing::is_editable(latest)) return;
    ctx["revision"] = editing::revision_token(latest);
    ctx["formatting_disabled"] = latest.file_type == "txt";
    Json states = Json::array();
    for (const auto& s : save_history::list_states(latest.id))
        states.push_back(Json{{"id", s.id},
                              {"created_at", s.created_at},
                              {"word_count", s.word_count},
                              {"word_count_cs", format_cs_int(s.word_count)},
                              {"word_noun", plural_cs(s.word_count, "slovo", "slova", "slov")},
                              {"is_original", s.is_original}});
    ctx["save_history"] = states;
    ctx["has_save_history"] = !states.empty();
}

void register_work_routes(httplib::Server& server) {
    server.Post(R"(/manuscripts/([^/]+)/edit)", checked(serialized(manuscript_edit_save)));
    server.Get(R"(/manuscripts/([^/]+)/history/([^/]+))", checked(manuscript_state_download));
    server.Post(R"(/manuscripts/([^/]+)/history/([^/]+)/restore)",
                checked(serialized(manuscript_state_restore)));
    server.Get(R"(/manuscripts/([^/]+)/diff)", checked(manuscript_diff));
    server.Get(R"(/manuscripts/([^/]+)/frequency)", checked_json(manuscript_frequency));
    server.Get(R"(/manuscripts/([^/]+)/summary\.pdf)", checked(manuscript_summary_pdf));
    server.Get(R"(/manuscripts/([^/]+)/editor\.docx)", checked(manuscript_editor_docx));
}

}  // namespace skribon::routes
