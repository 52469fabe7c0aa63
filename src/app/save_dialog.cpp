/*
 * Keeps one installed save dialog behind a mutex and routes both kinds of save through it, one
 * dialog at a time. Each call copies the dialog under installed_mutex, then try-locks open_dialog.
 * A request arriving while a dialog is open gets the busy answer at once instead of waiting. The
 * saving itself is export_bridge's; this code supplies the dialog and, for the newest version, the
 * lookup of its file through library.
 */
#include "app/save_dialog.hpp"

#include <mutex>

#include "app/library.hpp"

namespace skribon::save_dialog {

namespace {

std::mutex installed_mutex;
export_bridge::SaveDialog installed_dialog;
// One dialog at a time: a second click while one is open would stack dialogs the writer has to
// answer in turn.
std::mutex open_dialog;

// This returns a copy, so the lock is held only while copying, and an install() during a save
// leaves the running dialog untouched.
export_bridge::SaveDialog current() {
    std::lock_guard lock(installed_mutex);
    return installed_dialog;
}

export_bridge::Json busy() {
    return {{"ok", false},
            {"error", "Jedno okno pro uložení je už otevřené; dokončete nejdřív ukládání v něm."}};
}

}  // namespace

void install(export_bridge::SaveDialog dialog) {
    std::lock_guard lock(installed_mutex);
    installed_dialog = std::move(dialog);
}

// An empty dialog, such as one installed as nullptr, converts to false.
bool installed() { return static_cast<bool>(current()); }

export_bridge::Json export_newest(long manuscript_id, const std::string& proposed_name) {
    auto dialog = current();
    if (!dialog) return {{"ok", false}, {"error", "Ukládání přes dialog není k dispozici."}};
    // try_to_lock fails immediately rather than blocking, so the lock is owned only by the caller
    // that opens the dialog.
    std::unique_lock lock(open_dialog, std::try_to_lock);
    if (!lock) return busy();
    return export_bridge::export_manuscript(
        manuscript_id, proposed_name,
        [](long id) -> std::optional<export_bridge::NewestVersion> {
            // Converts library's newest file into the shape export_bridge asks for; a manuscript
            // without one yields nullopt.
            auto newest = library::newest_file(id);
            if (!newest) return std::nullopt;
            return export_bridge::NewestVersion{newest->file, newest->file_type};
        },
        dialog);
}

export_bridge::Json save_download(const std::string& server_path, const std::string& proposed_name,
                                  const export_bridge::Fetch& fetch) {
    auto dialog = current();
    if (!dialog) return {{"ok", false}, {"error", "Ukládání přes dialog není k dispozici."}};
    std::unique_lock lock(open_dialog, std::try_to_lock);
    if (!lock) return busy();
    return export_bridge::save_download(server_path, proposed_name, fetch, dialog);
}

}  // namespace skribon::save_dialog
