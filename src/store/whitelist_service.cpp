/*
 * Stores spelling-whitelist words in the whitelist_entry table, each either global (null
 * manuscript_id) or tied to one manuscript, and reads them back for listing or spell checking.
 * Each function opens its own connection and commits its own change.
 */
#include "store/whitelist_service.hpp"

#include "store/db.hpp"
#include "core/unicode.hpp"

namespace skribon::whitelist_service {

Json to_json(const WhitelistEntry& e) {
    Json j;
    j["id"] = e.id;
    // An absent manuscript_id becomes JSON null, marking a global entry.
    j["manuscript_id"] = e.manuscript_id ? Json(*e.manuscript_id) : Json(nullptr);
    j["word"] = e.word;
    j["created_at"] = e.created_at;
    return j;
}

int64_t add_word(const std::string& word, std::optional<int64_t> manuscript_id) {
    std::string trimmed = trim_utf8(word);
    // Blank or whitespace-only input stops here without opening the database.
    if (trimmed.empty()) return 0;
    db::Connection conn;
    db::Statement st(conn,
                     "INSERT INTO whitelist_entry (manuscript_id, word, created_at) VALUES (?, ?, ?)");
    st.bind(1, manuscript_id ? db::Value(*manuscript_id) : db::Value(nullptr))
        .bind(2, trimmed)
        .bind(3, db::now_timestamp());
    st.run();
    int64_t id = conn.last_insert_rowid();
    conn.commit();
    return id;
}

void remove_entry(int64_t entry_id) {
    db::Connection conn;
    db::Statement st(conn, "DELETE FROM whitelist_entry WHERE id = ?");
    st.bind(1, entry_id);
    st.run();
    conn.commit();
}

void set_model(int64_t entry_id, const std::string& model) {
    db::Connection conn;
    db::Statement st(conn, "UPDATE whitelist_entry SET model = ? WHERE id = ?");
    st.bind(1, model).bind(2, entry_id);
    st.run();
    conn.commit();
}

std::vector<WhitelistEntry> list_entries(std::optional<int64_t> manuscript_id) {
    db::Connection conn;
    // Within one second the order is not significant; the id keeps it stable.
    db::Statement st(conn,
                     "SELECT id, manuscript_id, word, created_at, model FROM whitelist_entry "
                     "WHERE manuscript_id IS NULL OR manuscript_id = ? "
                     "ORDER BY created_at DESC, id DESC");
    // With no manuscript the bound NULL never equals anything in SQL, so only global entries come
    // back.
    st.bind(1, manuscript_id ? db::Value(*manuscript_id) : db::Value(nullptr));
    std::vector<WhitelistEntry> out;
    while (st.step())
        out.push_back({st.get_int("id"), st.get_optional_int("manuscript_id"), st.get_text("word"),
                       st.get_text("created_at"), st.get_text("model")});
    return out;
}

std::vector<WhitelistEntry> list_all() {
    db::Connection conn;
    db::Statement st(conn,
                     "SELECT id, manuscript_id, word, created_at, model FROM whitelist_entry "
                     "ORDER BY manuscript_id IS NOT NULL, manuscript_id, word COLLATE BINARY, id");
    std::vector<WhitelistEntry> out;
    while (st.step())
        out.push_back({st.get_int("id"), st.get_optional_int("manuscript_id"), st.get_text("word"),
                       st.get_text("created_at"), st.get_text("model")});
    return out;
}

std::set<std::string> get_whitelisted_words(std::optional<int64_t> manuscript_id) {
    std::set<std::string> words;
    // Lower-casing merges entries that differ only in case, and the set collapses duplicates, so
    // callers comparing against it need lower-cased words.
    for (const auto& e : list_entries(manuscript_id)) words.insert(to_lower_utf8(e.word));
    return words;
}

}  // namespace skribon::whitelist_service
