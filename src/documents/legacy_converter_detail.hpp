#pragma once
// The converter's naming of its output, exposed for its tests.
#include <filesystem>

namespace skribon::legacy_converter::detail {

// The target name: `source` with its last suffix replaced by ".docx" ("Kniha.DOC" -> "Kniha.docx").
std::filesystem::path target_path(const std::filesystem::path& source);

}  // namespace skribon::legacy_converter::detail
