#pragma once
// Saving through a dialog the program shows itself, for pages shown in a browser window (on
// Windows, Edge): the page asks its own server, which asks the writer where to save and writes
// the file whole or not at all. Without an installed dialog the pages keep the browser's
// ordinary download.
#include <string>

#include "app/export_bridge.hpp"

namespace skribon::save_dialog {

// Installs the dialog (nullptr removes it). Set once at start-up, before the server answers.
void install(export_bridge::SaveDialog dialog);
bool installed();

// The newest version of a manuscript, saved where the writer chooses. The same answers as the
// window's bridge: {"ok": true, "path"} or {"ok": false, "error": "cancelled" | "not_found" |
// Czech message}.
export_bridge::Json export_newest(long manuscript_id, const std::string& proposed_name);

// A download of the local server, saved where the writer chooses (see export_bridge).
export_bridge::Json save_download(const std::string& server_path, const std::string& proposed_name,
                                  const export_bridge::Fetch& fetch);

}  // namespace skribon::save_dialog
