#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-font.h>
#include <poppler-page.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "analysis/frequency_service.hpp"
#include "analysis/grammar_service.hpp"
#include "analysis/style_service.hpp"
#include "app/finding_groups.hpp"
#include "app/summary.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"
#include "reports/pdf_summary_detail.hpp"
#include "reports/pdf_summary_service.hpp"
#include "store/manuscript_service.hpp"
#include "support/run_program.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using namespace skribon::pdf_summary_service;
using skribon::summary::build_summary_pdf;
using skribon::summary::summary_input;
namespace ms = skribon::manuscript_service;
namespace fs = std::filesystem;

namespace {

ms::VersionRecord version_of(std::u32string text, int64_t number = 1) {
    ms::VersionRecord v;
    v.manuscript_id = 7;
    v.version_number = number;
    v.created_at = "2024-03-05T10:11:12";
    v.original_filename = "Román.docx";
    v.file_type = "docx";
    ms::set_plain_text(v, std::move(text));
    return v;
}

ms::ManuscriptRecord manuscript_named(std::string name) {
    ms::ManuscriptRecord m;
    m.id = 7;
    m.name = std::move(name);
    m.created_at = "2024-03-01T08:00:00";
    return m;
}

std::vector<Finding> misspelled(const std::vector<std::string>& words) {
    std::vector<Finding> out;
    for (const auto& w : words) {
        Finding f;
        f.shape = Finding::Shape::kSpelling;
        f.category = "pravopis";
        f.text = w;
        out.push_back(f);
    }
    return out;
}

const Paragraph& paragraph_after(const SummaryContent& c, const std::string& heading) {
    for (size_t i = 0; i + 1 < c.blocks.size(); ++i) {
        auto* p = std::get_if<Paragraph>(&c.blocks[i]);
        if (p && p->style == "heading" && p->markup == heading)
            return std::get<Paragraph>(c.blocks[i + 1]);
    }
    throw std::runtime_error("no heading " + heading);
}

std::string read_corpus() {
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The PDF read back through the same PDF library the program reads manuscripts with, so the
// checks run wherever the program does.
std::unique_ptr<poppler::document> open_pdf(const fs::path& pdf) {
    std::ifstream in(pdf, std::ios::binary);
    poppler::byte_array data((std::istreambuf_iterator<char>(in)), {});
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_data(&data));
    if (!doc) throw std::runtime_error("not a PDF: " + pdf.string());
    return doc;
}

std::string utf8(const poppler::ustring& s) {
    auto bytes = s.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

struct PdfInfo {
    int pages = 0;
    bool a4 = false;  // every page
    std::string title;
};

PdfInfo pdf_info(const fs::path& pdf) {
    auto doc = open_pdf(pdf);
    PdfInfo info{doc->pages(), true, utf8(doc->get_title())};
    for (int i = 0; i < info.pages; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        auto box = page->page_rect(poppler::media_box);
        info.a4 =
            info.a4 && std::abs(box.width() - 595.28) < 1 && std::abs(box.height() - 841.89) < 1;
    }
    return info;
}

// The text of each page in its physical layout (a table's cells read with their row).
std::string layout_text(const fs::path& pdf) {
    auto doc = open_pdf(pdf);
    std::string out;
    for (int i = 0; i < doc->pages(); ++i)
        out += utf8(std::unique_ptr<poppler::page>(doc->create_page(i))->text()) + "\n";
    return out;
}

// Text of the page with all whitespace runs made single spaces, so that wrapped lines compare.
std::string page_text(const fs::path& pdf) {
    std::string out;
    bool space = false;
    for (char32_t c : from_utf8_lossy(layout_text(pdf))) {
        if (is_space(c)) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += to_utf8(c);
    }
    return out;
}

// Without any whitespace: lines may wrap anywhere pango allows, even after a slash.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char32_t c : from_utf8_lossy(s))
        if (!is_space(c)) out += to_utf8(c);
    return out;
}

// The faces the file names, subset tags removed, each checked to be embedded.
std::set<std::string> embedded_faces(const fs::path& pdf) {
    std::set<std::string> faces;
    for (const auto& font : open_pdf(pdf)->fonts()) {
        EXPECT_TRUE(font.is_embedded()) << font.name();
        faces.insert(font.name().substr(font.name().find('+') + 1));
    }
    return faces;
}

}  // namespace

TEST(PdfSummaryContent, PossibleTyposMostFrequentFirst) {
    struct Case {
        std::vector<std::string> words;
        Paragraph want;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 41; ++i) many.push_back("w" + std::to_string(100 + i));
    std::string first40;
    for (int i = 0; i < 40; ++i) first40 += (i ? ", w" : "w") + std::to_string(100 + i);
    const std::vector<Case> cases = {
        {{}, {"empty", "Slovník zná všechna slova."}},
        {{"slovo", "slovo", "slovo", "slovo"},
         {"body", "<b>4</b> nálezy, <b>1</b> různé slovo, od nejčastějších: slovo (4×)."}},
        // How often before the alphabet; ties in code-point order of the lower-cased words.
        {{"Aa", "Aagen", "zvon", "čert", "zvon", "čert", "zvon", "Aaá"},
         {"body",
          "<b>8</b> nálezů, <b>5</b> různých slov, od nejčastějších: zvon (3×), "
          "čert (2×), Aa, Aagen, Aaá."}},
        {many,
         {"body", "<b>41</b> nálezů, <b>41</b> různých slov, od nejčastějších: " + first40 +
                      " a 1 další."}},
        {{"R&D", "<x>"},
         {"body", "<b>2</b> nálezy, <b>2</b> různá slova, od nejčastějších: &lt;x&gt;, R&amp;D."}},
    };
    auto m = manuscript_named("Román");
    auto v = version_of(U"");
    style_service::StyleResults style;
    for (const auto& c : cases)
        EXPECT_EQ(paragraph_after(summary_content(summary_input(m, v), style, misspelled(c.words)),
                                  "Možné překlepy"),
                  c.want);
    // Without the dictionary nothing was checked: no findings must not read as a clean text.
    auto unchecked = summary_input(m, v);
    unchecked.spellcheck_available = false;
    EXPECT_EQ(paragraph_after(summary_content(unchecked, style, {}), "Možné překlepy"),
              (Paragraph{"empty", "Český slovník není k dispozici, pravopis se nekontroluje."}));
}

TEST(PdfSummaryContent, HeaderAndStatistics) {
    auto m = manuscript_named("Tom & <Jerry>");
    style_service::StyleResults style;
    auto c = summary_content(summary_input(m, version_of(U"")), style, {});
    EXPECT_EQ(c.document_title, "Shrnutí – Tom & <Jerry>");
    EXPECT_EQ(std::get<Paragraph>(c.blocks[0]),
              (Paragraph{"title", "Beta Skribon – shrnutí rukopisu"}));
    EXPECT_EQ(std::get<Paragraph>(c.blocks[1]),
              (Paragraph{"subtitle",
                         "Tom &amp; &lt;Jerry&gt; · verze 1 (Román.docx) · "
                         "vygenerováno 2024-03-05"}));
    EXPECT_EQ(std::get<StatsRow>(c.blocks[2]).cells,
              (std::vector<std::string>{"0 slov", "0,0 normostrany", "0 znaků", "~0 min. čtení"}));
    EXPECT_EQ(paragraph_after(c, "Nejčastější slova"),
              (Paragraph{"empty", "Rukopis je na frekvenční přehled příliš krátký."}));

    // Reading minutes round halves to the even neighbour.
    struct Minutes {
        int64_t words;
        std::string cell;
    };
    for (const auto& mc : std::vector<Minutes>{{100, "~0 min. čtení"},
                                               {300, "~2 min. čtení"},
                                               {500, "~2 min. čtení"},
                                               {700, "~4 min. čtení"},
                                               {1234, "~6 min. čtení"}}) {
        auto v = version_of(U"");
        v.word_count = mc.words;
        v.normostrana_count = 29.6;
        auto cells =
            std::get<StatsRow>(summary_content(summary_input(m, v), style, {}).blocks[2]).cells;
        EXPECT_EQ(cells[3], mc.cell);
        EXPECT_EQ(cells[1], "29,6 normostrany");
    }
}

Finding said(std::string text) {
    Finding f;
    f.text = std::move(text);
    return f;
}

// The groups as the manuscript page lists them: its two sections under its names, the first
// largest first (ties: density groups, then the table's order) and grammar last; each row its
// count and first examples, a long passage cut short.
TEST(PdfSummaryContent, GroupsAsThePageListsThem) {
    std::u32string text;
    for (int i = 0; i < 10; ++i) text += U"On šel. ";
    for (int i = 0; i < 7; ++i) text += U"A&B zahrada. ";
    auto v = version_of(text);
    style_service::StyleResults style;
    style.crutch_words = {said("vlastně"), said("vlastně"), said("prostě"), said("asi")};
    style.repetitions = {said("zahrada")};
    style.long_sentences = {said(std::string(30, 'a') + " " + std::string(30, 'b'))};
    style.name_consistency = {said("Prokop/Prokůp")};
    std::vector<Finding> grammar = {said("když,"), said("aby")};
    auto input = summary_input(manuscript_named("X"), v);
    summary::add_groups(input, style, &grammar);
    auto c = summary_content(input, style, {});

    std::vector<std::string> headings;
    std::vector<std::vector<std::array<std::string, 3>>> tables;
    for (const auto& b : c.blocks) {
        if (auto* p = std::get_if<Paragraph>(&b); p && p->style == "heading")
            headings.push_back(p->markup);
        if (auto* t = std::get_if<StyleTable>(&b)) tables.push_back(t->rows);
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Možné překlepy", "Co Skribon vypozoroval",
                                        "Dialogy, trpný rod a jména", "Nejčastější slova"}));
    ASSERT_EQ(tables.size(), 2u);
    using Row = std::array<std::string, 3>;
    EXPECT_EQ(tables[0], (std::vector<Row>{
                             {"Berličková slova", "4", "vlastně · prostě · asi"},
                             {"Opakování slov nablízko", "1", "zahrada"},
                             {"Velmi dlouhé věty", "1", std::string(30, 'a') + "…"},
                             {"Nadprůměrná hustota ukazovacích zájmen", "0", ""},
                             {"Nadprůměrná hustota slovesa „být“", "0", ""},
                             {"Nadprůměrná hustota přídavných jmen", "0", ""},
                             {"Opakování frází", "0", ""},
                             {"Slohová klišé", "0", ""},
                             {"Jednotvárná délka vět", "0", ""},
                             {"Mluvnice a interpunkce", "2", "když, · aby"},
                         }));
    // The second ends with the density figures, as on the page.
    EXPECT_EQ(tables[1], (std::vector<Row>{{"Uvozovací slovesa s příslovcem", "0", ""},
                                           {"Možný trpný rod", "0", ""},
                                           {"Jednotnost jmen", "1", "Prokop/Prokůp"},
                                           {"Ukazovací zájmena", "0", "0 na 1\u00A0000 slov"},
                                           {"Sloveso „být“", "0", "0 na 1\u00A0000 slov"},
                                           {"Přídavná jména", "0", "0 na 1\u00A0000 slov"}}));
    // The names are the page's own.
    for (const auto& row : tables[0])
        EXPECT_TRUE(std::any_of(finding_groups::all().begin(), finding_groups::all().end(),
                                [&](const auto& g) { return g.title == row[0]; }))
            << row[0];
    EXPECT_EQ(paragraph_after(c, "Nejčastější slova"),
              (Paragraph{"body", "on/ona/ono (10×), zahrada (7×)"}));

    // Without grammar findings (a file summarised from the command line) no grammar row.
    auto no_grammar = summary_input(manuscript_named("X"), v);
    summary::add_groups(no_grammar, style, nullptr);
    EXPECT_EQ(no_grammar.sections[0].rows.back().title, "Jednotvárná délka vět");
}

class PdfSummaryFile : public test_support::TempProject {
  protected:
    void SetUp() override {
        TempProject::SetUp();
        // The findings these tests pass stand for a checked text: the summary prints a missing
        // dictionary as such.
        test_support::share_folder(fs::path(SKRIBON_SOURCE_DIR) / "runtime", root / "runtime");
#ifdef _WIN32
        // The faces these tests name are the program's own copies beside it, not Windows' Arial.
        set_font_settings({paths::executable_dir() / "fonts", "LiberationSans-Regular.ttf",
                           "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf"});
#endif
    }
};

// The lowest point any word reaches on each page, as a share of the page's height.
std::vector<double> filled_heights(const fs::path& pdf) {
    auto doc = open_pdf(pdf);
    std::vector<double> out;
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        double lowest = 0;
        for (const auto& word : page->text_list()) lowest = std::max(lowest, word.bbox().bottom());
        out.push_back(lowest / page->page_rect(poppler::media_box).height());
    }
    return out;
}

TEST_F(PdfSummaryFile, CorpusSummaryFillsOneA4PageWithThePagesGroups) {
    auto v = version_of(from_utf8(read_corpus()), 3);
    auto m = manuscript_named("Babička & <vnoučata>");
    auto style = style_service::analyze_style(v.plain_text);
    std::vector<std::string> words = {"Aa", "Aagen", "Aaá", "ďábel", "ďábel", "x4", "x4", "x4"};
    fs::path pdf = build_summary_pdf(m, v, style, misspelled(words));
    EXPECT_EQ(pdf, paths::exports_dir() / "manuscript_7_v3_shrnuti.pdf");
    ASSERT_TRUE(fs::exists(pdf));

    auto info = pdf_info(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_TRUE(info.a4);
    EXPECT_EQ(info.title, "Shrnutí – Babička & <vnoučata>");
    // The regular and bold faces, embedded as subsets (the italic one has nothing to show).
    EXPECT_EQ(embedded_faces(pdf),
              (std::set<std::string>{"LiberationSans", "LiberationSans-Bold"}));
    // The page is used, not its top third.
    auto heights = filled_heights(pdf);
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_GT(heights[0], 0.75);

    // Every group the page shows, in the page's order and under its names.
    auto grammar = grammar_service::check_grammar(v.plain_text);
    skribon::finding_groups::one_per_place(style, grammar, misspelled(words), {});
    auto sections = skribon::finding_groups::page_sections(style, grammar, {});
    std::vector<std::string> in_order = {"Možné překlepy", std::string(sections.observed_title)};
    for (const auto& g : sections.observed) in_order.push_back(std::string(g.title));
    in_order.push_back(std::string(sections.more_title));
    for (const auto& g : sections.more) in_order.push_back(std::string(g.title));
    // In the page's reading order, line by line (a table's cells are read with their row); a
    // title by its first three words, which no cell wraps.
    std::string lines = squeezed(layout_text(pdf));
    auto first_words = [](const std::string& title) {
        std::istringstream words(title);
        std::string w, out;
        for (int i = 0; i < 3 && words >> w; ++i) out += w;
        return out;
    };
    size_t at = 0;
    for (const auto& title : in_order) {
        auto found = lines.find(first_words(title), at);
        EXPECT_NE(found, std::string::npos) << title << " not after position " << at;
        if (found != std::string::npos) at = found;
    }
    std::string text = squeezed(page_text(pdf));
    for (const std::string& want : std::vector<std::string>{
             "Babička & <vnoučata> · verze 3 (Román.docx) · vygenerováno 2024-03-05",
             format_cs_int(ms::compute_stats(v.plain_text).word_count) + " slov",
             // Possible typos by how often they occur.
             "8 nálezů, 5 různých slov, od nejčastějších: x4 (3×), ďábel (2×), Aa, Aagen, Aaá.",
             "Mluvnice a interpunkce " + format_cs_int(static_cast<long long>(grammar.size())),
             "Berličková slova " + format_cs_int(static_cast<long long>(style.crutch_words.size())),
         })
        EXPECT_NE(text.find(squeezed(want)), std::string::npos) << want << "\n---\n" << text;
    // The top terms, in order.
    auto terms = frequency_service::top_terms(v.plain_text, TOP_WORDS_LIMIT);
    ASSERT_EQ(terms.size(), static_cast<size_t>(TOP_WORDS_LIMIT));
    std::string listed_terms;
    for (size_t i = 0; i < terms.size(); ++i)
        listed_terms += (i ? ", " : "") + terms[i].term + " (" +
                        format_cs_int(static_cast<long long>(terms[i].count)) + "×)";
    EXPECT_NE(text.find(squeezed(listed_terms)), std::string::npos) << listed_terms;
    // No temporary file stays behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(paths::exports_dir())) ++files;
    EXPECT_EQ(files, 1u);
}

// A table longer than a page goes on to a second one, row by row, nothing cut off.
TEST_F(PdfSummaryFile, ContentLongerThanAPageTakesASecond) {
    StyleTable table;
    for (int i = 0; i < 45; ++i)
        table.rows.push_back({"Skupina " + std::to_string(i), std::to_string(i), "příklad"});
    const SummaryContent content{"Dlouhé",
                                 {Paragraph{"title", "Dlouhé"}, Paragraph{"heading", "Skupiny"},
                                  table, Paragraph{"body", "Konec."}}};
    fs::path pdf = root / "dlouhe.pdf";
    write_pdf(content, pdf);
    auto heights = filled_heights(pdf);
    ASSERT_EQ(heights.size(), 2u);
    std::string text = page_text(pdf);
    for (int i = 0; i < 45; ++i)
        EXPECT_NE(text.find("Skupina " + std::to_string(i) + " " + std::to_string(i) + " příklad"),
                  std::string::npos)
            << i;
    EXPECT_NE(text.find("Konec."), std::string::npos);
}

TEST_F(PdfSummaryFile, EmptyTextSummary) {
    auto v = version_of(U"");
    auto style = style_service::analyze_style(v.plain_text);
    fs::path pdf = build_summary_pdf(manuscript_named("Prázdný"), v, style, {});
    EXPECT_EQ(pdf_info(pdf).pages, 1);
    // The italic face shows the two empty-section lines.
    EXPECT_EQ(embedded_faces(pdf), (std::set<std::string>{"LiberationSans", "LiberationSans-Bold",
                                                          "LiberationSans-Italic"}));
    std::string text = page_text(pdf);
    for (const std::string& want : std::vector<std::string>{
             "Prázdný · verze 1 (Román.docx) · vygenerováno 2024-03-05", "0 slov",
             "0,0 normostrany", "0 znaků", "~0 min. čtení", "Slovník zná všechna slova.",
             "Ukazovací zájmena 0 0 na 1000 slov Sloveso „být“ 0 0 na 1000 slov Přídavná jména 0 "
             "0 na 1000 slov",
             "Rukopis je na frekvenční přehled příliš krátký."})
        EXPECT_NE(squeezed(text).find(squeezed(want)), std::string::npos) << want << "\n---\n"
                                                                          << text;
}

// A program whose dictionary cannot be found finds no typos; its summary must say why.
TEST_F(PdfSummaryFile, WithoutTheDictionaryTheSummarySaysSpellingWasNotChecked) {
    fs::remove_all(root / "runtime");  // the link alone, or the copy where links are not made
    auto v = version_of(U"Babička vzala prasátkoo do náruče.");
    fs::path pdf = build_summary_pdf(manuscript_named("Bez slovníku"), v,
                                     style_service::analyze_style(v.plain_text), {});
    std::string text = page_text(pdf);
    EXPECT_NE(squeezed(text).find(squeezed("Český slovník není k dispozici")), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Slovník zná všechna slova."), std::string::npos) << text;
}

TEST_F(PdfSummaryFile, MissingFontsFailWithoutWritingAndAreRetried) {
    const FontSettings good = font_settings();
    FontSettings bad = good;
    bad.dir = root / "no-fonts";
    bad.fallback_dir = root / "no-bundled-fonts";  // not the copies beside the program either
    set_font_settings(bad);
    auto v = version_of(U"Krátký text.");
    style_service::StyleResults style;
    try {
        build_summary_pdf(manuscript_named("X"), v, style, {});
        ADD_FAILURE() << "no error";
    } catch (const SkribonError& e) {
        EXPECT_NE(std::string(e.what()).find("Chybí písmo Arial pro PDF shrnutí"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(pdf_summary_service::detail::_fonts_registered());
    EXPECT_FALSE(fs::exists(paths::exports_dir() / "manuscript_7_v1_shrnuti.pdf"));

    // Only the italic face missing: still nothing registered.
    fs::create_directories(bad.dir);
    fs::copy_file(good.dir / good.regular, bad.dir / good.regular);
    fs::copy_file(good.dir / good.bold, bad.dir / good.bold);
    set_font_settings(bad);
    EXPECT_THROW(register_fonts(), SkribonError);
    EXPECT_FALSE(pdf_summary_service::detail::_fonts_registered());
    // A file that is no font.
    test_support::write_file(bad.dir / good.italic, "not a font");
    EXPECT_THROW(register_fonts(), SkribonError);
    EXPECT_FALSE(pdf_summary_service::detail::_fonts_registered());
    // Missing from the system's folder, present among the program's own copies: those stand in.
    FontSettings bundled = bad;
    bundled.dir = root / "no-fonts-at-all";
    bundled.fallback_dir = good.dir;
    set_font_settings(bundled);
    EXPECT_NO_THROW(register_fonts());
    EXPECT_TRUE(pdf_summary_service::detail::_fonts_registered());

    set_font_settings(good);
    fs::path pdf = build_summary_pdf(manuscript_named("X"), v, style, {});
    EXPECT_TRUE(pdf_summary_service::detail::_fonts_registered());
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(PdfSummaryFile, ConcurrentSummariesOfOneVersionLeaveOneWholeFile) {
    auto v = version_of(from_utf8(read_corpus().substr(0, 60000)));
    auto style = style_service::analyze_style(v.plain_text);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            try {
                build_summary_pdf(manuscript_named("Souběh " + std::to_string(i)), v, style, {});
            } catch (...) {
                ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    fs::path pdf = paths::exports_dir() / "manuscript_7_v1_shrnuti.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    auto info = pdf_info(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.title.rfind("Shrnutí – Souběh ", 0), 0u) << info.title;
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(paths::exports_dir())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(PdfSummaryFile, WriteFailureLeavesNoTemporaryFile) {
    // A directory where the summary should go: the rename fails and the request fails with it.
    fs::path target = paths::exports_dir() / "manuscript_7_v1_shrnuti.pdf";
    fs::create_directories(target / "inside");
    style_service::StyleResults style;
    EXPECT_THROW(build_summary_pdf(manuscript_named("X"), version_of(U"Text."), style, {}),
                 SkribonError);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(paths::exports_dir())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(PdfSummaryFile, SummaryCommandWritesTheChosenFile) {
    // Czech names as the writer gives them, not as the system's narrow code page reads them.
    const fs::path story = platform::path_from_utf8("Moje povídka.txt");
    test_support::write_file(root / story, "Zahrada kvete.\r\n\r\nRůže voní.");
    fs::path out = root / "out" / platform::path_from_utf8("shrnutí.pdf");
    fs::create_directories(out.parent_path());
    auto run = test_support::run_skribon({"--project-dir", platform::path_to_utf8(root), "summary",
                                          platform::path_to_utf8(root / story),
                                          platform::path_to_utf8(out)});
    ASSERT_TRUE(fs::exists(out)) << run.err;
    EXPECT_EQ(pdf_info(out).title, "Shrnutí – Moje povídka");
    std::string text = squeezed(page_text(out));
    EXPECT_NE(text.find(squeezed("Moje povídka · verze 1 (Moje povídka.txt)")), std::string::npos)
        << text;
    EXPECT_NE(text.find(squeezed("4 slov")), std::string::npos) << text;

    // The manuscript itself is never the output.
    auto same = test_support::run_skribon(
        {"summary", platform::path_to_utf8(root / story), platform::path_to_utf8(root / story)});
    EXPECT_NE((same.out + same.err).find("jiný než vstupní"), std::string::npos) << same.err;
    EXPECT_EQ(test_support::read_file(root / story), "Zahrada kvete.\r\n\r\nRůže voní.");
}
