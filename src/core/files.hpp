#pragma once
// Small file chores every layer shares.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace skribon::files {

// Removes a file (or an empty folder) when it is there; a failure is no concern of the caller's,
// as what is removed is only a leftover.
void remove_quietly(const std::filesystem::path& p);
// Copies `from` over `to`, replacing a file already there. The standard library of the Windows
// build refuses to replace an existing file, so Windows copies through its own call.
void copy_over(const std::filesystem::path& from, const std::filesystem::path& to,
               std::error_code& ec);

// A file's bytes, read in one go. Throws SkribonError (Czech, naming the file) when it cannot be
// opened or read whole.
std::string read_all(const std::filesystem::path& p);
// The same, with nothing instead of the error.
std::optional<std::string> read_bytes(const std::filesystem::path& p);

// A file's size and modification time as one string, to tell whether it changed since; nothing
// when it cannot be examined.
std::optional<std::string> stamp(const std::filesystem::path& p);

// Told of every file read_all and read_bytes open, when set: how tests count the readings of a
// manuscript's file in one request. Set it while no other thread reads; nullptr ends it.
using ReadObserver = void (*)(const std::filesystem::path&);
void observe_reads(ReadObserver observer);

}  // namespace skribon::files
