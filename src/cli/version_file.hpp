#pragma once
// A manuscript file read the way the store reads an upload: its plain text and statistics as a
// version record, for the commands that work on files outside the library.
#include <filesystem>

#include "services/manuscript_service.hpp"

namespace skribon::cli {

// DOCX, TXT or DOC by the file name; a DOC is converted on a copy in a temporary directory.
// Fills original_filename, file_type, plain_text and the statistics.
manuscript_service::VersionRecord read_version_file(const std::filesystem::path& file);

// The plain text of a file of the given type ("docx", "txt", "pdf", or "doc", which is converted
// on a copy in a temporary directory, never beside the writer's own file).
std::u32string read_file_text(const std::filesystem::path& file, const std::string& type);

}  // namespace skribon::cli
