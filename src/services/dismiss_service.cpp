/*
 * Records the finding keys a writer dismissed for a manuscript and removes them from style
 * results. add_dismissal stores one key and commits, get_dismissed_keys reads all keys of a
 * manuscript as a set, and filter_style_results joins the two by passing that set to
 * apply_dismissals. Each call opens its own connection.
 */
#include "services/dismiss_service.hpp"

#include "app/db.hpp"

namespace skribon::dismiss_service {

// An empty key returns before any connection is opened. INSERT OR IGNORE turns a row that breaks a
// table constraint into a silent no-op instead of an error.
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

// Changes the caller's results in place and returns the same object, not a copy.
style_service::StyleResults& filter_style_results(style_service::StyleResults& style_results,
                                                  int64_t manuscript_id) {
    apply_dismissals(style_results, get_dismissed_keys(manuscript_id));
    return style_results;
}

}  // namespace skribon::dismiss_service
