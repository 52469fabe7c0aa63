/*
 * Each Flag is a file in the data directory, and a flag is set exactly when its file exists.
 * Reading, setting and toggling are therefore an existence check, a create and a remove, and they
 * need paths::load() first.
 */
#include "store/preferences.hpp"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "store/paths.hpp"

namespace skribon::preferences {

namespace fs = std::filesystem;

namespace {

fs::path file_of(Flag flag) {
    switch (flag) {
        case Flag::NightMode:
            return paths::data_dir() / "night_mode.flag";
        case Flag::TypewriterSound:
            return paths::data_dir() / "typewriter_sound.flag";
        case Flag::MascotDisabled:
            return paths::data_dir() / "skribon_disabled.flag";
        case Flag::WelcomeShown:
            // Falls through to the return below, which also covers any value outside the enum.
            break;
    }
    return paths::data_dir() / "welcome_shown.flag";
}

void create(const fs::path& p) {
    // Append mode creates a missing file without truncating one that is there.
    std::ofstream out(p, std::ios::app);  // an existing file is left as it is
}

}  // namespace

bool is_set(Flag flag) {
    std::error_code ec;
    return fs::exists(file_of(flag), ec);
}

void set(Flag flag) { create(file_of(flag)); }

bool toggle(Flag flag) {
    // Guards only the exists-then-remove-or-create step between toggles.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    fs::path p = file_of(flag);
    if (fs::exists(p)) {
        fs::remove(p);
        return false;
    }
    create(p);
    return true;
}

}  // namespace skribon::preferences
