/*
 * Stores and reads the writer's own phrases per category in the custom_style_word table, and each
 * function opens its own connection. get_words reduces the rows of list_words to bare phrases.
 * add_word checks the category, trims the phrase and refuses an empty phrase, a built-in one or
 * one that already exists in a different case, then inserts it. remove_word deletes a row by its
 * id.
 */
#include "store/custom_style_service.hpp"

#include "store/db.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"

namespace skribon::custom_style_service {

// The phrases are moved out of the temporary rows, so they keep the code-point order that
// list_words produced.
std::vector<std::string> get_words(const std::string& category) {
    std::vector<std::string> out;
    for (auto& w : list_words(category)) out.push_back(std::move(w.phrase));
    return out;
}

Json to_json(const CustomWord& w) {
    return Json{{"id", w.id}, {"phrase", w.phrase}, {"created_at", w.created_at}};
}

std::vector<CustomWord> list_words(const std::string& category) {
    db::Connection conn;
    // BINARY collation compares UTF-8 bytes, which is code-point order.
    db::Statement st(conn,
                     "SELECT id, phrase, created_at FROM custom_style_word WHERE category = ? "
                     "ORDER BY phrase COLLATE BINARY");
    st.bind(1, category);
    std::vector<CustomWord> out;
    while (st.step()) out.push_back({st.get_int("id"), st.get_text("phrase"), st.get_text("created_at")});
    return out;
}

// The checks run from cheapest to costliest and each returns early. Example: with "Vlastně"
// stored, adding "  vlastně " trims to "vlastně", matches it after lowercasing and returns
// kDuplicate without writing.
AddResult add_word(const std::string& category, const std::string& phrase,
                   const std::vector<std::string>& built_in) {
    if (category != CRUTCH_CATEGORY && category != CLICHE_CATEGORY)
        throw SkribonError("Neznámý druh vlastního slova: " + category);
    std::string trimmed = trim_utf8(phrase);
    if (trimmed.empty()) return AddResult::kEmpty;
    const std::string lower = to_lower_utf8(trimmed);
    for (const auto& w : built_in)
        if (to_lower_utf8(w) == lower) return AddResult::kBuiltIn;
    for (const auto& w : list_words(category))
        if (to_lower_utf8(w.phrase) == lower) return AddResult::kDuplicate;
    db::Connection conn;
    // OR IGNORE together with UNIQUE(category, phrase) means a byte-identical phrase that is
    // already present inserts nothing instead of throwing.
    db::Statement st(conn,
                     "INSERT OR IGNORE INTO custom_style_word (category, phrase, created_at) "
                     "VALUES (?, ?, ?)");
    st.bind(1, category).bind(2, trimmed).bind(3, db::now_timestamp());
    st.run();
    // changes() is read before commit and counts the rows of this INSERT, so 0 here is reported as
    // kDuplicate.
    bool added = conn.changes() > 0;
    conn.commit();
    return added ? AddResult::kAdded : AddResult::kDuplicate;
}

// An id that is not present deletes nothing and raises no error.
void remove_word(int64_t id) {
    db::Connection conn;
    db::Statement st(conn, "DELETE FROM custom_style_word WHERE id = ?");
    st.bind(1, id);
    st.run();
    conn.commit();
}

}  // namespace skribon::custom_style_service
