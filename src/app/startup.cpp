#include "app/startup.hpp"

#include <iostream>

#include "documents/intake.hpp"
#include "documents/legacy_converter.hpp"
#include "store/startup_cleanup.hpp"

namespace skribon::startup {

void clean_start() {
    try {
        int removed = intake::remove_stale_work_dirs();
        auto report = startup_cleanup::clean_data_dir();
        removed += report.removed;
        if (removed > 0)
            std::cerr << "Odstraněno " << removed
                      << " dočasných souborů a adresářů z dřívějšího běhu." << std::endl;
        for (const auto& p : report.orphans)
            std::cerr << "Soubor verze bez záznamu v databázi (ponechán): " << p.string()
                      << std::endl;
    } catch (const std::exception& e) {
        // Housekeeping never stops the program from starting.
        std::cerr << "Úklid po dřívějším běhu se nezdařil: " << e.what() << std::endl;
    }
}

void end_children() { legacy_converter::end_all_conversions(); }

}  // namespace skribon::startup
