#pragma once
// The writer's switches that are not rules: each a flag file in the data directory, so it
// survives a restart and an older program reads the same files.
namespace skribon::preferences {

enum class Flag {
    NightMode,        // night_mode.flag
    TypewriterSound,  // typewriter_sound.flag
    MascotDisabled,   // skribon_disabled.flag
    WelcomeShown,     // welcome_shown.flag
};

bool is_set(Flag flag);
// Sets the flag; one already set is left as it is.
void set(Flag flag);
// Flips the flag and answers whether it is set now. Toggles are atomic with each other.
bool toggle(Flag flag);

}  // namespace skribon::preferences
