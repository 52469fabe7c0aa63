#pragma once
// The writer's data folder as the pages and the command line show it, and opening it in the
// desktop's file manager.
#include <cstdint>
#include <optional>
#include <string>

namespace skribon::data_folder {

// The folder's path as UTF-8, for the writer to read.
std::string location();

// The space left on the folder's disk; nothing when the system does not say.
std::optional<std::uint64_t> free_space();

// Asks the desktop to open the folder (xdg-open); does not wait for the file manager. False
// when the opener could not be started.
bool open_in_file_manager();

}  // namespace skribon::data_folder
