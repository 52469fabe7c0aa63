#pragma once
// Saving the manuscript panel's edited HTML into the newest version: its stored file rewritten
// and its text and statistics updated.
#include <string>

#include "store/manuscript_service.hpp"

namespace skribon::editing {

bool is_editable(const manuscript_service::VersionRecord& version);

// Writes the edit into the version's file and row; returns the new plain text.
std::u32string save(const manuscript_service::VersionRecord& version, const std::string& html);

}  // namespace skribon::editing
