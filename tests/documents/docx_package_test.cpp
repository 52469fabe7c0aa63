// Unpacking on demand within limits: bombs refused early, damaged parts that hold no text
// harmless, unread parts saved unchanged.
#include <gtest/gtest.h>
#include <zip.h>

#include "core/error.hpp"
#include "documents/document_parser.hpp"
#include "documents/docx_package.hpp"
#include "documents/editor_service.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {

const std::string PICTURE = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, 'x');

// A DOCX with one paragraph and a picture stored uncompressed; `damage` flips bytes inside the
// picture's data so that its checksum fails.
std::string docx_with_picture(const fs::path& dir, bool damage) {
    fs::path path = dir / (damage ? "poskozeny.docx" : "obrazek.docx");
    auto pkg = test_support::make_package(
        test_support::document_xml(test_support::paragraphs({"Ahoj světe."})));
    pkg.save(path);
    int err = 0;
    zip_t* za = zip_open(path.c_str(), 0, &err);
    zip_source_t* s = zip_source_buffer(za, PICTURE.data(), PICTURE.size(), 0);
    zip_int64_t idx = zip_file_add(za, "word/media/image1.png", s, 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    zip_close(za);
    std::string bytes = test_support::read_file(path);
    if (damage) {
        size_t at = bytes.find(std::string(100, 'x'));
        for (size_t i = 0; i < 50; ++i) bytes[at + i] = 'y';
    }
    test_support::write_file(path, bytes);
    return path.string();
}

}  // namespace

TEST(DocxPackage, PartsOverTheLimitsAreRefusedWithoutUnpackingThem) {
    auto dir = test_support::make_temp_dir("skribon-pkg");
    fs::path path = dir / "bomba.docx";
    // 1 MB of one letter packs into a few kilobytes.
    auto pkg = test_support::make_package(test_support::document_xml(
        test_support::paragraphs({std::string(1'000'000, 'a')})));
    pkg.write("word/other.xml", std::string(600'000, 'b'));
    pkg.save(path);

    auto small_part = docx::Package::open(path, {100'000, 10'000'000});
    try {
        small_part.read("word/document.xml");
        FAIL() << "a part over the limit was unpacked";
    } catch (const SkribonError& e) {
        EXPECT_NE(std::string(e.what()).find("příliš velký"), std::string::npos) << e.what();
    }
    // Within the per-part limit, the parts read add up against the total.
    auto small_total = docx::Package::open(path, {2'000'000, 1'200'000});
    EXPECT_EQ(small_total.read("word/document.xml").size() > 1'000'000, true);
    EXPECT_THROW(small_total.read("word/other.xml"), SkribonError);
    // Parts never read cost nothing against the limits.
    auto unread = docx::Package::open(path, {1'000, 1'000});
    EXPECT_TRUE(unread.has("word/document.xml"));
    EXPECT_FALSE(unread.has("word/missing.xml"));
    fs::remove_all(dir);
}

TEST(DocxPackage, ADamagedPictureDoesNotStopTheTextAndSurvivesASave) {
    auto dir = test_support::make_temp_dir("skribon-pkg");
    fs::path damaged = docx_with_picture(dir, true);
    EXPECT_EQ(document_parser::parse_docx(damaged), U"Ahoj světe.");
    auto paragraphs = editor_service::get_rich_paragraphs(damaged, "docx");
    ASSERT_EQ(paragraphs.size(), 1u);
    // Reading the damaged part itself is still an error, as it should be.
    auto pkg = docx::Package::open(damaged);
    EXPECT_THROW(pkg.read("word/media/image1.png"), SkribonError);

    // A part that was not read is saved as it was stored, byte for byte.
    fs::path intact = docx_with_picture(dir, false);
    auto source = docx::Package::open(intact);
    source.write("word/document.xml",
                 test_support::document_xml(test_support::paragraphs({"Nový text."})));
    source.save(dir / "kopie.docx");
    auto copy = docx::Package::open(dir / "kopie.docx");
    EXPECT_EQ(copy.read("word/media/image1.png"), PICTURE);
    EXPECT_EQ(document_parser::parse_docx(dir / "kopie.docx"), U"Nový text.");
    EXPECT_EQ(copy.names(), source.names());
    fs::remove_all(dir);
}
