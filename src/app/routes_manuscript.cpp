/*
 * Serves the manuscript page. For the manuscript's first listed version, it runs spelling on a
 * second thread while this thread computes style, typography, lexical diversity and, for editable
 * files, the rich paragraphs. It then joins everything into one page context. The spelling
 * findings shape the HTML that shows the text: the editable paragraph form, with typography marked
 * as well, or the plain inline form. The nine style groups become accordion entries, sorted by
 * size. The single route takes the manuscript id from the path.
 */
#include <filesystem>
#include <future>

#include "app/manuscript_analysis.hpp"
#include "app/paths.hpp"
#include "app/route_support.hpp"
#include "app/routes.hpp"
#include "services/editor_service.hpp"
#include "services/frequency_service.hpp"
#include "services/manuscript_service.hpp"
#include "services/spellcheck_service.hpp"
#include "services/typography_service.hpp"
#include "services/whitelist_service.hpp"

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
    // These are pointers into `s`, not copies, so the sort moves only small pairs and `s` must
    // outlive the loop that serialises them.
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
    // The stable sort keeps the listed order among ties. For example, two groups of three findings
    // stay in the order above, and both sit below any group of four.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.second->size() > b.second->size(); });
    Json out = Json::array();
    // Each accordion is a two-element array of title and findings.
    for (const auto& [title, list] : groups) out.push_back(Json::array({title, findings_json(*list)}));
    return out;
}

void manuscript_detail(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    auto manuscript = ms::get_manuscript(id);
    // Without a manuscript or without any version there is nothing to show, so the request is
    // redirected to "/".
    if (!manuscript || manuscript->versions.empty()) return redirect(res, "/");
    // The page shows the front of the versions list, which this code calls latest.
    const auto& latest = manuscript->versions.front();
    const std::u32string& text = latest.plain_text;

    // Spelling is the longest step and shares nothing with the others: it runs on a second
    // core while this thread does the rest.
    auto spelling_job = std::async(std::launch::async, [&] {
        return manuscript_analysis::spelling_with_whitelist(text, id);
    });
    auto style = manuscript_analysis::style_with_feedback(text, id);
    auto typography = typography_service::find_typography_issues(text);
    bool editable = editor_service::is_editable(latest.file_type);
    std::vector<editor_service::RichParagraph> paragraphs;
    // Paragraphs are read from the stored file only for editable types; otherwise the vector stays
    // empty and is never rendered.
    if (editable)
        paragraphs = editor_service::get_rich_paragraphs(fs::u8path(latest.stored_path), latest.file_type);
    double diversity = frequency_service::lexical_diversity(text);
    // get() waits for the spelling thread and rethrows any exception it raised.
    auto spelling = spelling_job.get();
    // Only the editable form receives the typography issues, so typography is marked only for
    // editable files.
    std::string html = editable
                           ? editor_service::render_editable_html(paragraphs, &spelling, &typography)
                           : editor_service::render_inline_html(text, spelling);

    Json ctx;
    ctx["manuscript"] = ms::to_json(*manuscript);
    ctx["latest_version"] = ms::to_json(latest);
    ctx["style"] = style_service::to_json(style);
    ctx["spelling_count"] = spelling.size();
    ctx["spelling_html"] = std::move(html);
    ctx["spellcheck_available"] = spellcheck_service::is_available();
    ctx["is_editable"] = editable;
    ctx["accordions"] = accordions_of(style);
    // The welcome appears while the flag file is absent from the data directory; this route only
    // checks for it.
    ctx["show_welcome"] = !fs::exists(paths::data_dir() / "welcome_shown.flag");
    ctx["lexical_diversity"] = diversity;
    // Beyond the page's fixed keys: the whitelist entries valid here, for the list on the page.
    Json entries = Json::array();
    for (const auto& e : whitelist_service::list_entries(id)) entries.push_back(whitelist_service::to_json(e));
    ctx["whitelist_entries"] = entries;
    send_page(res, "manuscript.html", ctx);
}

}  // namespace

void register_manuscript_routes(httplib::Server& server) {
    // The path's capture group is the id that path_id reads as index 1.
    server.Get(R"(/manuscripts/([^/]+))", checked(manuscript_detail));
}

}  // namespace skribon::routes
