#pragma once
// Style findings the writer hid for good, stored by their key per manuscript. The key itself
// and the pure filter are in finding_keys.hpp.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/db.hpp"

namespace skribon::dismiss_service {

// Stores the key once per manuscript; an empty key is ignored.
void add_dismissal(int64_t manuscript_id, const std::string& finding_key);
std::set<std::string> get_dismissed_keys(int64_t manuscript_id);
std::set<std::string> get_dismissed_keys(db::Connection& conn, int64_t manuscript_id);
// Within the caller's transaction: each old key replaced by its new one (kept creation time), or
// deleted when it has none.
void replace_keys(db::Connection& conn, int64_t manuscript_id,
                  const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);

}  // namespace skribon::dismiss_service
