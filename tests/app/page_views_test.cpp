#include "app/page_views.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/word_diff.hpp"
#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_page.hpp"
#include "core/unicode.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;
namespace fs = std::filesystem;

namespace {

class PageViews : public TempProject {};

Json list_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const auto& f : findings) out.push_back(to_json(f));
    return out;
}

// The page's findings as a context saved as JSON carries them (what render-page is given).
Json saved_context(const manuscript_page::PageView& page) {
    const auto& view = page.view;
    Json accordions = Json::array();
    for (const auto& g :
         finding_groups::page_sections(view.style, {}, view.hidden_groups, &page.counts).observed)
        if (g.key != "grammar")
            accordions.push_back(
                Json::array({std::string(g.title), list_json(*g.findings), g.count}));
    Json hidden = Json::object();
    for (const auto& key : view.hidden_groups) hidden[key] = true;
    return Json{{"hidden", hidden},
                {"style", style_service::to_json(view.style)},
                {"spellcheck_available", view.spellcheck_available},
                {"accordions", accordions},
                {"group_counts", page.counts},
                {"grammar", list_json(view.grammar)}};
}

Json island_of(const Json& ctx) {
    Json island = Json::parse(ctx.at("findings_data_html").get<std::string>());
    island.erase("synonyms");  // the saved context above carries none
    return island;
}

}  // namespace

// The page writes its island straight from the findings; a page saved as JSON goes through the
// other door. Both must send the script the same rows, contexts rebuilt from the same text.
TEST_F(PageViews, TheIslandWrittenFromFindingsIsTheOneASavedContextGives) {
    std::ifstream in(SKRIBON_CORPUS_DIR "/babicka.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text = text.substr(0, text.find("\n\n", 60000));
    fs::path staged = root / "staged.txt";
    std::ofstream(staged, std::ios::binary) << text;
    const int64_t id = ingest::create_manuscript("Babička", staged, "babicka.txt", "txt");

    auto page = manuscript_page::view(id);
    ASSERT_TRUE(page);
    ASSERT_GT(page->view.grammar.size() + page->view.style.repetitions.size(), 0u);
    Json saved = saved_context(*page);
    const std::u32string plain = page->view.latest().plain_text;
    page_views::lazy_findings(saved, plain);
    Json typed = page_views::manuscript_page(std::move(*page), false);

    for (const char* key : {"finding_groups", "more_groups", "style", "groups_title", "more_title"})
        EXPECT_EQ(typed.at(key), saved.at(key)) << key;
    Json a = island_of(typed), b = island_of(saved);
    EXPECT_EQ(a.at("strings"), b.at("strings"));
    EXPECT_EQ(a.at("last_para"), b.at("last_para"));
    ASSERT_EQ(a.at("groups").size(), b.at("groups").size());
    size_t rebuilt = 0;
    for (size_t g = 0; g < a["groups"].size(); ++g) {
        EXPECT_EQ(a["groups"][g], b["groups"][g]) << "group " << g;
        for (const auto& row : a["groups"][g]["rows"]) rebuilt += row[2].is_number();
    }
    EXPECT_GT(rebuilt, 0u) << "contexts sent as radii";
}

// The note "Verze se liší jen skrytými znaky" stands only when every changed paragraph differs
// in kinds of space alone; a removed or added paragraph, or one changed word, is a visible change.
TEST(ComparisonPage, SaysWhenOnlyHiddenCharactersDiffer) {
    struct Case {
        const char* name;
        std::u32string a, b;
        bool only_invisible;
    };
    const std::vector<Case> cases = {
        {"nbsp only", U"Šel k řece.\n\nA pak domů.", U"Šel k\u00A0řece.\n\nA pak domů.", true},
        {"word changed", U"Šel k řece.\n\nA pak domů.", U"Šel k\u00A0řece.\n\nA pak pryč.", false},
        {"paragraph added", U"Šel k řece.", U"Šel k řece.\n\nNový odstavec.", false},
        {"no change", U"Šel k řece.", U"Šel k řece.", false},
    };
    manuscript_service::ManuscriptRecord m;
    manuscript_service::VersionRecord a, b;
    a.version_number = 1;
    b.version_number = 2;
    for (const auto& c : cases) {
        auto changes = word_diff::diff_paragraphs(c.a, c.b);
        Json ctx = page_views::diff_page(m, a, b, {}, changes);
        EXPECT_EQ(ctx["only_invisible_changes"].get<bool>(), c.only_invisible) << c.name;
    }
}
