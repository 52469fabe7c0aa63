#pragma once
// The writer's switches as the front ends see them: night mode, the typewriter sound, the
// mascot and the welcome shown once.
namespace skribon::switches {

bool night_mode();
bool typewriter_sound();
bool mascot_enabled();
bool welcome_shown();

// Each flips its switch and answers whether it is on now.
bool toggle_night_mode();
bool toggle_typewriter_sound();
bool toggle_mascot();

void mark_welcome_shown();

}  // namespace skribon::switches
