// The revision progress page: its rows are listed at once, their figures fetched one by one by
// the page's script, so a long history shows its progress instead of a blank wait. Beside it the
// overview's courses by chapter, which the overview's script asks for next to its own data.
#include <cmath>

#include "app/chapter_overview.hpp"
#include "app/library.hpp"
#include "app/revision_table.hpp"
#include "core/numbers.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

namespace rt = revision_table;

// "+12", "−3,2" (a real minus sign, as the pages print it), "0" or "0,0" for no change.
std::string signed_cs(double delta, int decimals) {
    // Rounding comes first so the sign follows the printed value: 0.04 with one decimal becomes 0
    // and prints "0,0", not "+0,0".
    double r = round_to(delta, decimals);
    if (r == 0) r = 0;  // no "−0,0"
    // The magnitude is formatted without a sign and the sign is prepended, so −3.24 with one
    // decimal gives "−3,2".
    std::string digits = decimals == 0 ? format_cs_int(std::llround(std::fabs(r)))
                                       : format_cs_fixed(std::fabs(r), decimals);
    if (r > 0) return "+" + digits;
    // The sign is U+2212, the minus sign, not the ASCII hyphen.
    if (r < 0) return "\u2212" + digits;
    return digits;
}

// Each figure comes as a pair: the raw delta for the script and its Czech text. Word and
// spelling-error counts have no decimals and the others have one. Spelling errors are left out
// entirely when the change has no such figure.
Json change_json(const rt::Change& c) {
    Json groups = Json::object();
    for (const auto& [key, delta] : c.groups)
        groups[key] = Json{{"delta", delta}, {"cs", signed_cs(delta, 1)}};
    Json j{
        {"words", {{"delta", c.words}, {"cs", signed_cs(static_cast<double>(c.words), 0)}}},
        {"findings_per_normostrana",
         {{"delta", c.findings_per_normostrana}, {"cs", signed_cs(c.findings_per_normostrana, 1)}}},
        {"lexical_diversity",
         {{"delta", c.lexical_diversity}, {"cs", signed_cs(c.lexical_diversity, 1)}}},
        {"sentence_length",
         {{"delta", c.sentence_length}, {"cs", signed_cs(c.sentence_length, 1)}}},
        {"groups", std::move(groups)}};
    if (c.spelling_errors)
        j["spelling_errors"] = {{"delta", *c.spelling_errors},
                                {"cs", signed_cs(static_cast<double>(*c.spelling_errors), 0)}};
    return j;
}

// Index and count let the script show progress, such as row 3 of 10. A row without figures carries
// only its key, index, count, label, "ok": false and its error. Otherwise every figure comes both
// raw and as "_cs" text.
Json row_json(const rt::Row& row, size_t index, size_t count) {
    Json j{{"key", row.source.key},
           {"index", index},
           {"count", count},
           {"label", row.source.label},
           {"ok", row.figures.has_value()}};
    if (!row.figures) {
        j["error"] = row.error;
        return j;
    }
    const auto& f = *row.figures;
    Json groups = Json::array();
    for (const auto& g : f.groups)
        groups.push_back(Json{{"key", g.key},
                              {"title", g.title},
                              {"count", g.count},
                              {"per_normostrana", g.per_normostrana},
                              {"per_normostrana_cs", format_cs_fixed(g.per_normostrana, 1)}});
    j["words"] = f.stats.word_count;
    j["words_cs"] = format_cs_int(f.stats.word_count);
    j["normostrany_cs"] = format_cs_real(f.stats.normostrana_count);
    j["findings"] = f.findings;
    j["findings_per_normostrana"] = f.findings_per_normostrana;
    j["findings_per_normostrana_cs"] = format_cs_fixed(f.findings_per_normostrana, 1);
    j["groups"] = std::move(groups);
    j["spelling_shown"] = f.spelling_shown;
    // Spelling counts appear only when the row shows spelling, so the script can tell a hidden
    // figure from a zero.
    if (f.spelling_shown) {
        j["spelling_errors"] = f.spelling_errors;
        j["spelling_errors_cs"] = format_cs_int(f.spelling_errors);
    }
    j["lexical_diversity"] = f.lexical_diversity;
    j["lexical_diversity_cs"] = format_cs_fixed(f.lexical_diversity, 1);
    j["sentence_length"] = f.sentence_length;
    j["sentence_length_cs"] = format_cs_fixed(f.sentence_length, 1);
    j["pace_assessment"] = f.pace_assessment;
    // A row without a change gets an explicit null instead of a missing field.
    j["change"] = row.change ? change_json(*row.change) : Json(nullptr);
    return j;
}

// The page lists the rows without their figures. The script then fetches each row's figures from
// revision_row by its key.
void revisions_page(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto listing = rt::listing(id);
    if (!listing) return redirect(res, "/");
    Json rows = Json::array();
    for (const auto& s : listing->rows)
        rows.push_back(Json{{"key", s.key},
                            {"label", s.label},
                            // An edited version's current text is newer than its upload time.
                            {"created_at", s.has_states ? "" : s.created_at},
                            {"is_state", s.state_id.has_value()},
                            {"word_count_cs", format_cs_int(s.word_count)}});
    // row_count is the number of rows the script will fetch figures for.
    Json ctx{{"manuscript", {{"id", listing->manuscript_id}, {"name", listing->manuscript_name}}},
             {"rows", rows},
             {"row_count", rows.size()}};
    send_page(res, "revisions.html", ctx);
}

// One row's figures by its key, with its change against the row before.
void revision_row(const httplib::Request& req, httplib::Response& res) {
    // The route answers JSON even for a missing manuscript, as the script expects. The key comes
    // from "radek", which is "" when absent.
    int64_t id = path_id(req, 1, "manuscript_id");
    if (!library::exists(id)) return send_json(res, Json{{"detail", "Rukopis neexistuje."}}, 404);
    std::string key = req.get_param_value("radek");
    auto sources = rt::row_sources(id);
    // The row is found by a linear search over the current sources. row_at is given every source
    // and the index so that it can compare against the row before.
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].key == key)
            return send_json(
                res, row_json(rt::row_at(rt::context_of(id), sources, i), i, sources.size()));
    // The history changed after the page loaded, for example a version was removed, so the key no
    // longer matches any row.
    send_json(res, Json{{"detail", "Tento řádek už v přehledu verzí není; načtěte stránku znovu."}},
              404);
}

// {"chapters": []} for a text with fewer than two chapters.
void chapter_courses(const httplib::Request& req, httplib::Response& res) {
    auto courses = chapter_overview::newest_by_chapters(path_id(req, 1, "manuscript_id"));
    // An empty result means the manuscript does not exist.
    if (!courses) return send_json(res, Json{{"detail", "Rukopis neexistuje."}}, 404);
    send_json(res, *courses);
}

}  // namespace

// The page is wrapped in checked, while its data routes use checked_json so their errors reach the
// script as JSON.
void register_revision_routes(httplib::Server& server) {
    server.Get(R"(/manuscripts/([^/]+)/revisions)", checked(revisions_page));
    server.Get(R"(/manuscripts/([^/]+)/revisions/row)", checked_json(revision_row));
    server.Get(R"(/manuscripts/([^/]+)/frequency/chapters)", checked_json(chapter_courses));
}

}  // namespace skribon::routes
