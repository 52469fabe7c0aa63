#pragma once
// Style findings the writer hid for good, stored by their key per manuscript. The key itself
// and the pure filter are in finding_keys.hpp.
#include <cstdint>
#include <set>
#include <string>


namespace skribon::dismiss_service {

// Stores the key once per manuscript; an empty key is ignored.
void add_dismissal(int64_t manuscript_id, const std::string& finding_key);
std::set<std::string> get_dismissed_keys(int64_t manuscript_id);

}  // namespace skribon::dismiss_service
