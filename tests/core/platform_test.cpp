#include "core/platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include "core/io_error.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path = platform::make_temp_dir("skribon-platform-");
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A folder and a file named with Czech letters are made, found and named back byte for byte:
// a narrow path would be read in the ANSI code page on Windows and miss them.
TEST(Platform, PathsFromUtf8KeepCzechNames) {
    TempDir tmp;
    ASSERT_FALSE(tmp.path.empty());
    const std::string folder = "Příliš žluťoučký kůň", file = "Úpěl ďábelské ódy.docx";
    fs::path dir = tmp.path / platform::path_from_utf8(folder);
    fs::create_directory(dir);
    write(dir / platform::path_from_utf8(file), "obsah");

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path))
        names.push_back(platform::path_to_utf8(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{folder});
    EXPECT_EQ(read(platform::path_from_utf8(platform::path_to_utf8(dir) + "/" + file)), "obsah");
}

TEST(Platform, RenameOverReplacesTheTargetWhole) {
    TempDir tmp;
    fs::path from = tmp.path / "novy", to = tmp.path / "ulozeny";
    write(to, "starý obsah, delší než nový");
    write(from, "nový");
    ASSERT_TRUE(platform::sync_file(from));
    std::error_code ec;
    platform::rename_over(from, to, ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(platform::sync_directory(tmp.path));
    EXPECT_EQ(read(to), "nový");
    EXPECT_FALSE(fs::exists(from));

    platform::rename_over(tmp.path / "chybi", to, ec);
    EXPECT_TRUE(ec);
    EXPECT_EQ(read(to), "nový");
    EXPECT_FALSE(platform::sync_file(tmp.path / "chybi"));
}

TEST(Platform, CopiedFileTimesMatchTheOriginal) {
    TempDir tmp;
    fs::path from = tmp.path / "a", to = tmp.path / "b";
    write(from, "a");
    write(to, "b");
    auto old = fs::last_write_time(from) - std::chrono::hours(24 * 400);
    fs::last_write_time(from, old);
    ASSERT_TRUE(platform::copy_file_times(from, to));
    EXPECT_EQ(fs::last_write_time(to), old);
    EXPECT_FALSE(platform::copy_file_times(tmp.path / "chybi", to));
}

// The stale-folder sweep relies on this: a lock held by a live owner is seen as held, and as
// free once the owner lets go.
TEST(Platform, FileLockIsSeenHeldUntilReleased) {
    TempDir tmp;
    fs::path file = tmp.path / ".zamek";
    using Probe = platform::FileLock::Probe;
    EXPECT_EQ(platform::FileLock::probe(file), Probe::kCannotOpen);
    {
        auto lock = platform::FileLock::create_and_wait(file);
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(platform::FileLock::probe(file), Probe::kHeld);
        auto moved = std::move(lock);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(platform::FileLock::probe(file), Probe::kHeld);
    }
    EXPECT_EQ(platform::FileLock::probe(file), Probe::kFree);
    EXPECT_FALSE(platform::FileLock::create_and_wait(tmp.path / "chybi" / "zamek").held());
}

TEST(Platform, TempFoldersAreNewAndNamedByPrefix) {
    TempDir a, b;
    ASSERT_TRUE(fs::is_directory(a.path));
    ASSERT_TRUE(fs::is_directory(b.path));
    EXPECT_NE(a.path, b.path);
    EXPECT_EQ(platform::path_to_utf8(a.path.filename()).rfind("skribon-platform-", 0), 0u);
}

// What the database reports for a full disk is the system's own error number.
#ifdef _WIN32
constexpr int SYSTEM_DISK_FULL = 112;  // ERROR_DISK_FULL
#else
constexpr int SYSTEM_DISK_FULL = ENOSPC;
#endif

TEST(Platform, DiskFullIsToldFromEitherErrorCategory) {
    struct Case {
        std::error_code ec;
        bool full;
    };
    for (const auto& c : std::vector<Case>{{{ENOSPC, std::generic_category()}, true},
                                           {{EFBIG, std::generic_category()}, true},
                                           {{SYSTEM_DISK_FULL, std::system_category()}, true},
                                           {{EACCES, std::generic_category()}, false},
                                           {{ENOENT, std::system_category()}, false}})
        EXPECT_EQ(platform::is_disk_full(c.ec), c.full) << c.ec.message();
    EXPECT_EQ(describe_io_error(std::make_error_code(std::errc::no_space_on_device)),
              "na disku není dost volného místa");
}
