#pragma once
// Names of the files the program writes into data/exports for a manuscript's version.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace skribon::exports {

namespace fs = std::filesystem;

// manuscript_{id}_v{n}_typografie{suffix}; creates the exports directory if needed.
fs::path typography_path(int64_t manuscript_id, int64_t version_number, std::string_view suffix);
// Whether a version's original file name is a typography output's name (the automatic
// typography pass stores its version under it): manuscript_{id}_v{n}_typografie.docx or .txt.
bool is_typography_name(std::string_view original_filename);
// manuscript_{id}_v{n}_shrnuti.pdf; creates the exports directory if needed.
fs::path summary_path(int64_t manuscript_id, int64_t version_number);
// manuscript_{id}_v{n}_pro_redaktora.docx; creates the exports directory if needed.
fs::path editor_docx_path(int64_t manuscript_id, int64_t version_number);

}  // namespace skribon::exports
