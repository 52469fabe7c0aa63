#pragma once
// A fresh project directory (data/, database) per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform.hpp"
#include "core/process.hpp"
#include "documents/legacy_converter_detail.hpp"
#include "store/db.hpp"
#include "store/paths.hpp"

namespace skribon::test_support {

namespace fs = std::filesystem;

inline fs::path make_temp_dir(const std::string& prefix) {
    fs::path dir = platform::make_temp_dir(prefix + "-");
    if (dir.empty()) throw std::runtime_error("no temporary folder");
    return dir;
}

inline void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `from` made visible at `to`: a link where the system allows one, else a copy (Windows lets
// only privileged accounts make links).
inline void share_folder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
#ifdef _WIN32
    fs::copy(from, to, fs::copy_options::recursive);
#else
    fs::create_directory_symlink(from, to);
#endif
}

// A file: URL of a local path (LibreOffice's profile setting wants one).
inline std::string file_url(const fs::path& p) {
    auto u8 = p.generic_u8string();
    std::string path(u8.begin(), u8.end());
    return (path.starts_with("/") ? "file://" : "file:///") + path;
}

// Whether LibreOffice is installed. The Linux test machine always has it; a Windows one (Wine)
// usually has not, and the tests that read a file back in it are skipped there.
inline bool has_soffice() { return !legacy_converter::detail::find_soffice().empty(); }
#define SKIP_WITHOUT_SOFFICE()                   \
    if (!::skribon::test_support::has_soffice()) \
    GTEST_SKIP() << "LibreOffice (soffice) is not installed"

// Converts `source` with LibreOffice into `format` ("doc", "docx", "txt:Text") in `outdir`
// (own profile, no shell, at most two minutes); the converted file, or empty when it is missing.
inline fs::path soffice_convert(const fs::path& source, const fs::path& outdir,
                                const std::string& format) {
    fs::path profile = outdir / "lo-profil";
    platform::SpawnOptions quiet;
    quiet.discard_output = true;
    std::string error;
    auto soffice = platform::Process::spawn(
        {platform::path_to_utf8(legacy_converter::detail::find_soffice()),
         "-env:UserInstallation=" + file_url(profile), "--headless", "--convert-to", format,
         "--outdir", platform::path_to_utf8(outdir), platform::path_to_utf8(source)},
        quiet, error);
    if (soffice.started() && !soffice.wait(120000)) {
        soffice.request_stop();
        if (!soffice.wait(5000)) soffice.kill();
        soffice.wait();
    }
    fs::remove_all(profile);
    std::string ext = format.substr(0, format.find(':'));
    fs::path out = outdir / (source.stem().native() + platform::path_from_utf8("." + ext).native());
    return fs::exists(out) ? out : fs::path();
}

// A real Word 97 document made by LibreOffice from a DOCX; true when the .doc exists afterwards.
inline bool make_doc(const fs::path& docx, const fs::path& outdir) {
    return !soffice_convert(docx, outdir, "doc").empty();
}

// Loads the paths on a new empty project directory and applies the schema.
class TempProject : public ::testing::Test {
  protected:
    void SetUp() override {
        root = make_temp_dir("skribon-test");
        paths::load(root);
        db::init_db();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Number of rows of a table (or of a WHERE clause over it).
    static long long count(const std::string& table, const std::string& where = "") {
        db::Connection conn;
        db::Statement st(
            conn, "SELECT COUNT(*) AS n FROM " + table + (where.empty() ? "" : " WHERE " + where));
        st.step();
        return st.get_int("n");
    }
    fs::path root;
};

}  // namespace skribon::test_support
