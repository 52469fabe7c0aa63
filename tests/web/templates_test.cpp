/*
 * Tests the page template engine and the pages built with it. ScratchTemplates writes one-off
 * templates into a per-test temporary folder and renders them with the same globals as the pages,
 * giving each body a new file name. Page tests render the real templates from the source tree with
 * JSON fixtures; the manuscript page first goes through lazy_findings, which packs its findings
 * into a JSON script island that findings_island cuts back out. The last test runs the program's
 * render-page command in a fresh project folder and checks its exit status and output.
 */
#include "web/templates.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "analysis/text_model.hpp"
#include "app/finding_groups.hpp"
#include "app/page_views.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"
#include "html/escape.hpp"
#include "support/run_program.hpp"
#include "support/temp_project.hpp"

namespace fs = std::filesystem;
using skribon::Json;
namespace tpl = skribon::templates;
namespace platform = skribon::platform;
namespace test_support = skribon::test_support;

namespace {

// Both roots come from build-time definitions, so the tests read the templates and fixtures in the
// source tree.
const fs::path TEMPLATES = fs::path(SKRIBON_SOURCE_DIR) / "app" / "templates";
const fs::path PAGES = fs::path(SKRIBON_FIXTURES_DIR) / "pages";

// Reads PAGES/<name>.json; the parse throws on a missing or malformed file, so a bad fixture fails
// the test that uses it.
Json fixture(const std::string& name) {
    std::ifstream in(PAGES / (name + ".json"));
    return Json::parse(in);
}

// The first switch is night mode and the second typewriter sound, as the globals test shows; both
// off gives the default day page.
tpl::Globals day() {
    return {[] { return false; }, [] { return false; }};
}

// The manuscript page's findings go through the same conversion as on the server.
std::string page(const std::string& name, const Json& ctx, const tpl::Globals& g = day()) {
    // Only the manuscript page is converted; the copy in sent leaves the caller's context
    // untouched, which tests rely on when they read it again after rendering.
    if (name != "manuscript.html") return tpl::render(name, ctx, g, TEMPLATES);
    Json sent = ctx;
    skribon::page_views::lazy_findings(sent);
    return tpl::render(name, sent, g, TEMPLATES);
}

// The JSON island of a rendered manuscript page.
Json findings_island(const std::string& html) {
    // The tag must match byte for byte. The island ends at the first closing script tag after it,
    // so that text inside a finding has to be escaped in the island for this parse to hold; a page
    // without the island gives null.
    const std::string open = "<script type=\"application/json\" id=\"findings-data\">";
    size_t at = html.find(open);
    if (at == std::string::npos) return nullptr;
    at += open.size();
    return Json::parse(html.substr(at, html.find("</script>", at) - at));
}

// Renders a one-off template through the same conversion and globals as the pages.
class ScratchTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name keep folders of different runs and tests apart;
        // base.html is written with only an unescaped content slot.
        dir_ = fs::temp_directory_path() /
               ("skribon_tpl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        write("base.html", "{{{content}}}");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }
    // Templates are read once per process, so every body gets a file of its own.
    std::string render(const std::string& body, const Json& ctx,
                       const tpl::Globals& g = day()) {
        // Reusing a name would render the body read first, so count_ makes each name new: t0.html,
        // t1.html and so on.
        std::string name = "t" + std::to_string(count_++) + ".html";
        write(name, body);
        return tpl::render(name, ctx, g, dir_);
    }
    fs::path dir_;
    int count_ = 0;
};

}  // namespace

// Each value is rendered alone as v. Reals keep at least one decimal (1.0), zero counts as true,
// null prints nothing and is false, and a list gets v_count and v_any beside it: an empty list
// renders "empty 0 none" from its template.
TEST_F(ScratchTemplates, ContextValuesPrintAsTheProgramPrintsThem) {
    struct Case {
        const char* name;
        Json value;
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {"whole number", 61325, "{{v}}", "61325"},
        {"zero is shown and is true", 0, "{{#v}}[{{v}}]{{/v}}", "[0]"},
        {"negative", -12, "{{v}}", "-12"},
        {"real with one decimal at least", 1.0, "{{v}}", "1.0"},
        {"real shortest", 333.33, "{{v}}", "333.33"},
        {"tenth", 0.1, "{{v}}", "0.1"},
        {"null prints nothing", nullptr, "[{{v}}]", "[]"},
        {"null is false", nullptr, "{{^v}}none{{/v}}", "none"},
        {"true", true, "{{#v}}yes{{/v}}", "yes"},
        {"false", false, "{{#v}}yes{{/v}}{{^v}}no{{/v}}", "no"},
        {"escaping of the five characters", "A<b> & 'x' \"y\"", "{{v}}",
         "A&lt;b&gt; &amp; &#x27;x&#x27; &quot;y&quot;"},
        {"triple braces leave markup", "<p>a &amp; b</p>", "{{{v}}}", "<p>a &amp; b</p>"},
        {"empty list is false", Json::array(), "{{^v}}empty{{/v}} {{v_count}} {{^v_any}}none{{/v_any}}", "empty 0 none"},
        {"list count", Json::array({1}), "{{#v_any}}some{{/v_any}}", "some"},
        {"list count", Json::array({"a", "b", "c"}), "{{v_count}}:{{#v}}{{.}}{{/v}}", "3:abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(c.tmpl, Json{{"v", c.value}}), c.expected) << c.name;
    }
}

// A two-element array of a title and a list becomes a group with title, count and findings: the
// first pair has two findings, hence "=2", the second an empty list, hence "=0()".
TEST_F(ScratchTemplates, FindingGroupPairsBecomeTitledGroups) {
    Json ctx = {{"groups",
                 Json::array({Json::array({"Berličková slova", Json::array({{{"text", "prostě"}},
                                                                            {{"text", "asi"}}})}),
                              Json::array({"Slohová klišé", Json::array()})})}};
    EXPECT_EQ(render("{{#groups}}{{title}}={{count}}({{#findings}}{{text}};{{/findings}}) {{/groups}}",
                     ctx),
              "Berličková slova=2(prostě;asi;) Slohová klišé=0() ");
}

// The night switch is a function called on each render, not a value kept from the first: flipping
// night between renders changes the output, and asked counts one call per render.
TEST_F(ScratchTemplates, SwitchGlobalsAreAskedOnEveryRender) {
    int asked = 0;
    bool night = false;
    tpl::Globals g{[&] {
                       ++asked;
                       return night;
                   },
                   [] { return true; }};
    const char* t = "{{app_version}} {{#night_mode_enabled}}night{{/night_mode_enabled}}"
                    "{{^night_mode_enabled}}day{{/night_mode_enabled}} "
                    "{{#typewriter_sound_enabled}}sound{{/typewriter_sound_enabled}}";
    EXPECT_EQ(render(t, Json::object(), g), "1.11 day sound");
    night = true;
    EXPECT_EQ(render(t, Json::object(), g), "1.11 night sound");
    EXPECT_EQ(asked, 2);
}

// Each name must throw SkribonError carrying the checked fragment of its Czech message: an
// unclosed section, a file that is not there, a path leaving the folder, the base template itself
// and an empty name.
TEST_F(ScratchTemplates, FaultyTemplatesAndNamesAreRefusedInCzech) {
    write("broken.html", "{{#open}} never closed");
    for (const std::string name : {"broken.html", "missing.html", "../base.html", "base.html", ""}) {
        try {
            tpl::render(name, Json::object(), day(), dir_);
            ADD_FAILURE() << name << " rendered";
        } catch (const skribon::SkribonError& e) {
            EXPECT_TRUE(std::string(e.what()).find("ablon") != std::string::npos) << e.what();
        }
    }
}

TEST(PageTemplates, EveryPageRendersItsSampleContextCompletely) {
    for (const std::string name : {"index", "manuscript", "diff", "settings", "error"}) {
        std::string html = page(name + ".html", fixture(name));
        // rfind from position 0 can only match at the start, so this checks the doctype begins the
        // page; no "{{" left means every tag was replaced.
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << name;
        EXPECT_EQ(html.find("{{"), std::string::npos) << name;
        EXPECT_NE(html.find("class=\"page-" + name), std::string::npos) << name;
        EXPECT_NE(html.find("</html>"), std::string::npos) << name;
    }
}

TEST(PageTemplates, NightModeAndSoundsShowOnTheBody) {
    // With both switches on the body gains the night class and data-typewriter="1" and the night
    // toggle is pressed; the default globals give data-typewriter="0" and no night class.
    tpl::Globals on{[] { return true; }, [] { return true; }};
    std::string html = page("settings.html", fixture("settings"), on);
    EXPECT_NE(html.find("<body class=\"page-settings night\" data-typewriter=\"1\">"),
              std::string::npos);
    EXPECT_NE(html.find("id=\"night-toggle\" aria-pressed=\"true\""), std::string::npos);
    html = page("settings.html", fixture("settings"));
    EXPECT_NE(html.find("<body class=\"page-settings\" data-typewriter=\"0\">"), std::string::npos);
}

TEST(PageTemplates, ManuscriptPanelHoldsTheRenderedTextExactly) {
    Json ctx = fixture("manuscript");
    std::string html = page("manuscript.html", ctx);
    const std::string panel = ctx["spelling_html"].get<std::string>();
    // Nothing between the editable div and the paragraphs: it would come back as text on save.
    std::regex editor(R"(<div class="paper manuscript-text" id="editor"[^>]*contenteditable="true"[^>]*>)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, editor));
    // Compares panel.size() + 6 characters, the panel plus the six of "</div>", right after the
    // opening tag, so nothing may stand before or after the paragraphs inside the editor.
    EXPECT_EQ(html.compare(m.position(0) + m.length(0), panel.size() + 6, panel + "</div>"), 0);
    // The writer's name for the manuscript is text, never markup.
    EXPECT_NE(html.find("Ráno &lt;u Jana&gt; &amp; &quot;spol.&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<u Jana>"), std::string::npos);
}

// Control characters in a writer's text are text too: a name holding \x02…\x03 once moved the
// whole page body into the title.
TEST(PageTemplates, ControlCharactersInNamesAndTextStayWhereTheyAre) {
    Json ctx = fixture("manuscript");
    // The names put control characters around names of context keys and inside plain text; the
    // editor id must appear once, after the title closes, and the paragraph must arrive unchanged.
    for (const std::string name : {"\x02content\x03", "\x02spelling_html\x03", "a\x02b\x03c"}) {
        ctx["manuscript"]["name"] = name;
        ctx["spelling_html"] = "<p>" + name + " konec</p>";
        std::string html = page("manuscript.html", ctx);
        size_t title_end = html.find("</title>");
        ASSERT_NE(title_end, std::string::npos);
        EXPECT_EQ(html.find("id=\"editor\""), html.rfind("id=\"editor\"")) << name;
        EXPECT_GT(html.find("id=\"editor\""), title_end) << name;
        EXPECT_NE(html.find("<p>" + name + " konec</p>"), std::string::npos) << name;
    }
}

TEST(PageTemplates, ReadOnlyManuscriptHasNoEditorOrSaveForm) {
    Json ctx = fixture("manuscript");
    ctx["is_editable"] = false;
    std::string html = page("manuscript.html", ctx);
    EXPECT_EQ(html.find("contenteditable"), std::string::npos);
    EXPECT_EQ(html.find("id=\"save-form\""), std::string::npos);
    EXPECT_NE(html.find("data-editable=\"0\""), std::string::npos);
}

TEST(PageTemplates, FindingGroupsKeepTheServersOrderAndCounts) {
    Json ctx = fixture("manuscript");
    std::string html = page("manuscript.html", ctx);
    // The regex picks each group title and badge in page order. The first nine come from
    // accordions: titles are compared after HTML escaping, as the page prints them, and badges
    // equal the list sizes; the last four are fixed groups with the fixture's counts.
    std::regex title(R"re(<span class="group-title">([^<]*)</span><span class="badge count">(\d+)</span>)re");
    std::vector<std::pair<std::string, std::string>> shown;
    for (std::sregex_iterator it(html.begin(), html.end(), title), end; it != end; ++it)
        shown.emplace_back((*it)[1], (*it)[2]);
    ASSERT_EQ(shown.size(), 13u);  // nine groups, grammar, then dialogue tags, passive voice, names
    for (size_t i = 0; i < 9; ++i) {
        const auto& group = ctx["accordions"][i];
        EXPECT_EQ(shown[i].first, skribon::html::escape_html(std::string_view(group[0].get<std::string>())));
        EXPECT_EQ(shown[i].second, std::to_string(group[1].size()));
    }
    EXPECT_EQ(shown[9], (std::pair<std::string, std::string>("Mluvnice a interpunkce", "0")));
    EXPECT_EQ(shown[10].second, "1");
    EXPECT_EQ(shown[11].second, "0");
    EXPECT_EQ(shown[12].second, "1");
}

TEST(PageTemplates, ALargeGroupListsItsTopAndKeepsItsWholeCount) {
    Json ctx = fixture("manuscript");
    Json many = Json::array();
    // Builds PAGE_LIST_LIMIT + 1234 findings whose para_offset is their index. The island keeps
    // the first PAGE_LIST_LIMIT rows, so the last row's offset is PAGE_LIST_LIMIT - 1. The
    // expected text holds only with a limit of 500: 500 + 1234 = 1734, printed with a no-break
    // space as the thousands separator.
    const size_t total = skribon::finding_groups::PAGE_LIST_LIMIT + 1234;
    for (size_t i = 0; i < total; ++i)
        many.push_back({{"category", "opakovani"},
                        {"text", "lampa"},
                        {"para", 0},
                        {"para_offset", i},
                        {"start", i},
                        {"end", i + 5},
                        {"context", ""},
                        {"note", ""}});
    ctx["accordions"] = Json::array({Json::array({"Opakování slov nablízko", many})});
    std::string html = page("manuscript.html", ctx);
    Json island = findings_island(html);
    const Json& rows = island["groups"][0]["rows"];
    ASSERT_EQ(rows.size(), skribon::finding_groups::PAGE_LIST_LIMIT);
    EXPECT_EQ(rows.back()[5], skribon::finding_groups::PAGE_LIST_LIMIT - 1) << "the first ones";
    // The badge and the count the page takes dismissals from are the whole group's; a line
    // under the title says the list is its top.
    EXPECT_NE(html.find("data-left=\"1734\"><summary><span class=\"group-title\">Opakování slov "
                        "nablízko</span><span class=\"badge count\">1\u00A0734</span>"),
              std::string::npos)
        << html.substr(html.find("Opakování slov nablízko") - 200, 400);
    EXPECT_NE(html.find("<p class=\"hint group-limit\">Zobrazuji prvních 500 z 1\u00A0734 "
                        "nálezů, nejdůležitější nahoře.</p>"),
              std::string::npos);
}

TEST(PageTemplates, FindingsCarryTheirAddressForThePageScript) {
    Json ctx = fixture("manuscript");
    std::string html = page("manuscript.html", ctx);
    Json island = findings_island(html);
    ASSERT_TRUE(island.is_object());
    // Rows are arrays: 0 and 3 index the shared strings table for category and note, 1 is the
    // text, 2 the context, 4 para, 5 para_offset, 6 start, 8 prev_para and 11 the key.
    const Json& strings = island["strings"];
    // Each shown group names its list in the island; the lists hold every finding, in order.
    std::regex shell(
        R"re(<details class="group[^"]*"(?: id="[^"]*")? data-group="(\d+)" data-left="\d+">)re");
    std::vector<size_t> order;
    for (std::sregex_iterator it(html.begin(), html.end(), shell), end; it != end; ++it)
        order.push_back(std::stoul((*it)[1]));
    ASSERT_EQ(order.size(), 13u);
    const Json& first = island["groups"][order[0]]["rows"];
    ASSERT_EQ(first.size(), ctx["accordions"][0][1].size());
    for (size_t i = 0; i < first.size(); ++i) {
        const Json& f = ctx["accordions"][0][1][i];
        const Json& row = first[i];
        EXPECT_EQ(strings[row[0].get<size_t>()], f["category"]);
        EXPECT_EQ(row[1], f["text"]);
        EXPECT_EQ(row[2], f["context"]);
        EXPECT_EQ(strings[row[3].get<size_t>()], f["note"]);
        EXPECT_EQ(row[4], f["para"]);
        EXPECT_EQ(row[5], f["para_offset"]);
    }
    // A key the script can put together is left out; any other is sent as it is.
    const Json& rep = ctx["style"]["repetitions"][0];
    bool found = false;
    for (const auto& g : island["groups"])
        for (const auto& row : g["rows"])
            if (row[1] == rep["text"] && row[6] == rep["start"]) {
                found = true;
                EXPECT_EQ(row[8], rep["prev_para"]);
                // The key the script can rebuild is "opakovani|para|para_offset|text"; when the
                // fixture's key equals it, the row ends before index 11 or holds null there.
                std::string derived = "opakovani|" + rep["para"].dump() + "|" +
                                      rep["para_offset"].dump() + "|" +
                                      rep["text"].get<std::string>();
                if (rep["key"] == derived)
                    EXPECT_TRUE(row.size() <= 11 || row[11].is_null());
                else
                    EXPECT_EQ(row[11], rep["key"]);
            }
    EXPECT_TRUE(found);
}

TEST(PageTemplates, FindingsIslandCannotCloseItsScript) {
    Json ctx = fixture("manuscript");
    ctx["accordions"][0][1][0]["context"] = "</script><script>alert(1)</script>";
    ctx["accordions"][0][1][0]["note"] = "<!-- a <b>";
    std::string html = page("manuscript.html", ctx);
    // The raw closing tag must not appear in the page, yet parsing the island gives the exact
    // context back, so the escaping lives only in the serialized JSON.
    EXPECT_EQ(html.find("alert(1)</script>"), std::string::npos);
    Json island = findings_island(html);
    ASSERT_TRUE(island.is_object());
    bool found = false;
    for (const auto& g : island["groups"])
        for (const auto& row : g["rows"])
            if (row[2] == "</script><script>alert(1)</script>") found = true;
    EXPECT_TRUE(found);
}

TEST(PageTemplates, ContextsThePageCanMakeFromItsParagraphComeAsTheirRadius) {
    using skribon::from_utf8;
    using skribon::to_utf8;
    // With the text given, lazy_findings replaces a context the page can cut from its own
    // paragraph by a number: the window's radius, 0 for the stretch alone, -1 for the whole
    // paragraph. A window crossing a paragraph break or clipped at the text's start is sent as
    // text, since no radius reproduces it.
    const std::u32string text =
        U"Babička měla mnoho vnoučat.\n\nRáno vstávala velmi časně, dříve než ostatní v celém "
        U"stavení, ještě než kohout zakokrhal,\na šla do chlíva podojit krávy. Pak vařila snídani "
        U"pro celou rodinu.\n\nKonec.";
    const size_t p1 = text.find(U"Ráno");
    auto at = [&](std::u32string_view word) { return text.find(word); };
    struct Case {
        const char* name;
        size_t start, end, radius;
        Json expected;  // a radius, -1, or null: the context as it is
    } cases[] = {
        {"a window inside its paragraph, across a line break", at(U"kohout"), at(U"kohout") + 6, 40,
         40},
        {"the stretch alone", at(U"podojit"), at(U"krávy.") + 6, 0, 0},
        {"the stretch alone, to its paragraph's end", at(U"Pak"), at(U"rodinu.") + 7, 0, 0},
        {"the text's last word", at(U"Konec"), at(U"Konec") + 5, 0, 0},
        {"another radius, told by the window itself", at(U"šla"), at(U"šla") + 3, 12, 12},
        {"a window reaching into the paragraph before", p1, p1 + 4, 40, nullptr},
        {"a window reaching into the paragraph after", at(U"rodinu"), at(U"rodinu") + 6, 40,
         nullptr},
        {"a window clipped at the text's start, its radius untold", 0, 7, 10, nullptr},
    };
    Json findings = Json::array();
    for (const auto& c : cases) {
        // Builds each context and paragraph address with the same style_service calls the findings
        // come from; both parts of the address are dereferenced as present.
        std::u32string ctx =
            skribon::style_service::context_snippet(text, c.start, c.end, c.radius);
        auto addr = skribon::style_service::paragraph_address(text, c.start);
        findings.push_back({{"category", "berlickove_slovo"},
                            {"text", to_utf8(text.substr(c.start, c.end - c.start))},
                            {"start", c.start},
                            {"end", c.end},
                            {"para", *addr.first},
                            {"para_offset", *addr.second},
                            {"context", to_utf8(ctx)},
                            {"note", ""}});
    }
    // The whole of paragraph 1, from "Ráno" up to the break before "Konec"; a density finding with
    // this as context must come back as -1.
    const std::u32string paragraph = text.substr(p1, text.find(U"\n\nKonec") - p1);
    findings.push_back({{"category", "hustota"},
                        {"text", "Ráno"},
                        {"para", 1},
                        {"para_offset", nullptr},
                        {"context", to_utf8(paragraph)},
                        {"note", ""}});
    // An empty context stays an empty string, and the finding after it names paragraph 7, which
    // the text lacks, so its context is kept as text.
    findings.push_back({{"category", "jmena"},
                        {"text", "Babička"},
                        {"para", 0},
                        {"para_offset", 0},
                        {"start", 0},
                        {"end", 7},
                        {"context", ""},
                        {"note", ""}});
    findings.push_back({{"category", "jmena"},
                        {"text", "Babička"},
                        {"para", 7},
                        {"para_offset", 0},
                        {"start", 0},
                        {"end", 7},
                        {"context", "Babička měla"},
                        {"note", ""}});
    Json ctx = {{"accordions", Json::array({Json::array({"Skupina", findings})})}};
    skribon::page_views::lazy_findings(ctx, text);
    Json island = Json::parse(ctx["findings_data_html"].get<std::string>());
    // The text has three paragraphs, numbered 0 to 2.
    EXPECT_EQ(island["last_para"], 2);
    const Json& rows = island["groups"][0]["rows"];
    ASSERT_EQ(rows.size(), findings.size());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[i][2],
                  cases[i].expected.is_null() ? findings[i]["context"] : cases[i].expected)
            << cases[i].name;
    const size_t n = std::size(cases);
    EXPECT_EQ(rows[n][2], -1) << "the paragraph itself";
    EXPECT_EQ(rows[n + 1][2], "") << "an empty context";
    EXPECT_EQ(rows[n + 2][2], "Babička měla") << "a paragraph the text does not have";

    // Without the text (pages rendered from saved contexts) every context is sent as it is.
    Json plain = {{"accordions", Json::array({Json::array({"Skupina", findings})})}};
    skribon::page_views::lazy_findings(plain);
    Json sent = Json::parse(plain["findings_data_html"].get<std::string>());
    for (size_t i = 0; i < findings.size(); ++i)
        EXPECT_EQ(sent["groups"][0]["rows"][i][2], findings[i]["context"]);
}

// Each case changes one key of a page fixture and checks whether the marked part appears. An
// absent whitelist_entries key is tested by erasing it rather than setting null and still shows
// the empty-list notice; a null back_url falls back to "/".
TEST(PageTemplates, OptionalPartsFollowTheirKeys) {
    struct Case {
        const char* page;
        const char* key;
        Json value;
        const char* present;
        bool shown;
    } cases[] = {
        {"index", "error", "nepodporovany_format", "id=\"upload-error\"", true},
        {"index", "error", nullptr, "id=\"upload-error\"", false},
        {"index", "manuscripts", Json::array(), "Zatím tu nic není", true},
        {"index", "manuscripts", Json::array(), "id=\"delete-all\"", false},
        {"manuscript", "show_welcome", true, "id=\"welcome\"", true},
        {"manuscript", "show_welcome", false, "id=\"welcome\"", false},
        {"manuscript", "spellcheck_available", false, "Český slovník není k dispozici", true},
        {"manuscript", "whitelist_entries", Json::array(), "id=\"whitelist-empty\"", true},
        {"manuscript", "whitelist_entries", nullptr, "id=\"whitelist-empty\"", true},
        {"settings", "error", nullptr, "id=\"settings-error\"", false},
        {"error", "back_url", nullptr, "href=\"/\">Zpět", true},
        {"error", "back_url", "/manuscripts/3", "href=\"/manuscripts/3\">Zpět", true},
    };
    for (const auto& c : cases) {
        Json ctx = fixture(c.page);
        if (c.value.is_null() && std::string(c.key) == "whitelist_entries")
            ctx.erase(c.key);
        else
            ctx[c.key] = c.value;
        std::string html = page(std::string(c.page) + ".html", ctx);
        EXPECT_EQ(html.find(c.present) != std::string::npos, c.shown)
            << c.page << " " << c.key << "=" << c.value.dump();
    }
}

TEST(PageTemplates, ComparisonMarksChangedWordsAndEscapesTheirText) {
    Json ctx = fixture("diff");
    // Segment text is escaped while insertions are wrapped in ins elements and a no-break space is
    // shown through an inv-nbsp span; with no changes the page shows its notice and drops the
    // invisibles toggle.
    ctx["changes"][0]["paragraphs"][0]["segments"][0]["text"] = "Venku <b>bylo</b> ticho";
    std::string html = page("diff.html", ctx);
    EXPECT_NE(html.find("<div class=\"diff-line hunk\">Dříve odstavec 2, nyní odstavec 2</div>"
                        "<div class=\"diff-line changed\" aria-label=\"Upraveno\">Venku "
                        "&lt;b&gt;bylo&lt;/b&gt; ticho<ins class=\"wd\"> a ticho bylo i v</ins>"
                        "<ins class=\"wd\"><span class=\"inv inv-nbsp\">\u00a0</span></ins>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("id=\"show-invisibles\""), std::string::npos);
    EXPECT_NE(html.find("data-a=\"1\" data-b=\"2\""), std::string::npos);
    EXPECT_NE(html.find("data-delta=\"-0.1\""), std::string::npos);
    EXPECT_NE(html.find("<option value=\"2\">v2 – Ráno.docx</option>"), std::string::npos);

    ctx["changes"] = Json::array();
    ctx["has_changes"] = false;
    html = page("diff.html", ctx);
    EXPECT_NE(html.find("Odstavce se neliší."), std::string::npos);
    EXPECT_EQ(html.find("show-invisibles"), std::string::npos);
}

TEST_F(ScratchTemplates, LongTextsKeepTheirEscapingWherever) {
    // Each way a 5000-character value can be placed, unescaped, through &, through a partial,
    // escaped, or as a section, must print it as a short value would; a non-empty string opens its
    // section once.
    const std::string markup = "<p>" + std::string(5000, 'a') + " &amp; b</p>";
    write("_part.html", "[{{{panel}}}]\n");
    struct Case {
        const char* tmpl;
        std::string expected;
    } cases[] = {
        {"{{{panel}}}", markup},
        {"{{&panel}}|{{> _part}}", markup + "|[" + markup + "]"},
        {"{{panel}}", skribon::html::escape_html(std::string_view(markup))},
        {"{{{panel}}}/{{panel}}", markup + "/" + skribon::html::escape_html(std::string_view(markup))},
        {"{{#panel}}x{{/panel}}", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(render(c.tmpl, Json{{"panel", markup}}), c.expected) << c.tmpl;
}

TEST_F(ScratchTemplates, LongHtmlValuesLandWhereTheTemplatePutsThem) {
    // Long "_html" values bypass the engine; the template, not the context's key order, decides
    // where each one stands, and one value may stand twice.
    const std::string a = "<p>" + std::string(5000, 'a') + "</p>";
    const std::string b = "<p>" + std::string(5000, 'b') + "</p>";
    // Key order in ctx is a then b; the swapped and repeated cases show placement follows the
    // template alone.
    const Json ctx{{"a_html", a}, {"b_html", b}};
    struct Case {
        const char* tmpl;
        std::string expected;
    } cases[] = {
        {"{{{a_html}}}|{{{b_html}}}", a + "|" + b},
        {"{{{b_html}}}|{{{a_html}}}", b + "|" + a},
        {"{{{b_html}}}|{{{a_html}}}|{{{b_html}}}", b + "|" + a + "|" + b},
        {"{{{b_html}}}", b},
    };
    for (const auto& c : cases) EXPECT_EQ(render(c.tmpl, ctx), c.expected) << c.tmpl;
}

namespace {
// Runs the program's render-page command; returns the exit status and what it printed.
std::pair<int, std::string> render_page_cli(const std::vector<std::string>& args) {
    // Each call gets its own project folder, removed afterwards; stdout and stderr are joined so a
    // message is found wherever the command prints it.
    fs::path project = test_support::make_temp_dir("skribon_render_page_cli");
    std::vector<std::string> argv{"--project-dir", platform::path_to_utf8(project), "render-page"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = test_support::run_skribon(argv);
    fs::remove_all(project);
    return {r.status, r.out + r.err};
}
}  // namespace

TEST(RenderPageCommand, RendersAFixtureAndRefusesBadInputInCzech) {
    // The bad context is a truncated JSON file. Expected statuses: 0 on success, 2 when the
    // context argument is missing, 1 for an unopenable path, invalid JSON or an unknown template;
    // each case also looks for a fragment of the printed message.
    fs::path bad = fs::temp_directory_path() / "skribon_bad_context.json";
    std::ofstream(bad) << "{ \"manuscripts\": [ ";
    std::string index = platform::path_to_utf8(PAGES / "index.json");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;
    } cases[] = {
        {{"index.html", index}, 0, "<!DOCTYPE html>"},
        {{"index.html"}, 2, "Použití"},
        {{"index.html", "/nonexistent/context.json"}, 1, "nelze otevřít"},
        {{"index.html", platform::path_to_utf8(bad)}, 1, "není platný JSON"},
        {{"nothing.html", index}, 1, "nelze načíst"},
    };
    for (const auto& c : cases) {
        auto [status, out] = render_page_cli(c.args);
        EXPECT_EQ(status, c.status) << c.args.back() << "\n" << out;
        EXPECT_NE(out.find(c.output), std::string::npos) << c.args.back() << "\n"
                                                         << out.substr(0, 300);
    }
    fs::remove(bad);
}
