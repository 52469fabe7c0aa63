#pragma once
// Dismissed findings follow their text when the manuscript's newest text changes (an edit save,
// a restored state, a new version).
#include <cstdint>
#include <string_view>

#include "store/db.hpp"

namespace skribon::dismissal_carry {

// Within the caller's transaction: the manuscript's keys carried from `old_text` to `new_text`.
void carry(db::Connection& conn, int64_t manuscript_id, std::u32string_view old_text,
           std::u32string_view new_text);
// The same in a transaction of its own.
void carry(int64_t manuscript_id, std::u32string_view old_text, std::u32string_view new_text);

}  // namespace skribon::dismissal_carry
