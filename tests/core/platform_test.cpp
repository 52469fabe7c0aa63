/*
 * Tests the platform layer against the real file system and real child processes. It covers UTF-8
 * path conversion with Czech names, replacing renames and copies, copying file times, file locks,
 * temporary folders, disk-full detection, Windows argument quoting and spawning. Each file-system
 * test gets its own folder from TempDir, whose destructor removes it even when an assertion ends
 * the test early. The process tests run SKRIBON_CHILD_PROGRAM, which prints each argument in
 * brackets, prints requested variables, exits with a requested status or sleeps. What the child
 * received is then checked from its output files.
 */
#include "core/platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include "core/files.hpp"
#include "core/io_error.hpp"
#include "core/process.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    // The folder is made during member initialisation, so a TempDir holds a fresh directory from
    // construction on; the first test asserts the path is non-empty before relying on it.
    fs::path path = platform::make_temp_dir("skribon-platform-");
    ~TempDir() {
        // The error_code overload keeps remove_all from throwing inside a destructor; a folder
        // that cannot be removed is left behind.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void write(const fs::path& p, const std::string& bytes) {
    // Binary mode writes the bytes exactly as given, with no newline translation.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The empty braces are a default end iterator, so the whole stream is read; a file that cannot
    // be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A folder and a file named with Czech letters are made, found and named back byte for byte:
// a narrow path would be read in the ANSI code page on Windows and miss them.
TEST(Platform, PathsFromUtf8KeepCzechNames) {
    TempDir tmp;
    ASSERT_FALSE(tmp.path.empty());
    const std::string folder = "Příliš žluťoučký kůň", file = "Úpěl ďábelské ódy.docx";
    // The names go through path_from_utf8 rather than a narrow fs::path constructor, so the Czech
    // letters survive on every platform.
    fs::path dir = tmp.path / platform::path_from_utf8(folder);
    fs::create_directory(dir);
    write(dir / platform::path_from_utf8(file), "obsah");

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path))
        names.push_back(platform::path_to_utf8(e.path().filename()));
    // Only the folder sits directly under tmp.path, so the listing must hold exactly its UTF-8
    // name.
    EXPECT_EQ(names, std::vector<std::string>{folder});
    // Turning dir back into UTF-8 and rebuilding a path from it exercises both conversions; the
    // file is then read through that path.
    EXPECT_EQ(read(platform::path_from_utf8(platform::path_to_utf8(dir) + "/" + file)), "obsah");
}

TEST(Platform, RenameOverReplacesTheTargetWhole) {
    TempDir tmp;
    fs::path from = tmp.path / "novy", to = tmp.path / "ulozeny";
    // The old content is longer than the new, so an overwrite in place would leave its tail
    // behind; comparing whole contents catches that.
    write(to, "starý obsah, delší než nový");
    write(from, "nový");
    // The steps follow a durable save: flush the new file, rename it over the target, then sync
    // the folder so the rename itself is stored.
    ASSERT_TRUE(platform::sync_file(from));
    std::error_code ec;
    platform::rename_over(from, to, ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(platform::sync_directory(tmp.path));
    EXPECT_EQ(read(to), "nový");
    EXPECT_FALSE(fs::exists(from));

    // Renaming a missing source must set ec and leave the target untouched; sync_file on the same
    // missing file returns false.
    platform::rename_over(tmp.path / "chybi", to, ec);
    EXPECT_TRUE(ec);
    EXPECT_EQ(read(to), "nový");
    EXPECT_FALSE(platform::sync_file(tmp.path / "chybi"));
}

// Windows' standard library refuses to copy over an existing file; saves and backups replace
// files all the time.
TEST(Platform, CopyOverReplacesAnExistingFile) {
    TempDir tmp;
    // The target has a non-ASCII name, so the copy also goes through UTF-8 conversion.
    fs::path from = tmp.path / "novy", to = tmp.path / platform::path_from_utf8("záloha");
    write(from, "nový");
    std::error_code ec;
    files::copy_over(from, to, ec);
    EXPECT_FALSE(ec) << ec.message();
    write(from, "novější obsah");
    // This second copy lands on an existing file, the case the comment above is about.
    files::copy_over(from, to, ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(read(to), "novější obsah");
    // A failed copy must neither truncate nor replace the existing target.
    files::copy_over(tmp.path / "chybi", to, ec);
    EXPECT_TRUE(ec);
    EXPECT_EQ(read(to), "novější obsah");
}

TEST(Platform, CopiedFileTimesMatchTheOriginal) {
    TempDir tmp;
    fs::path from = tmp.path / "a", to = tmp.path / "b";
    write(from, "a");
    write(to, "b");
    // Moving the time 400 days back sets it well apart from the moment either file was written, so
    // a matching time on the target can only come from the copy.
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
    // Before any lock exists, probing a missing file reports kCannotOpen rather than kFree.
    EXPECT_EQ(platform::FileLock::probe(file), Probe::kCannotOpen);
    {
        auto lock = platform::FileLock::create_and_wait(file);
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(platform::FileLock::probe(file), Probe::kHeld);
        // Moving hands over ownership: the moved-from lock reports not held, yet the file stays
        // locked because the new owner still holds it.
        auto moved = std::move(lock);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(platform::FileLock::probe(file), Probe::kHeld);
    }
    // Leaving the scope destroys the owner, which releases the lock.
    EXPECT_EQ(platform::FileLock::probe(file), Probe::kFree);
    // A lock file in a folder that does not exist cannot be created, so create_and_wait returns a
    // lock that is not held.
    EXPECT_FALSE(platform::FileLock::create_and_wait(tmp.path / "chybi" / "zamek").held());
}

TEST(Platform, TempFoldersAreNewAndNamedByPrefix) {
    TempDir a, b;
    ASSERT_TRUE(fs::is_directory(a.path));
    ASSERT_TRUE(fs::is_directory(b.path));
    EXPECT_NE(a.path, b.path);
    // rfind starting at position 0 can only match at index 0, which makes this a prefix test.
    EXPECT_EQ(platform::path_to_utf8(a.path.filename()).rfind("skribon-platform-", 0), 0u);
}

// What the database reports for a full disk is the system's own error number.
#ifdef _WIN32
constexpr int SYSTEM_DISK_FULL = 112;  // ERROR_DISK_FULL
#else
// On POSIX systems the system category carries errno values, so ENOSPC stands for a full disk in
// both categories.
constexpr int SYSTEM_DISK_FULL = ENOSPC;
#endif

TEST(Platform, DiskFullIsToldFromEitherErrorCategory) {
    struct Case {
        std::error_code ec;
        bool full;
    };
    // EFBIG also counts as full, while permission and not-found errors do not, whichever category
    // carries them.
    for (const auto& c : std::vector<Case>{{{ENOSPC, std::generic_category()}, true},
                                           {{EFBIG, std::generic_category()}, true},
                                           {{SYSTEM_DISK_FULL, std::system_category()}, true},
                                           {{EACCES, std::generic_category()}, false},
                                           {{ENOENT, std::system_category()}, false}})
        EXPECT_EQ(platform::is_disk_full(c.ec), c.full) << c.ec.message();
    // describe_io_error turns the same condition into the Czech message shown to the user.
    EXPECT_EQ(describe_io_error(std::make_error_code(std::errc::no_space_on_device)),
              "na disku není dost volného místa");
}

// Child processes started without a shell: arguments, output, environment, exit status, time
// limits. The child is a small test program that echoes what it received.
// What Windows' parser must read back as the same word (checked against the parser itself when
// the child runs on Windows); plain words stay bare.
TEST(Process, WindowsQuotingKeepsEveryArgumentWhole) {
    // Backslashes are doubled only before a quote or before the closing quote that quoting adds.
    // So "C:\my dir\" gets its last backslash doubled, while "C:\dir\file.txt" needs no quotes and
    // keeps single ones. In a\\"b c the two backslashes become four and a fifth escapes the quote.
    // An empty argument becomes "" so it is not lost.
    struct Case {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {R"(C:\dir\file.txt)", R"(C:\dir\file.txt)"},
        {"", R"("")"},
        {"two words", R"("two words")"},
        {R"(a"b)", R"("a\"b")"},
        {R"(C:\my dir\)", R"("C:\my dir\\")"},
        {R"(a\\"b c)", R"("a\\\\\"b c")"},
        {"--app=http://127.0.0.1:8767/", "--app=http://127.0.0.1:8767/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::quote_windows_argument(c.arg), c.quoted) << c.arg;
}

TEST(Process, ArgumentsOutputAndStatusPassUnchanged) {
    TempDir dir;
    // A folder name with Czech letters and a space makes the redirect files open through UTF-8
    // paths.
    fs::path folder = dir.path / platform::path_from_utf8("výstup dítěte");
    fs::create_directories(folder);
    const std::vector<std::string> args{"plain",           "two words",    "",
                                        R"(quote"inside)", R"(trailing\)", R"(C:\my dir\)",
                                        "čeština ěščřž",   "--exit=3"};
    // argv[0] is the child program; the tested arguments follow it.
    std::vector<std::string> argv{SKRIBON_CHILD_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::SpawnOptions options;
    options.stdout_file = folder / "out.txt";
    options.stderr_file = folder / "err.txt";
    std::string error;
    auto child = platform::Process::spawn(argv, options, error);
    ASSERT_TRUE(child.started()) << error;
    // --exit=3 makes the child end with status 3, which wait returns.
    EXPECT_EQ(child.wait(), 3);
    std::string expected;
    // The child prints each argument it received in brackets on its own line, so an empty argument
    // still shows as [].
    for (const auto& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(read(folder / "out.txt"), expected);
    // Only the start of stderr is compared, the word the child writes there as it ends.
    EXPECT_EQ(read(folder / "err.txt").substr(0, 5), "konec");
}

TEST(Process, EnvironmentChangesReachOnlyTheChild) {
    TempDir dir;
    platform::SpawnOptions options;
    options.stdout_file = dir.path / "out.txt";
    // A nullopt value removes the variable for the child; here PATH is removed while a new
    // variable with non-ASCII text is added.
    options.env = {{"SKRIBON_TEST_VALUE", "ano, „tak“"}, {"PATH", std::nullopt}};
    std::string error;
    auto child = platform::Process::spawn(
        {SKRIBON_CHILD_PROGRAM, "--show=SKRIBON_TEST_VALUE", "--show=PATH"}, options, error);
    ASSERT_TRUE(child.started()) << error;
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(read(dir.path / "out.txt"),
              "[--show=SKRIBON_TEST_VALUE]\nSKRIBON_TEST_VALUE=ano, „tak“\n[--show=PATH]\nPATH "
              "unset\n");
    // The parent's own environment stays as it was: PATH is still set and the test variable never
    // appears.
    EXPECT_FALSE(platform::env_utf8("PATH").empty());
    EXPECT_TRUE(platform::env_utf8("SKRIBON_TEST_VALUE").empty());
}

TEST(Process, WaitHonoursItsLimitAndKillEndsTheChild) {
    platform::SpawnOptions quiet;
    quiet.discard_output = true;
    std::string error;
    auto child =
        platform::Process::spawn({SKRIBON_CHILD_PROGRAM, "--sleep-ms=60000"}, quiet, error);
    ASSERT_TRUE(child.started()) << error;
    auto start = std::chrono::steady_clock::now();
    // With a limit, wait returns an empty result while the child still runs; the clock check shows
    // it waited the full 200 ms.
    EXPECT_FALSE(child.wait(200));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    child.kill();
    // After kill, the child ends well within the limit and its status is non-zero.
    auto status = child.wait(10000);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);

    // A program that cannot be found gives a process that never started and a filled-in error
    // text.
    auto missing = platform::Process::spawn({"skribon-no-such-program"}, quiet, error);
    EXPECT_FALSE(missing.started());
    EXPECT_FALSE(error.empty());
}
