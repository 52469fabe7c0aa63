#pragma once
// Small file chores every layer shares.
#include <filesystem>
#include <optional>
#include <string>

namespace skribon::files {

// Removes a file (or an empty folder) when it is there; a failure is no concern of the caller's,
// as what is removed is only a leftover.
void remove_quietly(const std::filesystem::path& p);

// A file's bytes, read in one go; nothing when it cannot be opened or read whole.
std::optional<std::string> read_bytes(const std::filesystem::path& p);

}  // namespace skribon::files
