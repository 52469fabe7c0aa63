#include "services/custom_style_service.hpp"

#include "app/db.hpp"

namespace skribon::custom_style_service {

std::vector<std::string> get_words(const std::string& category) {
    db::Connection conn;
    // BINARY collation compares UTF-8 bytes, which is code-point order.
    db::Statement st(conn,
                     "SELECT phrase FROM custom_style_word WHERE category = ? "
                     "ORDER BY phrase COLLATE BINARY");
    st.bind(1, category);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.get_text("phrase"));
    return out;
}

}  // namespace skribon::custom_style_service
