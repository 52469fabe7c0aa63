/*
 * Keeps, for each manuscript, the keys of findings the writer dismissed, in dismissed_finding.
 * add_dismissal and the one-argument get_dismissed_keys open their own connection. The overload
 * that takes a Connection, and replace_keys, run on the caller's connection, so they see and join
 * its open transaction.
 */
#include "store/dismiss_service.hpp"

#include "store/db.hpp"

namespace skribon::dismiss_service {

void add_dismissal(int64_t manuscript_id, const std::string& finding_key) {
    // An empty key returns before any connection is opened.
    if (finding_key.empty()) return;
    db::Connection conn;
    // With UNIQUE(manuscript_id, finding_key), a second dismissal of the same key is ignored and
    // the first created_at stays.
    db::Statement st(conn,
                     "INSERT OR IGNORE INTO dismissed_finding (manuscript_id, finding_key, "
                     "created_at) VALUES (?, ?, ?)");
    st.bind(1, manuscript_id).bind(2, finding_key).bind(3, db::now_timestamp());
    st.run();
    conn.commit();
}

std::set<std::string> get_dismissed_keys(int64_t manuscript_id) {
    db::Connection conn;
    return get_dismissed_keys(conn, manuscript_id);
}

std::set<std::string> get_dismissed_keys(db::Connection& conn, int64_t manuscript_id) {
    db::Statement st(conn, "SELECT finding_key FROM dismissed_finding WHERE manuscript_id = ?");
    st.bind(1, manuscript_id);
    std::set<std::string> keys;
    while (st.step()) keys.insert(st.get_text("finding_key"));
    return keys;
}

void replace_keys(db::Connection& conn, int64_t manuscript_id,
                  const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    // Deleted first, then inserted: two keys may swap places.
    std::vector<std::pair<std::string, std::string>> moved;  // new key, created_at
    for (const auto& [old_key, new_key] : changes) {
        if (new_key) {
            db::Statement when(conn,
                               "SELECT created_at FROM dismissed_finding WHERE manuscript_id = ? "
                               "AND finding_key = ?");
            when.bind(1, manuscript_id).bind(2, old_key);
            // An old key that was never dismissed yields no row, so nothing is moved and its
            // DELETE affects nothing.
            if (when.step()) moved.emplace_back(*new_key, when.get_text("created_at"));
        }
        db::Statement del(
            conn, "DELETE FROM dismissed_finding WHERE manuscript_id = ? AND finding_key = ?");
        del.bind(1, manuscript_id).bind(2, old_key).run();
    }
    for (const auto& [key, created] : moved) {
        db::Statement ins(conn,
                          "INSERT OR IGNORE INTO dismissed_finding (manuscript_id, finding_key, "
                          "created_at) VALUES (?, ?, ?)");
        // If the new key is already dismissed, OR IGNORE keeps that existing row and its time.
        ins.bind(1, manuscript_id).bind(2, key).bind(3, created).run();
    }
}

}  // namespace skribon::dismiss_service
