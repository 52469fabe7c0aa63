#pragma once
// The one way into a manuscript file for every front end: its type by name, a DOC converted on a
// private copy (never beside the writer's own file), and the plain text read once.
#include <filesystem>
#include <memory>
#include <string>

namespace skribon::intake {

namespace fs = std::filesystem;

// A file read for keeping or analysing. For a DOC, `file` is the converted DOCX in a private
// temporary directory that lives as long as this object.
struct Document {
    fs::path file;
    std::string file_type;  // "docx", "txt" or "pdf"; a DOC reads as "docx"
    std::u32string plain_text;
    std::shared_ptr<const fs::path> work_dir;  // removed with everything in it at the end
};

// Reads a file whose type is already known ("doc", "docx", "txt" or "pdf"). Throws SkribonError
// with a Czech message when it cannot be read.
Document read_document(const fs::path& file, const std::string& type);

// The same, with the type taken from the file name; refuses unsupported names and missing files.
Document read_file(const fs::path& file);

}  // namespace skribon::intake
