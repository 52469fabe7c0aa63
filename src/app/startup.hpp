#pragma once
// Start-up housekeeping, run once the server's port is ours (a second copy that fails to start
// must not touch the files of the one running).
#include <filesystem>
#include <vector>

namespace skribon::startup {

// Opens the database (making or updating its schema) and finishes or rolls back edit saves an
// earlier run left half done. Runs before the server may answer.
void open_store();

// Where the page templates are read from, and the folders served under /static: the assets
// the build generated first, then the program's own; only those that exist.
std::filesystem::path templates_dir();
std::vector<std::filesystem::path> static_dirs();

// Removes what earlier runs left behind and reports stored files without a version row on
// stderr.
void clean_start();

// Ends what the server started that would outlive it (document conversions).
void end_children();

}  // namespace skribon::startup
