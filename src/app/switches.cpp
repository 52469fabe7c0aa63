#include "app/switches.hpp"

#include "store/preferences.hpp"

namespace skribon::switches {

using preferences::Flag;

bool night_mode() { return preferences::is_set(Flag::NightMode); }
bool typewriter_sound() { return preferences::is_set(Flag::TypewriterSound); }
// The mascot's flag means "off", so its presence is the inverse of the answer.
bool mascot_enabled() { return !preferences::is_set(Flag::MascotDisabled); }
bool welcome_shown() { return preferences::is_set(Flag::WelcomeShown); }

bool toggle_night_mode() { return preferences::toggle(Flag::NightMode); }
bool toggle_typewriter_sound() { return preferences::toggle(Flag::TypewriterSound); }
bool toggle_mascot() { return !preferences::toggle(Flag::MascotDisabled); }

void mark_welcome_shown() { preferences::set(Flag::WelcomeShown); }

}  // namespace skribon::switches
