#pragma once
// The store's naming of a version's file, exposed for its tests.
#include <string>
#include <string_view>

namespace skribon::manuscript_service::detail {

// The name a version's file is stored under (before its "v<number>_" prefix): the original's,
// fitted to the file system, with the extension of the type it is stored as.
std::string _stored_filename(std::string_view original_filename, std::string_view effective_type);

}  // namespace skribon::manuscript_service::detail
