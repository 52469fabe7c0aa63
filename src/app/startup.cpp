/*
 * Covers the server's start-up and shutdown steps. These are cleaning up earlier runs' leftovers,
 * opening the database and recovering interrupted saves, naming the template and static folders to
 * serve, and ending document conversions still running. The caller decides the order in which they
 * run.
 */
#include "app/startup.hpp"

#include <iostream>

#include "documents/intake.hpp"
#include "documents/legacy_converter.hpp"
#include "store/db.hpp"
#include "store/paths.hpp"
#include "store/save_history.hpp"
#include "store/startup_cleanup.hpp"

namespace skribon::startup {

void clean_start() {
    // Only std::exception and its subclasses are caught. A throw skips the rest of the block, so a
    // failing remove_stale_work_dirs also skips clean_data_dir.
    try {
        int removed = intake::remove_stale_work_dirs();
        auto report = startup_cleanup::clean_data_dir();
        // Both cleanups' counts go into one message, printed only when something was removed.
        removed += report.removed;
        if (removed > 0)
            std::cerr << "Odstraněno " << removed
                      << " dočasných souborů a adresářů z dřívějšího běhu." << std::endl;
        // Orphaned version files are only reported; nothing here deletes them.
        for (const auto& p : report.orphans)
            std::cerr << "Soubor verze bez záznamu v databázi (ponechán): " << p.string()
                      << std::endl;
    } catch (const std::exception& e) {
        // Housekeeping never stops the program from starting.
        std::cerr << "Úklid po dřívějším běhu se nezdařil: " << e.what() << std::endl;
    }
}

void open_store() {
    db::init_db();
    save_history::recover_interrupted_saves();
}

std::filesystem::path templates_dir() { return paths::templates_dir(); }

std::vector<std::filesystem::path> static_dirs() {
    std::vector<std::filesystem::path> out;
    for (const auto& dir : {paths::generated_static_dir(), paths::static_dir()}) {
        // The error_code overload makes an unreadable path count as absent instead of throwing.
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_directory(dir, ec)) out.push_back(dir);
    }
    return out;
}

void end_children() { legacy_converter::end_all_conversions(); }

}  // namespace skribon::startup
