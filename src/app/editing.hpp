#pragma once
// Saving the manuscript panel's edited HTML into the newest version: its stored file rewritten
// and its text and statistics updated together, the state before kept in the save history,
// dismissed findings carried to where their text went.
#include <optional>
#include <string>

#include "core/error.hpp"
#include "store/manuscript_service.hpp"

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

}  // namespace skribon::editing
