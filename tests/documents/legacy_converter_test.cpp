#include "documents/legacy_converter.hpp"

#include <gtest/gtest.h>

#include "documents/legacy_converter_detail.hpp"
#ifndef _WIN32
#include <signal.h>
#endif

#include <thread>

#include "app/ingest.hpp"
#include "core/error.hpp"
#include "documents/document_parser.hpp"
#include "documents/intake.hpp"
#include "store/manuscript_service.hpp"
#include "support/docx_builder.hpp"
#include "support/run_program.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;

TEST(LegacyConverter, TargetReplacesTheLastSuffix) {
    using legacy_converter::detail::target_path;
    EXPECT_EQ(target_path("/a/Kniha.DOC"), fs::path("/a/Kniha.docx"));
    EXPECT_EQ(target_path("/a/b.c/Kniha.v2.doc"), fs::path("/a/b.c/Kniha.v2.docx"));
}

TEST(LegacyConverter, MissingSourceFailsWithoutWritingATarget) {
    fs::path dir = test_support::make_temp_dir("skribon-conv");
    EXPECT_THROW(legacy_converter::convert_doc_to_docx(dir / "Chybi.doc"), SkribonError);
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

namespace {
void set_path(const std::string& value) {
#ifdef _WIN32
    _putenv_s("PATH", value.c_str());
#else
    setenv("PATH", value.c_str(), 1);
#endif
}

bool process_alive(long pid) {
#ifdef _WIN32
    (void)pid;
    return false;
#else
    return kill(static_cast<pid_t>(pid), 0) == 0;
#endif
}
}  // namespace

#ifdef _WIN32
// Word is asked first, then LibreOffice; with neither the writer learns what to install.
TEST(LegacyConverter, WithoutWordOrLibreOfficeSaysWhatToInstall) {
    fs::path dir = test_support::make_temp_dir("skribon-conv");
    test_support::write_file(dir / "Kniha.doc", "stará kniha");
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* program_folders[] = {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"};
    std::vector<std::string> old_folders;
    for (const char* name : program_folders) {
        old_folders.push_back(std::getenv(name) ? std::getenv(name) : "");
        _putenv_s(name, dir.string().c_str());
    }
    set_path(dir.string());
    try {
        legacy_converter::convert_doc_to_docx(dir / "Kniha.doc");
        ADD_FAILURE() << "converted without a converter";
    } catch (const legacy_converter::ConverterMissing& e) {
        EXPECT_NE(std::string(e.what()).find("LibreOffice"), std::string::npos) << e.what();
    }
    set_path(old_path);
    for (size_t i = 0; i < old_folders.size(); ++i)
        _putenv_s(program_folders[i], old_folders[i].c_str());
    EXPECT_FALSE(fs::exists(dir / "Kniha.docx"));
    fs::remove_all(dir);
}
#endif

// A stand-in converter found first on PATH: `script` is the body of a shell script.
class FakeConverter : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "The stand-in converter is a shell script; Windows converts through Word.";
#endif
        dir = test_support::make_temp_dir("skribon-fake-lo");
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        set_path((dir / "bin").string() + ":" + old_path);
        fs::create_directories(dir / "bin");
        test_support::write_file(dir / "Kniha.doc", "stará kniha");
    }
    void TearDown() override {
        if (dir.empty()) return;
        set_path(old_path);
        fs::remove_all(dir);
    }
    void install(const std::string& script) {
        test_support::write_file(dir / "bin" / "soffice", "#!/bin/sh\n" + script + "\n");
        fs::permissions(dir / "bin" / "soffice", fs::perms::owner_all);
    }
    // Files left beside the source besides the source itself.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "bin" && e.path().filename() != "Kniha.doc")
                out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir;
    std::string old_path;
};

TEST_F(FakeConverter, FailedConversionLeavesNoTargetAndNamesTheFile) {
    // Writes a partial DOCX into its output directory and fails.
    install(
        "while [ $# -gt 1 ]; do\n"
        "  if [ \"$1\" = --outdir ]; then echo castecne > \"$2/Kniha.docx\"; touch \"" +
        (dir / "bin" / "ran").string() +
        "\"; fi\n"
        "  shift\n"
        "done\n"
        "exit 1");
    try {
        legacy_converter::convert_doc_to_docx(dir / "Kniha.doc");
        FAIL();
    } catch (const SkribonError& e) {
        EXPECT_NE(std::string(e.what()).find("Kniha.doc"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::exists(dir / "bin" / "ran")) << "the stand-in converter did not run";
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(fs::exists(dir / "Kniha.doc"));
}

TEST_F(FakeConverter, HungConverterIsStoppedAtTheTimeLimit) {
    fs::path pid_file = dir / "bin" / "pid";
    install("sleep 30 &\necho $! > \"" + pid_file.string() + "\"\nwait");
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(legacy_converter::convert_doc_to_docx(dir / "Kniha.doc", std::chrono::seconds(1)),
                 SkribonError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(leftovers().empty());
    // The converter's own child processes are stopped too, not left running in the background.
    long pid = std::stol(test_support::read_file(pid_file));
    for (int i = 0; i < 100 && process_alive(pid); ++i)  // reaping by init may take a moment
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(process_alive(pid));
}

// Intake tells the machine's fault (no converter) from the file's (a conversion that fails), so
// the writer is not told that a sound document is damaged.
TEST_F(FakeConverter, IntakeTellsAMissingConverterFromAFailedConversion) {
    // A file that starts as a Word 97 document does, so intake hands it to the converter.
    const fs::path doc = dir / "Kniha.doc";
    test_support::write_file(
        doc, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    set_path((dir / "bin").string());  // nothing to convert with on the search path
    // The installed office is found at its own place too; without one the machine is at fault.
    if (!fs::exists("/usr/lib/libreoffice/program/soffice")) {
        EXPECT_THROW(intake::read_document(doc, "doc"), legacy_converter::ConverterMissing);
    }
    install("exit 1");
    try {
        intake::read_document(doc, "doc");
        FAIL() << "a failed conversion read as a document";
    } catch (const legacy_converter::ConverterMissing& e) {
        FAIL() << "a failed conversion reported as a missing converter: " << e.what();
    } catch (const UnreadableFileError&) {
    }
}

class DocConversion : public test_support::TempProject {};

// LibreOffice is slow to start, so one test covers the converter and the store's DOC path.
TEST_F(DocConversion, RealDocIsConvertedBesideTheSourceAndStoredAsDocx) {
    SKIP_WITHOUT_SOFFICE();
    fs::path work = root / "prace";
    fs::create_directories(work);
    test_support::write_docx(work / "Kniha.docx", test_support::paragraphs({"Příliš žluťoučký kůň",
                                                                            "úpěl ďábelské ódy."}));
    test_support::make_doc(work / "Kniha.docx", work);
    ASSERT_TRUE(fs::exists(work / "Kniha.doc")) << "LibreOffice did not produce a DOC";
    fs::remove(work / "Kniha.docx");

    fs::path out = legacy_converter::convert_doc_to_docx(work / "Kniha.doc");
    EXPECT_EQ(out, work / "Kniha.docx");
    EXPECT_TRUE(fs::exists(work / "Kniha.doc"));
    EXPECT_EQ(document_parser::parse_docx(out), U"Příliš žluťoučký kůň\n\núpěl ďábelské ódy.");
    // Nothing else is left beside the source: no profile, no scratch directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2);

    // The store converts an upload named Kapitola.DOC and keeps only the converted copy.
    fs::path staged = paths::upload_staging_dir() / "Kapitola.DOC";
    fs::copy_file(work / "Kniha.doc", staged);
    int64_t id = ingest::create_manuscript("Kapitola", staged, "Kapitola.DOC", "doc");
    auto m = manuscript_service::get_manuscript(id);
    ASSERT_TRUE(m);
    const auto& v = m->versions.at(0);
    EXPECT_EQ(v.file_type, "docx");
    EXPECT_EQ(v.original_filename, "Kapitola.DOC");
    EXPECT_EQ(fs::path(v.stored_path),
              paths::manuscripts_dir() / std::to_string(id) / "v1_Kapitola.docx");
    EXPECT_EQ(v.plain_text, U"Příliš žluťoučký kůň\n\núpěl ďábelské ódy.");
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(paths::upload_staging_dir() / "Kapitola.docx"));

    // Every command reads a DOC the same way, the panel's HTML included.
    auto run = test_support::run_skribon({"html", platform::path_to_utf8(work / "Kniha.doc"),
                                          "--project-dir", platform::path_to_utf8(root)});
    std::string html = run.out + run.err;
    EXPECT_EQ(run.status, 0) << html;
    EXPECT_NE(html.find("Příliš žluťoučký kůň"), std::string::npos) << html;
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2);
}
