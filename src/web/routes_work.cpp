#include <filesystem>
#include <fstream>
#include <future>

#include "app/manuscript_analysis.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"
#include "core/error.hpp"
#include "app/editing.hpp"
#include "analysis/frequency_service.hpp"
#include "analysis/history_service.hpp"
#include "store/manuscript_service.hpp"
#include "app/summary.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;
namespace ms = manuscript_service;

namespace {

void manuscript_edit_save(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto manuscript = ms::get_manuscript(id);
    if (!manuscript || manuscript->versions.empty()) return redirect(res, "/");
    const auto& latest = manuscript->versions.front();
    std::string page = "/manuscripts/" + std::to_string(id);
    if (!editing::is_editable(latest)) return redirect(res, page);
    // A save without the edited text would empty the manuscript; it is refused instead.
    auto html = form_field(req, "html");
    if (!html) throw UnprocessableRequest("Chybí upravený text rukopisu (pole html).");
    editing::save(latest, *html);
    if (form_field(req, "export") == std::optional<std::string>("1"))
        return redirect(res, page + "?export=1&skribon_event=export");
    redirect(res, page + "?skribon_event=saved");
}

const ms::VersionRecord* version_numbered(const ms::ManuscriptRecord& m, std::optional<int64_t> n) {
    if (!n) return nullptr;
    for (const auto& v : m.versions)
        if (v.version_number == *n) return &v;
    return nullptr;
}

void manuscript_diff(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto a_number = optional_query_number(req, "a");
    auto b_number = optional_query_number(req, "b");
    auto manuscript = ms::get_manuscript(id);
    if (!manuscript) return redirect(res, "/");
    if (manuscript->versions.size() < 2) return redirect(res, "/manuscripts/" + std::to_string(id));
    const auto* b = version_numbered(*manuscript, b_number);
    if (!b) b = &manuscript->versions[0];
    const auto* a = version_numbered(*manuscript, a_number);
    if (!a) a = &manuscript->versions[1];
    Json ctx;
    Json manuscript_json = ms::to_json(*manuscript);
    ctx["manuscript"] = manuscript_json;
    ctx["versions"] = manuscript_json["versions"];
    ctx["diff"] = history_service::to_json(history_service::diff_versions({a->plain_text, ms::stats_of(*a)}, {b->plain_text, ms::stats_of(*b)}));
    ctx["version_a_number"] = a->version_number;
    ctx["version_b_number"] = b->version_number;
    send_page(res, "diff.html", ctx);
}

void manuscript_frequency(const httplib::Request& req, httplib::Response& res) {
    auto manuscript = ms::get_manuscript(path_id(req, 1, "manuscript_id"));
    if (!manuscript || manuscript->versions.empty())
        return send_json(res, Json{{"terms", Json::array()}, {"trends", Json::object()}, {"segment_count", 0}},
                         404);
    send_json(res, frequency_service::to_json(
                       frequency_service::build_frequency_data(manuscript->versions[0].plain_text)));
}

void manuscript_summary_pdf(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto manuscript = ms::get_manuscript(id);
    if (!manuscript || manuscript->versions.empty()) return redirect(res, "/");
    const auto& latest = manuscript->versions.front();
    auto spelling_job = std::async(std::launch::async, [&] {
        return manuscript_analysis::spelling_with_whitelist(latest.plain_text, id);
    });
    auto style = manuscript_analysis::style_with_feedback(latest.plain_text, id);
    auto spelling = spelling_job.get();
    fs::path pdf = summary::build_summary_pdf(*manuscript, latest, style, spelling);
    std::ifstream in(pdf, std::ios::binary);
    if (!in) throw SkribonError("Shrnutí v PDF se nepodařilo přečíst.");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("Content-Disposition", "attachment; filename=\"" + pdf.filename().string() + "\"");
    res.set_content(std::move(content), "application/pdf");
}

}  // namespace

void register_work_routes(httplib::Server& server) {
    server.Post(R"(/manuscripts/([^/]+)/edit)", checked(serialized(manuscript_edit_save)));
    server.Get(R"(/manuscripts/([^/]+)/diff)", checked(manuscript_diff));
    server.Get(R"(/manuscripts/([^/]+)/frequency)", checked_json(manuscript_frequency));
    server.Get(R"(/manuscripts/([^/]+)/summary\.pdf)", checked(manuscript_summary_pdf));
}

}  // namespace skribon::routes
