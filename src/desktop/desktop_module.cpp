#include "desktop/desktop_module.hpp"

// Everything else in the module is hidden; the program finds the window through this alone.
extern "C" __attribute__((visibility("default"))) const skribon::desktop::ModuleTable*
skribon_desktop_module() {
    static const skribon::desktop::ModuleTable table{
        &skribon::desktop::display_available, &skribon::desktop::run_window,
        &skribon::desktop::show_error, &skribon::desktop::present};
    return &table;
}
