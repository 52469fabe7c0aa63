#pragma once
// The application's HTTP routes, grouped by what the writer does.
#include <httplib.h>

#include <string>

namespace skribon::routes {

void register_library_routes(httplib::Server& server);     // library, uploads, delete, download
void register_manuscript_routes(httplib::Server& server);  // the manuscript page
void register_work_routes(httplib::Server& server);        // edit, comparison, overview, summary
void register_preference_routes(httplib::Server& server);  // switches, suggestions, feedback
void register_settings_routes(httplib::Server& server);    // the writer's own style words

// Library helpers with names of their own.
std::string _safe_filename(const std::string& name);
// The last path component of a client's file name (after the last slash or backslash).
std::string final_component(const std::string& filename);

}  // namespace skribon::routes
