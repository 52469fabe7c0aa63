#pragma once
// The writer's own crutch words and stock phrases, added to the built-in lists. Read only: rows
// get into the table from outside the program.
#include <string>
#include <vector>

namespace skribon::custom_style_service {

// The phrases of one category ("berlickove_slovo", "kliše") in code-point order.
std::vector<std::string> get_words(const std::string& category);

}  // namespace skribon::custom_style_service
