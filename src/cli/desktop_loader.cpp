// The program's side of the desktop window: the window's functions, forwarded to the module
// loaded on first use.
#ifdef SKRIBON_HAS_DESKTOP
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/export_bridge.hpp"
#include "core/platform.hpp"
#include "desktop/desktop_module.hpp"
#include "store/paths.hpp"

namespace skribon::desktop {

namespace {

const ModuleTable* module() {
    static const ModuleTable* table = []() -> const ModuleTable* {
        // The module calls the export back in the program, so the program must carry it.
        static volatile auto keep = &export_bridge::export_manuscript;
        (void)keep;
        std::filesystem::path file = paths::module_dir() / MODULE_FILE;
        std::string error;
        void* handle = platform::load_module(file, error);
        if (!handle) {
            std::cerr << "Okno nelze otevřít: " << error << std::endl;
            return nullptr;
        }
        auto entry = reinterpret_cast<const ModuleTable* (*)()>(
            platform::module_symbol(handle, MODULE_ENTRY));
        if (!entry) {
            std::cerr << "Okno nelze otevřít: modul " << file << " je neúplný." << std::endl;
            return nullptr;
        }
        return entry();
    }();
    return table;
}

bool has_display_variable() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

// Without a display the module is not even loaded.
bool display_available() {
    if (!has_display_variable()) return false;
    const ModuleTable* m = module();
    return m && m->display_available();
}

int run_window(const WindowOptions& options) {
    const ModuleTable* m = module();
    return m ? m->run_window(options) : 1;
}

void present(const std::string& url) {
    if (const ModuleTable* m = module()) m->present(url);
}

void show_error(const std::string& title, const std::string& message) {
    if (const ModuleTable* m = module()) m->show_error(title, message);
}

}  // namespace skribon::desktop
#endif
