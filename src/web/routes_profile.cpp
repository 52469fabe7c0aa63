// The rule profile: the settings page switches groups and grammar rules for every manuscript, a
// manuscript's page overrides them for itself either way.
#include <set>

#include "app/feedback.hpp"
#include "app/finding_groups.hpp"
#include "app/library.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace {

// Every switch is in the form; a ticked box sends its key as "zapnuto".
void profile_save(const httplib::Request& req, httplib::Response& res) {
    std::set<std::string> on;
    for (size_t i = 0, n = req.get_param_value_count("zapnuto"); i < n; ++i)
        on.insert(req.get_param_value("zapnuto", i));
    for (const auto& sw : finding_groups::switches())
        feedback::switch_everywhere(sw.key, on.count(sw.key) > 0);
    redirect(res, "/settings?notice=profil#profil");
}

// A manuscript's own settings: "pravidlo:KEY" is "" (as everywhere), "on" or "off".
void manuscript_profile_save(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    if (!library::exists(id)) return answer_missing_manuscript(req, res);
    for (const auto& sw : finding_groups::switches()) {
        auto value = form_field(req, "pravidlo:" + sw.key);
        if (!value) continue;
        if (*value != "" && *value != "on" && *value != "off")
            throw UnprocessableRequest("Neznámé nastavení pravidla: " + *value);
        feedback::switch_for_manuscript(
            id, sw.key, value->empty() ? std::nullopt : std::optional<bool>(*value == "on"));
    }
    redirect(res, "/manuscripts/" + std::to_string(id));
}

}  // namespace

void register_profile_routes(httplib::Server& server) {
    server.Post("/settings/profile", checked(serialized(profile_save)));
    server.Post(R"(/manuscripts/([^/]+)/profile)", checked(serialized(manuscript_profile_save)));
}

}  // namespace skribon::routes
