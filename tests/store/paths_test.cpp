#include "store/paths.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;

// The data-folder rule: where the writer's data goes, and where the installed program reads its
// dictionary, window module and resources.
TEST(DataFolderRule, InstalledCopyUsesTheHomeAndABuildOrProjectKeepsDataBesideIt) {
    using paths::Platform;
    struct Case {
        const char* name;
        Platform platform;
        bool installed;
        const char* project_dir;
        const char* xdg;
        const char* home;
        const char* local_app_data;
        const char* data;  // "" when no folder can be named
    };
    const Case cases[] = {
        {"build", Platform::kLinux, false, "", "", "/home/eva", "", "/opt/sk/bin/data"},
        {"build ignores XDG", Platform::kLinux, false, "", "/x", "/home/eva", "",
         "/opt/sk/bin/data"},
        {"build with project", Platform::kLinux, false, "/p", "/x", "/home/eva", "", "/p/data"},
        {"installed", Platform::kLinux, true, "", "", "/home/eva", "",
         "/home/eva/.local/share/beta-skribon"},
        {"installed, XDG set", Platform::kLinux, true, "", "/srv/xdg", "/home/eva", "",
         "/srv/xdg/beta-skribon"},
        {"installed, XDG relative", Platform::kLinux, true, "", "rel/xdg", "/home/eva", "",
         "/home/eva/.local/share/beta-skribon"},
        {"installed with project", Platform::kLinux, true, "/p", "/srv/xdg", "/home/eva", "",
         "/p/data"},
        {"installed, no home", Platform::kLinux, true, "", "", "", "", ""},
        {"installed, relative home", Platform::kLinux, true, "", "", "eva", "", ""},
        {"installed, no home but XDG", Platform::kLinux, true, "", "/srv/xdg", "", "",
         "/srv/xdg/beta-skribon"},
        {"Windows installed", Platform::kWindows, true, "", "/x", "/home/eva", "/appdata/local",
         "/appdata/local/Beta Skribon"},
        {"Windows, no LOCALAPPDATA", Platform::kWindows, true, "", "/x", "/home/eva", "", ""},
        {"Windows build", Platform::kWindows, false, "", "", "", "/appdata/local",
         "/opt/sk/bin/data"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // The Linux rule asks for absolute paths, and "/home/eva" has no drive on Windows.
        if (c.platform == Platform::kLinux) continue;
#endif
        paths::Situation s;
        s.platform = c.platform;
        s.executable_dir = "/opt/sk/bin";
        s.installed = c.installed;
        s.project_dir = c.project_dir;
        s.xdg_data_home = c.xdg;
        s.home = c.home;
        s.local_app_data = c.local_app_data;
        EXPECT_EQ(paths::decide_layout(s).data, fs::path(c.data)) << c.name;
    }
}

TEST(DataFolderRule, ReadOnlyFilesComeFromThePrefixOnlyWhenInstalled) {
    paths::Situation s;
    s.executable_dir = "/usr/bin";
    s.home = "/home/eva";
    s.project_dir = "/p";
    auto build = paths::decide_layout(s);
    EXPECT_EQ(build.hunspell, fs::path("/p/runtime/hunspell"));
    EXPECT_EQ(build.module, fs::path("/usr/bin"));
    EXPECT_TRUE(build.resources.empty());

    // Even with a project directory, an installed copy uses the system's dictionary.
    s.installed = true;
    auto installed = paths::decide_layout(s);
    EXPECT_EQ(installed.hunspell, fs::path("/usr/share/hunspell"));
    EXPECT_EQ(installed.module, fs::path("/usr/lib/beta-skribon"));
    EXPECT_EQ(installed.resources, fs::path("/usr/share/beta-skribon"));
}

// Only the package's marker makes a copy installed; a writable or unwritable folder does not.
TEST(DataFolderRule, TheMarkerUnderThePrefixDecidesInstalled) {
    fs::path prefix = test_support::make_temp_dir("skribon-prefix");
    fs::create_directories(prefix / "bin");
    EXPECT_TRUE(paths::installed_prefix(prefix / "bin").empty());
    fs::create_directories(prefix / "share" / "beta-skribon");
    EXPECT_TRUE(paths::installed_prefix(prefix / "bin").empty());
    std::ofstream(prefix / paths::INSTALL_MARKER) << "";
    EXPECT_EQ(paths::installed_prefix(prefix / "bin"), prefix);
    fs::remove_all(prefix);
}

// An installed copy is marked where its installer puts the marker: under the prefix by the
// Debian package, beside the executable by the Windows installer. A portable copy (the same
// files unpacked anywhere) has none and keeps its data beside the executable.
TEST(DataFolderRule, EachSystemLooksForItsOwnInstallersMarker) {
    using paths::Platform;
    fs::path exe = fs::path("/opt") / "Beta Skribon" / "bin";
    EXPECT_EQ(paths::install_marker(Platform::kLinux, exe),
              fs::path("/opt") / "Beta Skribon" / "share" / "beta-skribon" / "installed");
    EXPECT_EQ(paths::install_marker(Platform::kWindows, exe), exe / "skribon.installed");

    paths::Situation portable;
    portable.platform = Platform::kWindows;
    portable.executable_dir = fs::path("/usb") / "Beta Skribon";
    portable.local_app_data = "/appdata/local";
    auto layout = paths::decide_layout(portable);
    EXPECT_EQ(layout.data, portable.executable_dir / "data");
    EXPECT_EQ(layout.hunspell, portable.executable_dir / "runtime" / "hunspell");
    portable.installed = true;
    layout = paths::decide_layout(portable);
    EXPECT_EQ(layout.data, fs::path("/appdata/local") / "Beta Skribon");
    EXPECT_EQ(layout.hunspell, portable.executable_dir / "hunspell");
    EXPECT_EQ(layout.resources, portable.executable_dir);
}
