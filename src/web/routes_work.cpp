/*
 * Handles the routes that act on one manuscript: saving an edit, downloading or restoring an
 * earlier state, comparing versions, word frequency, the summary PDF and the DOCX for the editor.
 * Saving and restoring share three helpers: `saved`, `not_saved` and `save_failed`. These answer
 * in JSON when the page's script asked for it, and otherwise with a redirect or an error page.
 * Thrown errors become HTTP statuses in `save_failed`, where a 500 caused by a full disk gets its
 * own status and hint. Routes that write are registered wrapped in `serialized`; the read-only
 * ones are not.
 */
#include <algorithm>
#include <filesystem>

#include "app/comparison.hpp"
#include "app/editing.hpp"
#include "app/editor_export.hpp"
#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/manuscript_view.hpp"
#include "app/page_views.hpp"
#include "app/summary.hpp"
#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/numbers.hpp"
#include "core/platform.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;

namespace {

// A save refused or failed: the page's script gets the message as JSON and keeps the writer's
// text; a plain form gets the error page.
void save_failed(const httplib::Request& req, httplib::Response& res, const std::exception& e,
                 int status, const std::string& page) {
    std::string message = e.what();
    std::string hint;
    // Only a general failure (500) is checked for a full disk. A 409 or 413 keeps its status and
    // message.
    if (status == 500)
        if (auto full = disk_full_message(message)) {
            message = *full;
            status = DISK_FULL_STATUS;
            // The hint is used only on the error page. The JSON answer carries the message alone.
            hint = DISK_FULL_HINT;
        }
    if (wants_json(req)) return send_json(res, Json{{"ok", false}, {"error", message}}, status);
    send_error_page(res, status, message, page, hint);
}

// The script is also given the saved state's revision token, so a panel that stays open can save
// again without reloading.
void saved(const httplib::Request& req, httplib::Response& res, const std::string& location,
           const editing::Result& result) {
    if (wants_json(req))
        return send_json(res, Json{{"ok", true},
                                   {"redirect", location},
                                   {"revision", editing::revision_token(result.version)}});
    redirect(res, location);
}

// A save or restore that did not store: the manuscript went, or there was nothing to do.
void not_saved(const httplib::Request& req, httplib::Response& res, const editing::Result& result,
               const std::string& page) {
    // Callers reach this only when the outcome is not `Saved`, but every enumerator has a case
    // here.
    switch (result.outcome) {
        case editing::Outcome::ManuscriptGone:
            return answer_deleted_manuscript(req, res, result.message);
        case editing::Outcome::MissingText:
            // A save without the `html` field is a malformed request, not a message for the
            // writer.
            throw UnprocessableRequest("Chybí upravený text rukopisu (pole html).");
        case editing::Outcome::NotEditable:
        case editing::Outcome::UnknownState:
        case editing::Outcome::Saved:
            // These outcomes have nothing to report, so the writer is sent back to the manuscript
            // page.
            return redirect(res, page);
    }
}

void manuscript_edit_save(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    std::string page = "/manuscripts/" + std::to_string(id);
    editing::Result result;
    try {
        // The optional fields are passed on as they are, so a missing `html` or `revision` is
        // judged by `save_edit`.
        result = editing::save_edit(id, form_field(req, "html"), form_field(req, "revision"));
    } catch (const editing::StaleEdit& e) {
        return save_failed(req, res, e, 409, page);
    } catch (const TooLargeError& e) {
        return save_failed(req, res, e, 413, page);
    } catch (const SkribonError& e) {
        return save_failed(req, res, e, 500, page);
    }
    if (result.outcome != editing::Outcome::Saved) return not_saved(req, res, result, page);
    // Reached only after the edit is stored and before any response is sent.
    crash_point("úprava: hotovo, odpověď neodeslána");
    // Only the exact value "1" asks for an export. An absent field or any other value takes the
    // plain saved redirect.
    if (form_field(req, "export") == std::optional<std::string>("1"))
        return saved(req, res, page + "?export=1&skribon_event=export", result);
    saved(req, res, page + "?skribon_event=saved", result);
}

// An earlier state of the newest version's file, as a download named after the manuscript.
void manuscript_state_download(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    int64_t state_id = path_id(req, 2, "state_id");
    editing::SavedState found;
    // `found` is filled only when the lookup returns `Found`. The other two outcomes redirect
    // before it is read.
    switch (editing::find_saved_state(id, state_id, found)) {
        case editing::StateLookup::NoManuscript:
            return redirect(res, "/");
        case editing::StateLookup::UnknownState:
            return redirect(res, "/manuscripts/" + std::to_string(id));
        case editing::StateLookup::Found:
            break;
    }
    auto content = files::read_bytes(platform::path_from_utf8(found.state.stored_path));
    // A state that is listed but whose stored file cannot be read is a server error, not a
    // redirect.
    if (!content) throw SkribonError("Dřívější stav rukopisu se nepodařilo přečíst.");
    std::string name =
        state_download_name(found.manuscript_name, found.state.created_at, found.file_type);
    res.set_header("Content-Disposition", attachment_header(name));
    // Only the type "txt" gets plain text. Every other file type is served with the DOCX media
    // type.
    res.set_content(std::move(*content), found.file_type == "txt"
                                             ? "text/plain; charset=utf-8"
                                             : "application/vnd.openxmlformats-officedocument."
                                               "wordprocessingml.document");
}

void manuscript_state_restore(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    int64_t state_id = path_id(req, 2, "state_id");
    std::string page = "/manuscripts/" + std::to_string(id);
    editing::Result result;
    try {
        result = editing::restore_state(id, state_id, form_field(req, "revision"));
    } catch (const editing::StaleEdit& e) {
        return save_failed(req, res, e, 409, page);
    } catch (const SkribonError& e) {
        return save_failed(req, res, e, 500, page);
    }
    if (result.outcome != editing::Outcome::Saved) return not_saved(req, res, result, page);
    crash_point("obnovení: hotovo, odpověď neodeslána");
    saved(req, res, page + "?skribon_event=saved", result);
}

void manuscript_diff(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    // `a` and `b` are optional query numbers. Choosing the versions when they are absent is left
    // to `compare`.
    auto result =
        comparison::compare(id, optional_query_number(req, "a"), optional_query_number(req, "b"));
    if (result.outcome == comparison::Outcome::NoManuscript) return redirect(res, "/");
    if (result.outcome == comparison::Outcome::SingleVersion)
        return redirect(res, "/manuscripts/" + std::to_string(id));
    // Reached only after both outcomes without a comparison have redirected, so
    // `result.comparison` is set here.
    const auto& c = *result.comparison;
    send_page(res, "diff.html",
              page_views::diff_page(c.manuscript, c.a(), c.b(), c.diff, c.changes));
}

void manuscript_frequency(const httplib::Request& req, httplib::Response& res) {
    auto frequency = manuscript_analysis::frequency_of_newest(path_id(req, 1, "manuscript_id"));
    // The 404 body has the same keys as a real answer, with empty values, so the page's script can
    // read it the same way.
    if (!frequency)
        return send_json(
            res, Json{{"terms", Json::array()}, {"trends", Json::object()}, {"segment_count", 0}},
            404);
    send_json(res, *frequency);
}

void manuscript_summary_pdf(const httplib::Request& req, httplib::Response& res) {
    auto summary = summary::summarise_newest(path_id(req, 1, "manuscript_id"));
    // A manuscript with no summary sends the browser to the home page.
    if (!summary) return redirect(res, "/");
    auto content = files::read_bytes(summary->pdf);
    if (!content) throw SkribonError("Shrnutí v PDF se nepodařilo přečíst.");
    // Offered under the manuscript's name; the copy kept in data/exports keeps its own name.
    res.set_header("Content-Disposition",
                   attachment_header(summary_download_name(summary->manuscript_name)));
    res.set_content(std::move(*content), "application/pdf");
}

// The newest version as a DOCX for the editor, the ticked groups' findings as comments. A form
// sent with nothing ticked gives the file without comments; a plain link gives every group.
void manuscript_editor_docx(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto view = manuscript_view::compose(id);
    if (!view) return redirect(res, "/");
    std::set<std::string> groups;
    // The presence of `vyber` marks a sent form. For example, a form with `vyber` and a single
    // `skupina=X` gives only group X. A plain link without `vyber` gives every group.
    bool chosen = req.has_param("vyber");
    std::set<std::string> ticked;
    for (size_t i = 0, n = req.get_param_value_count("skupina"); i < n; ++i)
        ticked.insert(req.get_param_value("skupina", i));
    // Only keys from `finding_groups::all()` can end up in `groups`, so a ticked value that is not
    // a known group key is ignored.
    for (const auto& g : finding_groups::all())
        if (!chosen || ticked.count(g.key)) groups.insert(g.key);
    fs::path file = editor_export::build_editor_docx(*view, groups);
    auto content = files::read_bytes(file);
    if (!content) throw SkribonError("Soubor pro redaktora se nepodařilo přečíst.");
    // The name is passed through `safe_filename` before the extension is added, so the
    // manuscript's name cannot break the download name.
    std::string name = safe_filename(view->manuscript.name + " (pro redaktora)") + ".docx";
    res.set_header("Content-Disposition", attachment_header(name));
    res.set_content(std::move(*content),
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
}

}  // namespace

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
