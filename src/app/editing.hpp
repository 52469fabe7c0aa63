#pragma once
// Saving the manuscript panel's edited HTML into the newest version: its stored file rewritten
// and its text and statistics updated together, the state before kept in the save history,
// dismissed findings carried to where their text went.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "store/manuscript_service.hpp"
#include "store/save_history.hpp"

namespace skribon::editing {

bool is_editable(const manuscript_service::VersionRecord& version);

// A save based on a state of the manuscript that is no longer the newest (another tab saved,
// or a new version was uploaded since the panel was loaded). Its message is for the writer.
struct StaleEdit : SkribonError {
    StaleEdit();
    explicit StaleEdit(const std::string& message);
};

// What the panel was loaded from: the version and the exact content of its stored file.
std::string revision_token(const manuscript_service::VersionRecord& version);
// Remembers the token of `version` from its stored file's bytes just read for its page, so that
// revision_token costs no second reading while the file keeps its size and time.
void remember_stored_bytes(const manuscript_service::VersionRecord& version,
                           std::string_view stored_bytes);

// Writes the edit into the version's file and row; returns the new plain text. Refuses
// (StaleEdit) when the revision token is missing or empty, or the version or its file is no
// longer what the token names: without the token nothing shows that the edit does not overwrite
// a newer text.
std::u32string save(const manuscript_service::VersionRecord& version, const std::string& html,
                    const std::optional<std::string>& revision);

// Makes an earlier state from the version's save history the current one; itself a save, so the
// state it replaces goes into the history. Fails when the state is not the version's.
std::u32string restore(const manuscript_service::VersionRecord& version, int64_t state_id,
                       const std::optional<std::string>& revision);

// What became of a save or a restore asked for by a manuscript's id.
enum class Outcome {
    Saved,           // `version` is the newest version as saved now
    ManuscriptGone,  // the manuscript or its version went meanwhile (`message` says so)
    NotEditable,     // the newest version cannot be edited in the panel: nothing changed
    MissingText,     // a save without the edited text, which would empty the manuscript
    UnknownState,    // the state is not one of the newest version's: nothing changed
};

struct Result {
    Outcome outcome = Outcome::Saved;
    manuscript_service::VersionRecord version;  // its text is not kept
    std::string message;
};

// The panel's edit saved into the manuscript's newest version (see save): only that version is
// loaded. A stale revision (StaleEdit), an edit over the size limits (TooLargeError) and a
// failure to write (SkribonError) are thrown; nothing is stored then.
Result save_edit(int64_t manuscript_id, const std::optional<std::string>& html,
                 const std::optional<std::string>& revision);
// An earlier saved state of the newest version made the current one again (see restore).
Result restore_state(int64_t manuscript_id, int64_t state_id,
                     const std::optional<std::string>& revision);

// What the manuscript page's editing panel needs of the newest version; nothing when it cannot
// be edited there.
struct Panel {
    std::string revision;
    bool formatting_disabled = false;  // a TXT holds no formatting
    std::vector<save_history::State> states;
};
std::optional<Panel> panel(const manuscript_service::VersionRecord& newest);

// An earlier saved state of the newest version, for download under the manuscript's name.
struct SavedState {
    std::string manuscript_name;
    std::string file_type;  // the newest version's
    save_history::State state;
};
enum class StateLookup { Found, NoManuscript, UnknownState };
StateLookup find_saved_state(int64_t manuscript_id, int64_t state_id, SavedState& out);

}  // namespace skribon::editing
