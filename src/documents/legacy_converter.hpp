#pragma once
// Legacy Word documents (DOC) to DOCX. On Windows through Word's automation server; elsewhere
// through LibreOffice headless. Either way the source stays untouched and the DOCX is written
// beside it.
#include <chrono>
#include <filesystem>

#include "core/error.hpp"

namespace skribon::legacy_converter {

namespace fs = std::filesystem;

// No converter is installed: a fault of the machine, not of the writer's file, so it is never
// reported as a damaged document.
class ConverterMissing : public SkribonError {
  public:
    using SkribonError::SkribonError;
};

// Word's save-format code for DOCX.
inline constexpr int WD_FORMAT_DOCX = 16;
// The longest a single conversion may take before it is abandoned.
inline constexpr std::chrono::seconds CONVERSION_TIME_LIMIT{120};

// Converts the DOC at `source_path` and returns the path of the new DOCX beside it (the last
// suffix replaced by ".docx"). Throws ConverterMissing when no converter is available and
// SkribonError when the conversion fails (Czech messages); a partly written target is removed.
fs::path convert_doc_to_docx(const fs::path& source_path,
                             std::chrono::seconds time_limit = CONVERSION_TIME_LIMIT);

// Ends every conversion still running (its whole process group). Safe to call from a signal
// handler; the server calls it when it ends, so no office process outlives it.
void end_all_conversions();

}  // namespace skribon::legacy_converter
