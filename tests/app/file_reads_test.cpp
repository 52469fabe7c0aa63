// How often an upload and a page read the manuscript's file, counted through the one file reading
// every layer uses. The store's copy of an upload is made by the file system and not counted: an
// upload may read its staged file once besides it, and a page its stored file once.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <vector>

#include "app/editing.hpp"
#include "app/library.hpp"
#include "app/manuscript_page.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"
#include "store/paths.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {

std::mutex reads_lock;
std::vector<fs::path> reads;

void note_read(const fs::path& p) {
    std::lock_guard guard(reads_lock);
    reads.push_back(p);
}

class FileReads : public test_support::TempProject {
  protected:
    void SetUp() override {
        TempProject::SetUp();
        files::observe_reads(note_read);
    }
    void TearDown() override {
        files::observe_reads(nullptr);
        library::delete_all();  // the typography reports kept in the process go with them
        TempProject::TearDown();
    }
    // The readings of a manuscript's files since the last call: staged, stored or corrected.
    static std::vector<fs::path> take() {
        std::lock_guard guard(reads_lock);
        std::vector<fs::path> out;
        for (const auto& p : reads)
            for (const auto& dir :
                 {paths::upload_staging_dir(), paths::manuscripts_dir(), paths::exports_dir()})
                if (p.parent_path() == dir || p.parent_path().parent_path() == dir)
                    out.push_back(p);
        reads.clear();
        return out;
    }
    static std::string listed(const std::vector<fs::path>& files) {
        std::ostringstream out;
        for (const auto& f : files) out << f << "\n";
        return out.str();
    }
};

std::string docx_bytes(const fs::path& dir) {
    using namespace test_support;
    fs::path file = dir / "kniha.docx";
    write_docx(file,
               "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:t>Kapitola první</w:t>"
               "</w:r></w:p>" +
                   paragraphs({"Řekl: \"Pojď sem...\"", "A šel k oknu."}));
    return read_file(file);
}

}  // namespace

TEST_F(FileReads, AnUploadReadsItsFileOnceAndThePageWithItsPanelReadTheStoredFileOnce) {
    struct Case {
        const char* filename;
        std::string content;
        size_t headings;
    } cases[] = {
        {"Kniha.docx", docx_bytes(root), 1},
        {"Kniha.txt", "Kapitola první\n\nŘekl: \"Pojď sem...\"\n\nA šel k oknu.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        take();
        auto uploaded =
            library::create_manuscript({c.filename, c.content}, "", library::AutoTypography::On);
        // The typography pass worked from what was read: it found the quotes and the dots.
        ASSERT_TRUE(uploaded.typography);
        auto upload_reads = take();
        ASSERT_EQ(upload_reads.size(), 1u) << listed(upload_reads);
        EXPECT_EQ(upload_reads[0].parent_path(), paths::upload_staging_dir());

        manuscript_page::clear_cache();
        auto page = manuscript_page::view(uploaded.manuscript_id);
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->view.editable);
        EXPECT_EQ(page->view.headings.size(), c.headings);
        const auto& newest = page->view.latest();
        auto panel = editing::panel(newest);
        ASSERT_TRUE(panel);
        auto page_reads = take();
        ASSERT_EQ(page_reads.size(), 1u) << listed(page_reads);
        EXPECT_EQ(page_reads[0], platform::path_from_utf8(newest.stored_path));

        // The token taken from the page's reading is the file's: a save checks it afresh.
        EXPECT_NO_THROW(editing::save(newest, "<p>Upraveno.</p>", panel->revision));
        // Once the file changed, the token remembered from the page is not given again.
        EXPECT_NE(editing::revision_token(newest), panel->revision);
        EXPECT_THROW(editing::save(newest, "<p>Znovu.</p>", panel->revision), editing::StaleEdit);
    }
}
