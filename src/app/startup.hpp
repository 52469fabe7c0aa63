#pragma once
// Start-up housekeeping, run once the server's port is ours (a second copy that fails to start
// must not touch the files of the one running).
namespace skribon::startup {

// Removes what earlier runs left behind and reports stored files without a version row on
// stderr.
void clean_start();

// Ends what the server started that would outlive it (document conversions).
void end_children();

}  // namespace skribon::startup
