#pragma once
// A manuscript file read the way the store reads an upload: its plain text and statistics as a
// version record, for the commands that work on files outside the library.
#include <filesystem>

#include "store/manuscript_service.hpp"

namespace skribon::cli {

// DOCX, TXT or DOC by the file name; a DOC is converted on a copy in a temporary directory.
// Fills original_filename, file_type, plain_text and the statistics.
manuscript_service::VersionRecord read_version_file(const std::filesystem::path& file);

}  // namespace skribon::cli
