#pragma once
// A fresh project directory (data/, database) per test, removed afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform.hpp"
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

// Converts `source` with LibreOffice into `format` ("doc", "docx", "txt:Text") in `outdir`
// (own profile, no shell, at most two minutes); the converted file, or empty when it is missing.
inline fs::path soffice_convert(const fs::path& source, const fs::path& outdir,
                                const std::string& format) {
    fs::path profile = outdir / "lo-profil";
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string env = "-env:UserInstallation=file://" + profile.string();
        execlp("timeout", "timeout", "120", "soffice", env.c_str(), "--headless", "--convert-to",
               format.c_str(), "--outdir", outdir.c_str(), source.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    fs::remove_all(profile);
    std::string ext = format.substr(0, format.find(':'));
    fs::path out = outdir / (source.stem().string() + "." + ext);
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
        db::Statement st(conn, "SELECT COUNT(*) AS n FROM " + table +
                                   (where.empty() ? "" : " WHERE " + where));
        st.step();
        return st.get_int("n");
    }
    fs::path root;
};

}  // namespace skribon::test_support
