#include <gtest/gtest.h>

#include "support/feedback_support.hpp"
#include "store/custom_style_service.hpp"

using namespace skribon;
using namespace skribon::custom_style_service;

namespace {
class CustomStyle : public test_support::TempProject {};
}  // namespace

TEST_F(CustomStyle, WordsOfOneCategoryInCodePointOrder) {
    {
        db::Connection conn;
        conn.exec(
            "INSERT INTO custom_style_word (category, phrase, created_at) VALUES "
            "('berlickove_slovo', 'žádný', 't'), ('berlickove_slovo', 'Zase', 't'), "
            "('berlickove_slovo', 'asi', 't'), ('berlickove_slovo', 'čistě', 't'), "
            "('kliše', 'jako by smet', 't'), ('jine', 'x', 't')");
        conn.commit();
    }
    EXPECT_EQ(get_words("berlickove_slovo"),
              (std::vector<std::string>{"Zase", "asi", "čistě", "žádný"}));
    EXPECT_EQ(get_words("kliše"), std::vector<std::string>{"jako by smet"});
    EXPECT_TRUE(get_words("klise").empty());
    EXPECT_TRUE(get_words("").empty());
}
