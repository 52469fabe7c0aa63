#pragma once
// The converter's naming of its output and its finding of LibreOffice, exposed for the tests.
#include <filesystem>

namespace skribon::legacy_converter::detail {

// The target name: `source` with its last suffix replaced by ".docx" ("Kniha.DOC" -> "Kniha.docx").
std::filesystem::path target_path(const std::filesystem::path& source);

// LibreOffice's program where this system keeps it (on the search path; on Windows also where
// its installer puts it); empty when it is not installed.
std::filesystem::path find_soffice();

}  // namespace skribon::legacy_converter::detail
