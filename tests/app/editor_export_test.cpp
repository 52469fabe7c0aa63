/*
 * Tests that exporting a manuscript for an editor turns its findings into Word comments while
 * keeping its text unchanged. A fixture stages a source file under the temporary project root and
 * ingests it. Each test then composes the manuscript's view and asks editor_export for the
 * comments of a set of finding groups. It builds the .docx and reads it back through the document
 * parser and the comment reader, comparing the text and the comment count. The second test also
 * converts the result with LibreOffice and counts the comment authors in the flat file.
 */
#include "app/editor_export.hpp"

#include <gtest/gtest.h>

#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/docx_comments.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;
namespace fs = std::filesystem;

namespace {

class EditorExport : public TempProject {
  protected:
    // Copies the source to a staged file named after its type, replacing any staged copy an
    // earlier call left. It then ingests that copy under the source's own file name and returns
    // the id ingest gives.
    int64_t add(const fs::path& source, const std::string& type) {
        fs::path staged = root / ("staged." + type);
        fs::copy_file(source, staged, fs::copy_options::overwrite_existing);
        return ingest::create_manuscript("Rukopis", staged, source.filename().string(), type);
    }
    // Gathers the key of each group in finding_groups::all, so a test can tick every group at
    // once.
    static std::set<std::string> every_group() {
        std::set<std::string> out;
        for (const auto& g : finding_groups::all()) out.insert(g.key);
        return out;
    }
};

}  // namespace

TEST_F(EditorExport, CorpusNovelGetsEveryFindingAsACommentAndKeepsItsText) {
    int64_t id = add(fs::path(SKRIBON_CORPUS_DIR) / "babicka.docx", "docx");
    auto view = manuscript_view::compose(id);
    ASSERT_TRUE(view);
    auto comments = editor_export::comments_of(*view, every_group());
    // Requiring more than 100 comments keeps the count comparison below from passing on an empty
    // result.
    ASSERT_GT(comments.size(), 100u);
    fs::path out = editor_export::build_editor_docx(*view, every_group());
    // The exported file must parse back to the newest version's plain text, so the comments add no
    // visible text.
    EXPECT_EQ(document_parser::parse_docx(out), view->latest().plain_text);
    auto read = docx_comments::read_comments(out);
    // Each built comment must come back from the file; the first one is checked for the export's
    // author name and its text.
    ASSERT_EQ(read.size(), comments.size());
    EXPECT_EQ(read.front().first, editor_export::COMMENT_AUTHOR);
    EXPECT_EQ(read.front().second, comments.front().text);

    // Only the ticked groups; none ticked gives the file without our comments.
    auto spelling_only = editor_export::comments_of(*view, {"spelling"});
    EXPECT_EQ(
        docx_comments::read_comments(editor_export::build_editor_docx(*view, {"spelling"})).size(),
        spelling_only.size());
    EXPECT_TRUE(docx_comments::read_comments(editor_export::build_editor_docx(*view, {})).empty());
}

TEST_F(EditorExport, TextManuscriptIsWrittenWithTheTemplateAndOpensInLibreOffice) {
    SKIP_WITHOUT_SOFFICE();
    fs::path file = root / "povidka.txt";
    test_support::write_file(file, "Byl to prostě krásný den.\n\nVlastně prostě pršelo.\n");
    auto view = manuscript_view::compose(add(file, "txt"));
    ASSERT_TRUE(view);
    auto comments = editor_export::comments_of(*view, {"crutch_words"});
    // The short text must give exactly three crutch-word comments, and the LibreOffice check below
    // counts them again.
    ASSERT_EQ(comments.size(), 3u);
    fs::path out = editor_export::build_editor_docx(*view, {"crutch_words"});
    EXPECT_EQ(document_parser::parse_docx(out), view->latest().plain_text);

    fs::path flat = test_support::soffice_convert(out, root / "lo", "fodt");
    ASSERT_FALSE(flat.empty());
    std::string odt = test_support::read_file(flat);
    size_t n = 0;
    // Counts each occurrence of the author's creator element. Searching again from at + 1 finds
    // the next one without counting the same one twice.
    for (size_t at = odt.find("<dc:creator>Beta Skribon</dc:creator>"); at != std::string::npos;
         at = odt.find("<dc:creator>Beta Skribon</dc:creator>", at + 1))
        ++n;
    EXPECT_EQ(n, 3u);
    // Only the first 20 bytes of the first comment are looked for, enough to show its text reached
    // LibreOffice.
    EXPECT_NE(odt.find(comments.front().text.substr(0, 20)), std::string::npos);
}
