#pragma once
// The application's HTTP routes, grouped by what the writer does.
#include <httplib.h>

#include <string>

#include "app/download_names.hpp"

namespace skribon::routes {

void register_library_routes(httplib::Server& server);     // library, uploads, delete, download
void register_manuscript_routes(httplib::Server& server);  // the manuscript page
void register_work_routes(httplib::Server& server);        // edit, comparison, overview, summary
void register_preference_routes(httplib::Server& server);  // switches, suggestions, feedback
void register_settings_routes(httplib::Server& server);    // the writer's own style words
void register_profile_routes(httplib::Server& server);     // groups and rules switched off
void register_revision_routes(httplib::Server& server);    // how the versions moved
void register_open_routes(httplib::Server& server);        // files opened with the program
void register_window_routes(httplib::Server& server);      // saving through the program's dialog

// The download names, which the routes offer their files under.
using download_names::safe_filename;
using download_names::state_download_name;
using download_names::summary_download_name;
// The last path component of a client's file name (after the last slash or backslash).
std::string final_component(const std::string& filename);
// RFC 6266 attachment header with an ASCII fallback and the exact UTF-8 name.
std::string attachment_header(const std::string& filename);

}  // namespace skribon::routes
