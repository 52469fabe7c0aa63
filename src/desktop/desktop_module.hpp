#pragma once
// The desktop window is built as a module of its own (skribon_desktop.so beside the program),
// loaded only when a window opens: the command line and the server alone never map the
// toolkit's libraries. The module hands the program this table of its entry points.
#include <string>

#include "desktop/desktop_window.hpp"

namespace skribon::desktop {

struct ModuleTable {
    bool (*display_available)();
    int (*run_window)(const WindowOptions& options);
    void (*show_error)(const std::string& title, const std::string& message);
    void (*present)(const std::string& url);
};

// The name of the module's one exported function, which returns its table.
inline constexpr const char* MODULE_ENTRY = "skribon_desktop_module";
inline constexpr const char* MODULE_FILE = "skribon_desktop.so";

}  // namespace skribon::desktop
