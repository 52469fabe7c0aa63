#pragma once
// The one way into a manuscript file for every front end: its type by name, a DOC converted on a
// private copy (never beside the writer's own file), and the plain text read once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "documents/docx_package.hpp"

namespace skribon::intake {

namespace fs = std::filesystem;

// A file read for keeping or analysing. For a DOC, `file` is the converted DOCX in a private
// temporary directory that lives as long as this object.
struct Document {
    fs::path file;
    std::string file_type;  // "docx", "txt" or "pdf"; a DOC reads as "docx"
    std::u32string plain_text;
    std::shared_ptr<const fs::path> work_dir;  // removed with everything in it at the end
    // A DOCX with tracked insertions or deletions: read as its accepted text is not (see notice).
    bool has_revisions = false;
    // A DOCX's package as it was read (the original bytes with the parts unpacked so far): what
    // follows the reading, such as the typography pass, takes it instead of opening the file
    // again. Empty for the other types.
    std::shared_ptr<const docx::Package> package;
};

// Refuses (SkribonError, Czech) a file larger than an upload may be.
void check_upload_size(std::uintmax_t bytes, const std::string& display_name);

// What the writer is told about a DOCX with tracked insertions or deletions.
inline constexpr const char* REVISIONS_NOTICE =
    "Dokument obsahuje sledované změny. Nepřijaté vložení a odstranění se čtou "
    "tak, jak jsou v dokumentu zapsána; úplný text dostanete, když změny nejdřív přijmete v "
    "textovém editoru a soubor nahrajete znovu.";

// Reads a file whose type is already known ("doc", "odt", "docx", "txt" or "pdf"), opening a
// DOCX or TXT once (a DOC or ODT is copied for the converter, its DOCX then read once). Throws
// UnreadableFileError with a Czech message when the file cannot be read as that type (empty,
// damaged, another format), SkribonError for other failures, including the size limits.
Document read_document(const fs::path& file, const std::string& type);

// The same, with the type taken from the file name; refuses unsupported names and missing files.
Document read_file(const fs::path& file);

// Removes the conversion directories that processes no longer running left behind (a killed
// upload); returns how many.
int remove_stale_work_dirs();

}  // namespace skribon::intake
