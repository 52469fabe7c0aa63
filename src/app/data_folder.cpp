/*
 * Each call looks up the data folder afresh through paths::data_dir and passes it on to a platform
 * or free-space helper. Nothing is kept between calls.
 */
#include "app/data_folder.hpp"

#include "core/io_error.hpp"
#include "core/platform.hpp"
#include "store/paths.hpp"

namespace skribon::data_folder {

std::string location() { return platform::path_to_utf8(paths::data_dir()); }

std::optional<std::uint64_t> free_space() { return free_bytes(paths::data_dir()); }

bool open_in_file_manager() { return platform::open_in_file_manager(paths::data_dir()); }

}  // namespace skribon::data_folder
