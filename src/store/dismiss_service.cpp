#include "store/dismiss_service.hpp"

#include "store/db.hpp"

namespace skribon::dismiss_service {

void add_dismissal(int64_t manuscript_id, const std::string& finding_key) {
    if (finding_key.empty()) return;
    db::Connection conn;
    db::Statement st(conn,
                     "INSERT OR IGNORE INTO dismissed_finding (manuscript_id, finding_key, "
                     "created_at) VALUES (?, ?, ?)");
    st.bind(1, manuscript_id).bind(2, finding_key).bind(3, db::now_timestamp());
    st.run();
    conn.commit();
}

std::set<std::string> get_dismissed_keys(int64_t manuscript_id) {
    db::Connection conn;
    db::Statement st(conn, "SELECT finding_key FROM dismissed_finding WHERE manuscript_id = ?");
    st.bind(1, manuscript_id);
    std::set<std::string> keys;
    while (st.step()) keys.insert(st.get_text("finding_key"));
    return keys;
}

}  // namespace skribon::dismiss_service
