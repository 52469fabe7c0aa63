#pragma once
// The one JSON type of the program: keys keep their insertion order, as every output promises.
#include <nlohmann/json.hpp>

namespace skribon {

using Json = nlohmann::ordered_json;

}  // namespace skribon
