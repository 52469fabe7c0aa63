#pragma once
// A project with two bare manuscript rows, for the feedback stores.
#include "support/temp_project.hpp"

namespace skribon::test_support {

class FeedbackProject : public TempProject {
protected:
    void SetUp() override {
        TempProject::SetUp();
        db::Connection conn;
        conn.exec(
            "INSERT INTO manuscript (name, created_at) VALUES ('A', '2024-01-01T00:00:00'), "
            "('B', '2024-01-01T00:00:00')");
        conn.commit();
    }
    static void delete_manuscript(int64_t id) {
        db::Connection conn;
        conn.exec("DELETE FROM manuscript WHERE id = " + std::to_string(id));
        conn.commit();
    }
};

}  // namespace skribon::test_support
