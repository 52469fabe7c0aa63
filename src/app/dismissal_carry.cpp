/*
 * Reads the manuscript's dismissed keys and lets carry_keys map them onto the new text. Only the
 * keys that changed are written back.
 */
#include "app/dismissal_carry.hpp"

#include "analysis/finding_keys.hpp"
#include "store/dismiss_service.hpp"

namespace skribon::dismissal_carry {

void carry(db::Connection& conn, int64_t manuscript_id, std::u32string_view old_text,
           std::u32string_view new_text) {
    auto keys = dismiss_service::get_dismissed_keys(conn, manuscript_id);
    auto changes = dismiss_service::carry_keys(old_text, new_text, keys);
    // When no key moved, nothing is written.
    if (!changes.empty()) dismiss_service::replace_keys(conn, manuscript_id, changes);
}

void carry(int64_t manuscript_id, std::u32string_view old_text, std::u32string_view new_text) {
    db::Connection conn;
    // The immediate transaction starts before the keys are read, so the read and the replacement
    // see the same keys.
    conn.begin_immediate();
    carry(conn, manuscript_id, old_text, new_text);
    conn.commit();
}

}  // namespace skribon::dismissal_carry
