#pragma once
// What an earlier run may have left in the data directory when it was killed or the disk ran
// full: half-written files, staged uploads, temporary exports. Removed at start-up, before any
// request. A version file without a database row is removed only when its number is above the
// highest its manuscript has (a new version whose transaction never committed, or the newest one
// removed before its file went); any other is only reported, never deleted.
#include <filesystem>
#include <vector>

namespace skribon::startup_cleanup {

namespace fs = std::filesystem;

struct Report {
    int removed = 0;                // temporary, staged and uncommitted files removed
    std::vector<fs::path> orphans;  // stored files no version row names
};

Report clean_data_dir();

}  // namespace skribon::startup_cleanup
