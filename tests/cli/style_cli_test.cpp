/*
 * Runs the built program's analyze command on files in a temporary folder. It checks the JSON
 * record on standard output, the exit status and the messages on standard error. The fixture
 * creates and removes the folder for each test and puts "analyze" in front of every argument list;
 * one test instead passes --project-dir before the command. Status 0 comes with a record, 1 with a
 * file that could not be analysed, and 2 with bad usage and the usage text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/finding.hpp"
#include "documents/document_parser.hpp"
#include "support/docx_builder.hpp"
#include "support/run_program.hpp"
#include "support/temp_project.hpp"

namespace fs = std::filesystem;
using skribon::Json;
using skribon::test_support::ProgramRun;

namespace {

class AnalyzeCommand : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = skribon::test_support::make_temp_dir("skribon-analyze-test"); }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes in binary mode so CR LF line ends reach the program unchanged.
    fs::path write(const std::string& name, const std::string& content) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    ProgramRun run(std::vector<std::string> args) {
        args.insert(args.begin(), "analyze");
        return skribon::test_support::run_skribon(args);
    }

    fs::path dir_;
};

// Collects the top-level keys of a JSON object in iteration order for comparison.
std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

}  // namespace

TEST_F(AnalyzeCommand, PrintsTheWholeRecord) {
    // Eight words over two paragraphs split by a blank line with CR LF ends. "lampa" appears twice
    // and the crutch word "Prostě" once.
    fs::path file = write("kniha.txt", "Stará lampa svítila a lampa zhasla.\r\n\r\nProstě nic.");
    ProgramRun r = run({file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.back(), '\n');
    Json j = Json::parse(r.out);
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"stats", "style", "spelling", "typography",
                                                    "lexical_diversity", "frequency", "grammar"}));
    EXPECT_EQ(j["grammar"], Json::array());
    // char_count 48 is the text's 50 characters less its two carriage returns.
    EXPECT_EQ(j["stats"].dump(), R"({"word_count":8,"char_count":48,"normostrana_count":0.0})");
    EXPECT_EQ(keys_of(j["style"]).size(), 12u);
    // Keys read category|paragraph|offset|lower-cased word. The second "lampa" starts at offset 22
    // of paragraph 0 ("Stará lampa svítila a " is 22 long), and "Prostě" at offset 0 of paragraph
    // 1.
    EXPECT_EQ(j["style"]["repetitions"][0]["key"], "opakovani|0|22|lampa");
    EXPECT_EQ(j["style"]["crutch_words"][0]["key"], "berlickove_slovo|1|0|prostě");
    EXPECT_EQ(j["spelling"], Json::array());
    EXPECT_EQ(j["typography"], Json::array());
    // 87.5 is 7 distinct words out of 8, since "lampa" repeats. These checks search the raw output
    // to pin the exact printing of numbers such as 87.5 and 0.0.
    EXPECT_NE(r.out.find(R"("lexical_diversity":87.5,)"), std::string::npos);
    EXPECT_NE(r.out.find(R"("frequency":{"terms":[],"trends":{},"segment_count":10,)"),
              std::string::npos);
    EXPECT_EQ(j["frequency"]["pace_assessment"], "Text je příliš krátký na toto hodnocení");
    EXPECT_NE(r.out.find(R"("overall_density_per_1000_words":0.0,)"), std::string::npos);
    // The same input gives the same bytes.
    EXPECT_EQ(run({file.string()}).out, r.out);

    // An empty file is refused as the upload refuses it.
    ProgramRun nothing = run({write("nic.txt", "").string()});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("je prázdný"), std::string::npos) << nothing.err;

    // Without any word the densities are the whole number 0.
    ProgramRun empty = run({write("prazdny.txt", "\n").string()});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_NE(empty.out.find(R"("stats":{"word_count":0,)"), std::string::npos);
    // With zero words, the density prints as the integer 0, not as 0.0 as for the non-empty text
    // above.
    EXPECT_NE(
        empty.out.find(
            R"("being_verb":{"overall_count":0,"overall_density_per_1000_words":0,"spikes":[]})"),
        std::string::npos);
}

// --type txt makes the .md file be read as plain text. --crutch and --cliche accept both the
// separate form and the "=" form. The matched text keeps the capital letter of the source.
TEST_F(AnalyzeCommand, OptionsReachTheAnalysis) {
    fs::path file = write("poznamky.md", "Kupodivu se usmál od ucha k uchu.");
    ProgramRun r =
        run({file.string(), "--type", "txt", "--crutch", "kupodivu", "--cliche=od ucha k uchu"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out);
    ASSERT_EQ(j["style"]["crutch_words"].size(), 1u);
    EXPECT_EQ(j["style"]["crutch_words"][0]["text"], "Kupodivu");
    ASSERT_EQ(j["style"]["cliches"].size(), 1u);
    EXPECT_EQ(j["style"]["cliches"][0]["text"], "od ucha k uchu");
}

TEST_F(AnalyzeCommand, BadUsageAndFailures) {
    fs::path txt = write("a.txt", "Text.");
    fs::path md = write("a.md", "Text.");
    fs::path broken = write("rozbity.docx", "tohle není zip");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 covers no file, two files, an unknown option, --type without a value and an
    // unsupported type. Status 1 covers a missing file, a directory, a .md without --type and a
    // .docx that is not a zip. Every failure leaves standard output empty and writes to standard
    // error.
    const std::vector<Case> cases = {
        {{}, 2},
        {{txt.string(), txt.string()}, 2},
        {{txt.string(), "--bogus"}, 2},
        {{txt.string(), "--type"}, 2},
        {{txt.string(), "--type", "pdf"}, 2},
        {{(dir_ / "chybi.txt").string()}, 1},
        {{dir_.string()}, 1},
        {{md.string()}, 1},
        {{broken.string()}, 1},
    };
    for (const auto& c : cases) {
        ProgramRun r = run(c.args);
        std::string shown = c.args.empty() ? "(nic)" : c.args.back();
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_TRUE(r.out.empty()) << shown;
        EXPECT_FALSE(r.err.empty()) << shown;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Použití"), std::string::npos) << shown;
        }
    }
}

// A legacy document is converted on a private copy: a DOCX of the same name beside it stays.
// A project without the dictionary still gives the record, and says what it lacks.
TEST_F(AnalyzeCommand, MissingDictionaryIsSaid) {
    // An empty --project-dir has no dictionary. The record is still printed with an empty spelling
    // list and status 0, and the lack is reported on standard error.
    fs::path file = write("kniha.txt", "Pes štěkal.");
    fs::path empty = dir_ / "bez-slovniku";
    fs::create_directories(empty);
    ProgramRun r = skribon::test_support::run_skribon(
        {"--project-dir", empty.string(), "analyze", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["spelling"], Json::array());
    EXPECT_NE(r.err.find("slovník ve složce"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("se nepodařilo otevřít"), std::string::npos) << r.err;

    // Run without --project-dir, no message about the dictionary may appear.
    ProgramRun with = run({file.string()});
    EXPECT_EQ(with.err.find("slovník"), std::string::npos) << with.err;
}

TEST_F(AnalyzeCommand, LegacyDocumentLeavesItsFolderAlone) {
    SKIP_WITHOUT_SOFFICE();
    fs::path docx = dir_ / "Kniha.docx";
    skribon::test_support::write_docx(docx, skribon::test_support::paragraphs({"Zavrtěl hlavou."}));
    ASSERT_TRUE(skribon::test_support::make_doc(docx, dir_)) << "LibreOffice did not produce a DOC";
    // The DOC is made from the first text, and then Kniha.docx is rewritten with different text. A
    // cliché found in "Zavrtěl hlavou" therefore proves the analysis read the DOC and not the DOCX
    // beside it.
    skribon::test_support::write_docx(docx, skribon::test_support::paragraphs({"Jiný text."}));

    ProgramRun r = run({(dir_ / "Kniha.doc").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out);
    ASSERT_EQ(j["style"]["cliches"].size(), 1u);
    EXPECT_EQ(j["style"]["cliches"][0]["text"], "Zavrtěl hlavou");
    EXPECT_EQ(skribon::document_parser::parse_docx(docx), U"Jiný text.");
    // Only the two files made by the test may remain, and the DOCX keeps its own text, so
    // conversion leaves nothing in the folder.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Kniha.doc", "Kniha.docx"}));
}
