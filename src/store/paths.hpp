#pragma once
// Where the program keeps its files: the resource directory (templates, static files) and the
// project directory (data/, runtime/). Fixed once at start-up, read-only afterwards.
#include <filesystem>

namespace skribon::paths {

namespace fs = std::filesystem;

// Sets both base directories and creates data/, data/upload_staging, data/manuscripts and
// data/exports. `project_dir` empty: the directory of the executable, links resolved.
// `resource_dir` empty: the directory holding app/templates (source tree or beside the executable).
void load(const fs::path& project_dir = {}, const fs::path& resource_dir = {});

const fs::path& project_dir();  // PROJECT_DIR
fs::path data_dir();
fs::path db_path();
fs::path upload_staging_dir();
fs::path manuscripts_dir();
fs::path exports_dir();
fs::path templates_dir();
fs::path static_dir();
fs::path hunspell_dir();

fs::path executable_dir();

}  // namespace skribon::paths
