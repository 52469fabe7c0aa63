#pragma once
// Edit saves of a version's stored file: the file and the version's row change together or not
// at all, and the state before each save is kept as a copy (the save history), so every save can
// be undone.
//
// A save writes the new file beside the stored one, copies the stored file into the history,
// leaves a journal naming that copy, then in one transaction updates the row and records the
// copy, renames the new file over the stored one and commits. A save cut off after the rename
// and before the commit is undone at the next start: the journal's copy is put back. A save cut
// off earlier left the stored file alone.
//
// Thinning: the original upload of the version (its state before the first save) is always
// kept, and of the later states the newest KEPT_STATES; older ones are deleted at a save.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::save_history {

namespace fs = std::filesystem;

inline constexpr int KEPT_STATES = 30;

// One earlier state of a version's file.
struct State {
    int64_t id = 0;
    int64_t version_id = 0;
    std::string created_at;  // when the file came to hold this state
    std::string stored_path;
    int64_t word_count = 0;
    bool is_original = false;  // as uploaded
};

// Replaces the version's stored file by `new_file` (written and flushed beside it, in the same
// directory) and its row's text and statistics by `new_text`; the previous file becomes a
// history state. `in_transaction` runs inside the transaction (dismissals carried with the
// text); if it throws, nothing changes. On failure `new_file` is removed, the stored file and
// the row are as before, and the error says so.
void replace_version_file(const manuscript_service::VersionRecord& version,
                          const fs::path& new_file, std::u32string_view new_text,
                          const std::function<void(db::Connection&)>& in_transaction = {});

// The version's earlier states, newest first.
std::vector<State> list_states(int64_t version_id);
std::optional<State> get_state(int64_t state_id);

// At start-up: undoes saves cut off between their rename and commit, and removes what cut-off
// saves left (history copies without a row, unfinished new files).
void recover_interrupted_saves();

}  // namespace skribon::save_history
