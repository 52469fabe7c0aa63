#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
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
#include "reports/pdf_summary_service.hpp"
#include "store/manuscript_service.hpp"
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

// Output of a poppler tool run on a file.
std::string run_tool(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Text of the page with all whitespace runs made single spaces, so that wrapped lines compare.
std::string page_text(const fs::path& pdf) {
    std::string raw = run_tool("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
    std::string out;
    bool space = false;
    for (char32_t c : from_utf8_lossy(raw)) {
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

// The faces that pdffonts lists, subset tags removed, each checked to be embedded.
std::set<std::string> embedded_faces(const fs::path& pdf) {
    std::string fonts = run_tool("pdffonts " + quoted(pdf));
    std::istringstream rows(fonts);
    std::string row;
    std::set<std::string> faces;
    for (int i = 0; std::getline(rows, row); ++i) {
        if (i < 2 || row.empty()) continue;
        std::istringstream cols(row);
        std::string name, type, enc, emb;
        cols >> name >> type >> enc;
        if (type == "CID") cols >> enc >> enc;  // "CID TrueType" + encoding "Identity-H"
        cols >> emb;
        EXPECT_EQ(emb, "yes") << row;
        faces.insert(name.substr(name.find('+') + 1));
    }
    return faces;
}

}  // namespace

TEST(PdfSummaryContent, SpellingParagraph) {
    struct Case {
        std::vector<std::string> words;
        Paragraph want;
    };
    const std::vector<Case> cases = {
        {{}, {"empty", "Slovník zná všechna slova."}},
        {{"slovo", "slovo", "slovo", "slovo"},
         {"body", "<b>4</b> nálezy, <b>1</b> různé slovo: slovo."}},
        // Code-point order of the lower-cased words, not Czech alphabetical order.
        {{"ženich", "čert", "zvon", "Adam"},
         {"body", "<b>4</b> nálezy, <b>4</b> různá slova: Adam, zvon, čert, ženich."}},
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b0"},
         {"body",
          "<b>10</b> nálezů, <b>10</b> různých slov: a1, a2, a3, a4, a5, a6, a7, "
          "a8, a9, b0."}},
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b0", "b1", "b1"},
         {"body",
          "<b>12</b> nálezů, <b>11</b> různých slov: a1, a2, a3, a4, a5, a6, a7, "
          "a8, a9, b0 a 1 další."}},
        {{"R&D", "<x>"}, {"body", "<b>2</b> nálezy, <b>2</b> různá slova: &lt;x&gt;, R&amp;D."}},
    };
    auto m = manuscript_named("Román");
    auto v = version_of(U"");
    style_service::StyleResults style;
    for (const auto& c : cases)
        EXPECT_EQ(paragraph_after(_summary_content(summary_input(m, v), style, misspelled(c.words)), "Pravopis"),
                  c.want);
    // Texts differing only in case are two words, side by side.
    auto p = paragraph_after(_summary_content(summary_input(m, v), style, misspelled({"praha", "zlato", "Praha"})),
                             "Pravopis");
    EXPECT_TRUE(p.markup.find("Praha, praha, zlato.") != std::string::npos ||
                p.markup.find("praha, Praha, zlato.") != std::string::npos)
        << p.markup;
    EXPECT_NE(p.markup.find("<b>3</b> různá slova"), std::string::npos);
}

TEST(PdfSummaryContent, HeaderStatisticsAndDensities) {
    auto m = manuscript_named("Tom & <Jerry>");
    style_service::StyleResults style;  // no words: densities print as 0
    auto c = _summary_content(summary_input(m, version_of(U"")), style, {});
    EXPECT_EQ(c.document_title, "Shrnutí – Tom & <Jerry>");
    EXPECT_EQ(std::get<Paragraph>(c.blocks[0]),
              (Paragraph{"title", "Beta Skribon – shrnutí rukopisu"}));
    EXPECT_EQ(std::get<Paragraph>(c.blocks[1]),
              (Paragraph{"subtitle", "Tom &amp; &lt;Jerry&gt; · verze 1 (Román.docx) · "
                                     "vygenerováno 2024-03-05"}));
    EXPECT_EQ(std::get<StatsRow>(c.blocks[2]).cells,
              (std::vector<std::string>{"0 slov", "0,0 normostrany", "0 znaků", "~0 min. čtení"}));
    const std::string zero =
        "Ukazovací zájmena: <b>0</b>/1\u00A0000 slov · Sloveso „být“: <b>0</b>/1\u00A0000 slov · "
        "Přídavná jména (odhad): <b>0</b>/1\u00A0000 slov";
    EXPECT_EQ(paragraph_after(c, "Styl a kompozice"), (Paragraph{"body", zero}));
    EXPECT_EQ(paragraph_after(c, "Frekvenční analýza (zjednodušený náhled)"),
              (Paragraph{"empty", "Rukopis je na frekvenční přehled příliš krátký."}));

    // Words but no demonstratives: the one-decimal zero.
    auto words = version_of(U"Zahrada kvete.");
    auto s2 = style_service::analyze_style(words.plain_text);
    auto d = paragraph_after(_summary_content(summary_input(m, words), s2, {}), "Styl a kompozice");
    EXPECT_NE(d.markup.find("Ukazovací zájmena: <b>0,0</b>/1\u00A0000 slov"), std::string::npos);

    // Reading minutes round halves to the even neighbour.
    struct Minutes {
        int64_t words;
        std::string cell;
    };
    for (const auto& mc : std::vector<Minutes>{{100, "~0 min. čtení"}, {300, "~2 min. čtení"},
                                               {500, "~2 min. čtení"}, {700, "~4 min. čtení"},
                                               {1234, "~6 min. čtení"}}) {
        auto v = version_of(U"");
        v.word_count = mc.words;
        v.normostrana_count = 29.6;
        auto cells = std::get<StatsRow>(_summary_content(summary_input(m, v), style, {}).blocks[2]).cells;
        EXPECT_EQ(cells[3], mc.cell);
        EXPECT_EQ(cells[1], "29,6 normostrany");
    }
}

TEST(PdfSummaryContent, StyleTableAndTerms) {
    std::u32string text;
    for (int i = 0; i < 10; ++i) text += U"On šel. ";
    for (int i = 0; i < 5; ++i) text += U"Ona šla. ";
    for (int i = 0; i < 7; ++i) text += U"A&B zahrada. ";
    auto v = version_of(text);
    style_service::StyleResults style;
    style.crutch_words.resize(3);
    style.name_consistency.resize(1);
    style.phrase_repetitions.resize(9);  // not part of the summary
    auto c = _summary_content(summary_input(manuscript_named("X"), v), style, {});
    const StyleTable* table = nullptr;
    for (const auto& b : c.blocks)
        if (auto* t = std::get_if<StyleTable>(&b)) table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows, (std::vector<std::pair<std::string, std::string>>{
                               {"Opakování slov nablízko", "0"},
                               {"Berličková slova", "3"},
                               {"Slohová klišé", "0"},
                               {"Návykové dialogové značky", "0"},
                               {"Možný trpný rod", "0"},
                               {"Konzistence jmen postav/míst", "1"}}));
    EXPECT_EQ(paragraph_after(c, "Frekvenční analýza (zjednodušený náhled)"),
              (Paragraph{"body", "on/ona/ono (15×), zahrada (7×)"}));
    EXPECT_EQ(std::get<Paragraph>(c.blocks.back()).style, "small");

    // Given a grammar count, the table ends with it.
    auto input = summary_input(manuscript_named("X"), v);
    input.grammar_count = 4;
    for (const auto& b : _summary_content(input, style, {}).blocks) {
        if (auto* t = std::get_if<StyleTable>(&b)) {
            EXPECT_EQ(t->rows.back(),
                      (std::pair<std::string, std::string>{"Mluvnice a interpunkce", "4"}));
        }
    }
}

class PdfSummaryFile : public test_support::TempProject {};

TEST_F(PdfSummaryFile, CorpusSummaryIsOneA4PageWithEmbeddedFonts) {
    auto v = version_of(from_utf8(read_corpus()), 3);
    auto m = manuscript_named("Babička & <vnoučata>");
    auto style = style_service::analyze_style(v.plain_text);
    std::vector<std::string> words = {"žluťoučký", "Babička", "ďábel", "čert", "zvon", "abc",
                                      "x4",        "mlýn",    "x1",    "x2",   "x3",   "x4"};
    fs::path pdf = build_summary_pdf(m, v, style, misspelled(words));
    // The table counts a place two groups report once, as the page does.
    auto grammar = grammar_service::check_grammar(v.plain_text);
    skribon::finding_groups::one_per_place(style, grammar, misspelled(words), {});
    EXPECT_EQ(pdf, paths::exports_dir() / "manuscript_7_v3_shrnuti.pdf");
    ASSERT_TRUE(fs::exists(pdf));

    std::string info = run_tool("pdfinfo " + quoted(pdf));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Shrnutí – Babička & <vnoučata>"), std::string::npos)
        << info;

    // The regular and bold faces, embedded as subsets (the italic one has nothing to show).
    EXPECT_EQ(embedded_faces(pdf),
              (std::set<std::string>{"LiberationSans", "LiberationSans-Bold"}));

    std::string text = page_text(pdf);
    auto stats = ms::compute_stats(v.plain_text);
    for (const std::string& want : std::vector<std::string>{
             "Beta Skribon – shrnutí rukopisu",
             "Babička & <vnoučata> · verze 3 (Román.docx) · vygenerováno 2024-03-05",
             format_cs_int(stats.word_count) + " slov",
             format_cs_real(stats.normostrana_count) + " normostrany",
             format_cs_int(stats.char_count) + " znaků",
             "~" + std::to_string(round_whole(stats.word_count / 200.0)) + " min. čtení",
             "Pravopis",
             "12 nálezů, 11 různých slov: abc, Babička, mlýn, x1, x2, x3, x4, zvon, čert, "
             "ďábel a 1 další.",
             "Styl a kompozice",
             "Ukazovací zájmena: " +
                 format_cs_real(style.demonstrative_pronouns.overall_density_per_1000_words) +
                 "/1000 slov · Sloveso „být“: " +
                 format_cs_real(style.being_verb.overall_density_per_1000_words) +
                 "/1000 slov · Přídavná jména (odhad): " +
                 format_cs_real(style.adjective_density.overall_density_per_1000_words) +
                 "/1000 slov",
             "Opakování slov nablízko " + std::to_string(style.repetitions.size()),
             "Berličková slova " + std::to_string(style.crutch_words.size()),
             "Slohová klišé " + std::to_string(style.cliches.size()),
             "Návykové dialogové značky " + std::to_string(style.dialogue_tags.size()),
             "Možný trpný rod " + std::to_string(style.passive_voice.size()),
             "Konzistence jmen postav/míst " + std::to_string(style.name_consistency.size()),
             "Frekvenční analýza (zjednodušený náhled)",
             "„Přehled“.",
         })
        EXPECT_NE(squeezed(text).find(squeezed(want)), std::string::npos) << want << "\n---\n" << text;
    // The top terms, in order.
    auto terms = frequency_service::top_terms(v.plain_text, TOP_WORDS_LIMIT);
    ASSERT_EQ(terms.size(), 12u);
    std::string listed_terms;
    for (size_t i = 0; i < terms.size(); ++i)
        listed_terms += (i ? ", " : "") + terms[i].term + " (" + std::to_string(terms[i].count) + "×)";
    EXPECT_NE(squeezed(text).find(squeezed(listed_terms)), std::string::npos) << listed_terms << "\n---\n" << text;
    // No temporary file stays behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(paths::exports_dir())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(PdfSummaryFile, EmptyTextSummary) {
    auto v = version_of(U"");
    auto style = style_service::analyze_style(v.plain_text);
    fs::path pdf = build_summary_pdf(manuscript_named("Prázdný"), v, style, {});
    EXPECT_NE(run_tool("pdfinfo " + quoted(pdf)).find("Pages:           1\n"), std::string::npos);
    // The italic face shows the two empty-section lines.
    EXPECT_EQ(embedded_faces(pdf), (std::set<std::string>{"LiberationSans", "LiberationSans-Bold",
                                                          "LiberationSans-Italic"}));
    std::string text = page_text(pdf);
    for (const std::string& want : std::vector<std::string>{
             "Prázdný · verze 1 (Román.docx) · vygenerováno 2024-03-05", "0 slov",
             "0,0 normostrany", "0 znaků", "~0 min. čtení", "Slovník zná všechna slova.",
             "Ukazovací zájmena: 0/1000 slov · Sloveso „být“: 0/1000 slov · Přídavná jména "
             "(odhad): 0/1000 slov",
             "Rukopis je na frekvenční přehled příliš krátký."})
        EXPECT_NE(squeezed(text).find(squeezed(want)), std::string::npos) << want << "\n---\n" << text;
}

TEST_F(PdfSummaryFile, MissingFontsFailWithoutWritingAndAreRetried) {
    const FontSettings good = font_settings();
    FontSettings bad = good;
    bad.dir = root / "no-fonts";
    set_font_settings(bad);
    auto v = version_of(U"Krátký text.");
    style_service::StyleResults style;
    try {
        build_summary_pdf(manuscript_named("X"), v, style, {});
        ADD_FAILURE() << "no error";
    } catch (const SkribonError& e) {
        EXPECT_NE(std::string(e.what()).find("Chybí písmo Arial pro PDF shrnutí"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(_fonts_registered());
    EXPECT_FALSE(fs::exists(paths::exports_dir() / "manuscript_7_v1_shrnuti.pdf"));

    // Only the italic face missing: still nothing registered.
    fs::create_directories(bad.dir);
    fs::copy_file(good.dir / good.regular, bad.dir / good.regular);
    fs::copy_file(good.dir / good.bold, bad.dir / good.bold);
    set_font_settings(bad);
    EXPECT_THROW(_register_fonts(), SkribonError);
    EXPECT_FALSE(_fonts_registered());
    // A file that is no font.
    test_support::write_file(bad.dir / good.italic, "not a font");
    EXPECT_THROW(_register_fonts(), SkribonError);
    EXPECT_FALSE(_fonts_registered());

    set_font_settings(good);
    fs::path pdf = build_summary_pdf(manuscript_named("X"), v, style, {});
    EXPECT_TRUE(_fonts_registered());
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
    std::string info = run_tool("pdfinfo " + quoted(pdf));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Shrnutí – Souběh "), std::string::npos) << info;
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
    test_support::write_file(root / "Moje povídka.txt", "Zahrada kvete.\r\n\r\nRůže voní.");
    fs::path out = root / "out" / "shrnutí.pdf";
    fs::create_directories(out.parent_path());
    std::string cmd = std::string(SKRIBON_BINARY) + " --project-dir " + quoted(root) +
                      " summary " + quoted(root / "Moje povídka.txt") + " " + quoted(out);
    std::string log = run_tool(cmd);
    ASSERT_TRUE(fs::exists(out)) << log;
    std::string info = run_tool("pdfinfo " + quoted(out));
    EXPECT_NE(info.find("Title:           Shrnutí – Moje povídka"), std::string::npos) << info;
    std::string text = squeezed(page_text(out));
    EXPECT_NE(text.find(squeezed("Moje povídka · verze 1 (Moje povídka.txt)")), std::string::npos)
        << text;
    EXPECT_NE(text.find(squeezed("4 slov")), std::string::npos) << text;

    // The manuscript itself is never the output.
    std::string same = run_tool(std::string(SKRIBON_BINARY) + " summary " +
                                quoted(root / "Moje povídka.txt") + " " +
                                quoted(root / "Moje povídka.txt"));
    EXPECT_NE(same.find("jiný než vstupní"), std::string::npos) << same;
    EXPECT_EQ(test_support::read_file(root / "Moje povídka.txt"),
              "Zahrada kvete.\r\n\r\nRůže voní.");
}
