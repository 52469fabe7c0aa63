#include "app/data_folder.hpp"

#include "core/platform.hpp"
#include "store/paths.hpp"

namespace skribon::data_folder {

std::string location() { return platform::path_to_utf8(paths::data_dir()); }

bool open_in_file_manager() { return platform::open_in_file_manager(paths::data_dir()); }

}  // namespace skribon::data_folder
