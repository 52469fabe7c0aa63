// Unpacking on demand within limits: bombs refused early, damaged parts that hold no text
// harmless, unread parts saved unchanged.
#include "documents/docx_package.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include "core/error.hpp"
#include "core/platform.hpp"
#include "documents/document_parser.hpp"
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
    zip_t* za = zip_open(platform::path_to_utf8(path).c_str(), 0, &err);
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
    auto pkg = test_support::make_package(
        test_support::document_xml(test_support::paragraphs({std::string(1'000'000, 'a')})));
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

TEST(DocxPackage, AStreamedPartIsUnpackedOnlyAsFarAsItIsWanted) {
    auto dir = test_support::make_temp_dir("skribon-pkg");
    fs::path path = dir / "proud.docx";
    std::string text(1'000'000, 'a');
    test_support::make_package(test_support::document_xml(test_support::paragraphs({text})))
        .save(path);
    std::string whole = docx::Package::open(path).read("word/document.xml");

    struct Case {
        const char* what;
        docx::UnpackLimits limits;
        size_t wanted;  // bytes after which the sink stops
        bool refused;
    };
    for (const auto& c : std::vector<Case>{
             {"read to the end, in pieces", {}, SIZE_MAX, false},
             {"stopped after the first piece", {}, 1, false},
             {"a part over the limit is refused", {200'000, 10'000'000}, 1, true},
             {"what was streamed counts against the total", {2'000'000, 300'000}, SIZE_MAX, true},
         }) {
        auto pkg = docx::Package::open(path, c.limits);
        std::string got;
        size_t pieces = 0;
        auto sink = [&](std::string_view piece) {
            got += piece;
            ++pieces;
            return got.size() < c.wanted;
        };
        try {
            pkg.stream("word/document.xml", sink);
            EXPECT_FALSE(c.refused) << c.what;
        } catch (const SkribonError& e) {
            EXPECT_TRUE(c.refused) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("příliš velký"), std::string::npos) << e.what();
            continue;
        }
        EXPECT_EQ(got, c.wanted == SIZE_MAX ? whole : whole.substr(0, got.size())) << c.what;
        EXPECT_EQ(pieces > 1, c.wanted == SIZE_MAX) << c.what;
    }
    // A damaged part read to its end is an error, as read() says.
    fs::path damaged = docx_with_picture(dir, true);
    EXPECT_THROW(docx::Package::open(damaged).stream("word/media/image1.png",
                                                     [](std::string_view) { return true; }),
                 SkribonError);
    fs::remove_all(dir);
}

TEST(DocxPackage, APartThatUnderstatesItsSizeIsStoppedAtTheLimit) {
    auto dir = test_support::make_temp_dir("skribon-pkg");
    fs::path path = dir / "lze.docx";
    auto pkg = test_support::make_package(
        test_support::document_xml(test_support::paragraphs({std::string(2'000'000, 'a')})));
    pkg.save(path);
    // The sizes in both headers say 10 bytes.
    std::string bytes = test_support::read_file(path);
    auto understate = [&](const std::string& signature, size_t field) {
        for (size_t at = bytes.find(signature); at != std::string::npos;
             at = bytes.find(signature, at + 4)) {
            std::string name =
                signature[2] == '\x01' ? bytes.substr(at + 46, 17) : bytes.substr(at + 30, 17);
            if (name != "word/document.xml") continue;
            bytes.replace(at + field, 4, std::string("\x0a\0\0\0", 4));
        }
    };
    understate(std::string("PK\x01\x02", 4), 24);
    understate(std::string("PK\x03\x04", 4), 22);
    test_support::write_file(path, bytes);
    try {
        docx::Package::open(path, {100'000, 10'000'000}).read("word/document.xml");
        FAIL() << "a part over the limit was unpacked";
    } catch (const SkribonError& e) {
        EXPECT_NE(std::string(e.what()).find("příliš velký"), std::string::npos) << e.what();
    }
    // Within the limits, the lie is a damaged part, not a text.
    EXPECT_THROW(docx::Package::open(path).read("word/document.xml"), SkribonError);

    // A compressed size far beyond the file is refused before anything is allocated for it.
    bytes = test_support::read_file(path);
    for (auto [signature, field] : {std::pair{std::string("PK\x01\x02", 4), size_t{20}},
                                    std::pair{std::string("PK\x03\x04", 4), size_t{18}}})
        for (size_t at = bytes.find(signature); at != std::string::npos;
             at = bytes.find(signature, at + 4))
            bytes.replace(at + field, 4, std::string("\xf0\xff\xff\x7f", 4));
    test_support::write_file(path, bytes);
    EXPECT_THROW(docx::Package::open(path).read("word/document.xml"), SkribonError);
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

namespace {

// A long XML-like text of made-up words: it deflates about as well as prose, in many blocks.
std::string long_part(size_t bytes, unsigned seed) {
    static const std::string letters = "aábcčdeéěfghiíjklmnoópqrřsštuúůvxyýzž";
    std::string out = "<w:document><w:body>";
    unsigned x = seed;
    auto next = [&] { return (x = x * 1103515245u + 12345u) >> 16; };
    while (out.size() < bytes) {
        out += "<w:p><w:r><w:t>";
        for (int i = 0; i < 12; ++i) {
            for (unsigned n = 2 + next() % 7; n > 0; --n) {
                // letters: ASCII ones take one byte, the others two
                unsigned k = next() % 36, at = 0;
                for (unsigned j = 0; j < k; ++j) at += (letters[at] & 0x80) ? 2 : 1;
                out += letters.substr(at, (letters[at] & 0x80) ? 2 : 1);
            }
            out += ' ';
        }
        out += "</w:t></w:r></w:p>";
    }
    return out + "</w:body></w:document>";
}

// The part's bytes as a plain reader sees them: its own inflate and checksum test.
std::string read_with_libzip(const fs::path& path, const char* name) {
    int err = 0;
    zip_t* za = zip_open(platform::path_to_utf8(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return "<no archive>";
    zip_stat_t st;
    zip_stat(za, name, 0, &st);
    zip_file_t* f = zip_fopen(za, name, 0);
    std::string out(static_cast<size_t>(st.size), '\0');
    zip_int64_t got = f ? zip_fread(f, out.data(), out.size()) : -1;
    // One more read reaches the end of the stream, where the checksum is tested.
    char extra;
    zip_int64_t more = f ? zip_fread(f, &extra, 1) : -1;
    if (f) zip_fclose(f);
    zip_close(za);
    return got == static_cast<zip_int64_t>(out.size()) && more == 0 ? out : "<read failed>";
}

std::string compressed_bytes(const fs::path& path, const char* name) {
    int err = 0;
    zip_t* za = zip_open(platform::path_to_utf8(path).c_str(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat(za, name, 0, &st);
    zip_file_t* f = zip_fopen(za, name, ZIP_FL_COMPRESSED);
    std::string out(static_cast<size_t>(st.comp_size), '\0');
    zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    zip_close(za);
    return out;
}

}  // namespace

TEST(DocxPackage, ARewrittenPartReadsBackExactlyAndKeepsTheBlocksTheEditLeftAlone) {
    auto dir = test_support::make_temp_dir("skribon-pkg");
    const char* part = "word/document.xml";
    std::string text = long_part(600'000, 7);
    // Stored as a word processor would: deflated at the default level, in many blocks.
    fs::path path = dir / "g0.docx";
    {
        int err = 0;
        zip_t* za = zip_open(platform::path_to_utf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        zip_file_add(za, part, zip_source_buffer(za, text.data(), text.size(), 0), 0);
        zip_file_add(za, "word/media/image1.png",
                     zip_source_buffer(za, PICTURE.data(), PICTURE.size(), 0), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    // Each edit is made on the file the previous one saved, so streams this package wrote are
    // taken apart again too.
    struct Edit {
        const char* what;
        size_t at;
        size_t removed;
        std::string inserted;
    };
    const std::vector<Edit> edits = {
        {"a word in the middle", 300'000, 7, "Zcela nový začátek."},
        {"the same place again", 300'000, 19, "Jiný."},
        {"near the start", 40, 3, "x"},
        {"near the end", 599'000, 10, ""},
        {"a long insertion", 150'000, 0, long_part(80'000, 3)},
        {"a long removal", 100'000, 120'000, ""},
        {"the very first byte", 0, 1, "<"},
        {"the very last byte", std::string::npos, 1, ">"},
        {"everything", 0, std::string::npos, long_part(5'000, 11)},
        {"nothing left", 0, std::string::npos, ""},
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        const Edit& e = edits[i];
        SCOPED_TRACE(e.what);
        size_t at = std::min(e.at == std::string::npos ? text.size() - 1 : e.at, text.size());
        std::string before = text;
        text.replace(at, std::min(e.removed, text.size() - at), e.inserted);
        auto pkg = docx::Package::open(path);
        ASSERT_EQ(pkg.read(part), before);
        pkg.write(part, text);
        fs::path next = dir / ("g" + std::to_string(i + 1) + ".docx");
        pkg.save(next);
        EXPECT_EQ(read_with_libzip(next, part), text);
        EXPECT_EQ(docx::Package::open(next).read(part), text);
        EXPECT_EQ(read_with_libzip(next, "word/media/image1.png"), PICTURE);
        if (i == 0) {
            // The blocks before the edit went over as they were, bit for bit.
            std::string old_packed = compressed_bytes(path, part);
            std::string new_packed = compressed_bytes(next, part);
            size_t same = static_cast<size_t>(std::mismatch(old_packed.begin(), old_packed.end(),
                                                            new_packed.begin(), new_packed.end())
                                                  .first -
                                              old_packed.begin());
            EXPECT_GT(same, old_packed.size() / 5);
        }
        path = next;
    }
    fs::remove_all(dir);
}

TEST(DocxPackage, ADamagedDeflatedPartIsRefusedNotReadAsGarbage) {
    auto dir = test_support::make_temp_dir("skribon-pkg");
    fs::path path = dir / "text.docx";
    std::string text = long_part(200'000, 5);
    auto pkg = test_support::make_package(text);
    pkg.save(path);
    std::string bytes = test_support::read_file(path);
    std::string packed = compressed_bytes(path, "word/document.xml");
    size_t at = bytes.find(packed.substr(1000, 64));
    ASSERT_NE(at, std::string::npos);
    for (size_t i = 0; i < 16; ++i) bytes[at + i] = static_cast<char>(bytes[at + i] ^ 0x5a);
    test_support::write_file(path, bytes);
    EXPECT_THROW(docx::Package::open(path).read("word/document.xml"), SkribonError);
    fs::remove_all(dir);
}
