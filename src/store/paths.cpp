/*
 * Works out once, at start-up, where the data, resources, dictionary and window module live.
 * current_situation gathers the environment into a Situation, decide_layout turns it into a Layout
 * without touching the disk, and load keeps that layout in g_layout, picks the resource directory
 * into g_backend and creates the data folders. The accessors only read those two globals, so they
 * must be called after load(). module_dir alone builds its own layout, so it works before load().
 */
#include "store/paths.hpp"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

#include "core/error.hpp"
#include "core/platform.hpp"

namespace skribon::paths {

namespace {
// Filled by load(); until then data_dir() is an empty path and the paths built on it are relative.
Layout g_layout;
// The directory holding app/templates and app/static. load() takes the first of: the given
// resource directory, the installed resources, the project or executable base that has resources,
// the executable directory, the source tree.
fs::path g_backend;

// A resource directory holds the app directory with the templates and the static files; early
// on only one of them may exist.
bool has_resources(const fs::path& dir) {
    // With an error code, is_directory answers false instead of throwing, so an unreadable folder
    // counts as holding no resources.
    std::error_code ec;
    return fs::is_directory(dir / "app" / "templates", ec) ||
           fs::is_directory(dir / "app" / "static", ec);
}

std::string env(const char* name) { return platform::env_utf8(name); }

std::string home_dir() {
    std::string home = env("HOME");
#ifndef _WIN32
    // A service or sudo may start the program without HOME; the account still has one.
    if (home.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
#endif
    return home;
}

// The writer's own data folder of an installed copy; empty when the environment names none.
fs::path user_data_dir(const Situation& s) {
    // On Windows only LOCALAPPDATA counts; there is no fallback to the home folder.
    if (s.platform == Platform::kWindows)
        return s.local_app_data.empty()
                   ? fs::path()
                   : platform::path_from_utf8(s.local_app_data) / "Beta Skribon";
    // XDG_DATA_HOME counts only as an absolute path (the freedesktop.org rule).
    if (!s.xdg_data_home.empty() && fs::path(s.xdg_data_home).is_absolute())
        return platform::path_from_utf8(s.xdg_data_home) / "beta-skribon";
    // Relative data would land wherever the program happened to be started.
    if (s.home.empty() || !fs::path(s.home).is_absolute()) return {};
    // For example, HOME=/home/ana with no XDG_DATA_HOME gives /home/ana/.local/share/beta-skribon.
    return platform::path_from_utf8(s.home) / ".local" / "share" / "beta-skribon";
}
}  // namespace

Layout decide_layout(const Situation& s) {
    Layout out;
    // Not installed: everything sits beside the base, and resources stays empty so that load()
    // searches for them. For example, an executable in /src/build run without a project directory
    // keeps its data in /src/build/data.
    if (!s.installed) {
        fs::path base = s.project_dir.empty() ? s.executable_dir : s.project_dir;
        out.data = base / "data";
        out.hunspell = base / "runtime" / "hunspell";
        out.module = s.executable_dir;
        return out;
    }
    // Assumes the executable is in <prefix>/bin: /usr/bin gives /usr, hence /usr/share/hunspell
    // and /usr/lib/beta-skribon.
    fs::path prefix = s.executable_dir.parent_path();
    // An explicit project directory keeps its data beside it even with an installed program.
    out.data = s.project_dir.empty() ? user_data_dir(s) : s.project_dir / "data";
    if (s.platform == Platform::kWindows) {
        out.hunspell = s.executable_dir / "hunspell";
        out.module = s.executable_dir;
        out.resources = s.executable_dir;
    } else {
        out.hunspell = prefix / "share" / "hunspell";
        out.module = prefix / "lib" / "beta-skribon";
        out.resources = prefix / "share" / "beta-skribon";
    }
    return out;
}

fs::path install_marker(Platform platform, const fs::path& executable_dir) {
    return platform == Platform::kWindows ? executable_dir / WINDOWS_INSTALL_MARKER
                                          : executable_dir.parent_path() / INSTALL_MARKER;
}

// Always applies the Linux marker rule, whatever platform it runs on.
fs::path installed_prefix(const fs::path& executable_dir) {
    std::error_code ec;
    return fs::is_regular_file(install_marker(Platform::kLinux, executable_dir), ec)
               ? executable_dir.parent_path()
               : fs::path();
}

// On Windows, weakly_canonical resolves links, and the unresolved module path is used when that
// fails. On Linux, an unreadable /proc/self/exe falls back to the current directory itself, not to
// its parent.
fs::path executable_dir() {
#ifdef _WIN32
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(fs::path(std::wstring(buf, n)), ec);
    return (ec ? fs::path(std::wstring(buf, n)) : exe).parent_path();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return fs::weakly_canonical(exe).parent_path();
#endif
}

namespace {
// platform stays kLinux unless this is a Windows build. project_dir is made absolute against the
// directory current at start-up.
Situation current_situation(const fs::path& project_dir) {
    Situation s;
#ifdef _WIN32
    s.platform = Platform::kWindows;
#endif
    s.project_dir = project_dir.empty() ? fs::path() : fs::absolute(project_dir);
    s.executable_dir = executable_dir();
    std::error_code ec;
    // The marker's presence alone makes a copy installed.
    s.installed = fs::is_regular_file(install_marker(s.platform, s.executable_dir), ec);
    s.xdg_data_home = env("XDG_DATA_HOME");
    s.home = home_dir();
    s.local_app_data = env("LOCALAPPDATA");
    return s;
}
}  // namespace

// The order matters: the empty-data check throws before any folder is made, and the folders are
// made only once the resources are chosen.
void load(const fs::path& project_dir, const fs::path& resource_dir) {
    Situation s = current_situation(project_dir);
    g_layout = decide_layout(s);
    if (g_layout.data.empty())
        throw SkribonError(s.platform == Platform::kWindows
                               ? "Složku pro data nelze určit: proměnná LOCALAPPDATA není "
                                 "nastavena."
                               : "Složku pro data nelze určit: domovská složka není známa "
                                 "(proměnná HOME není nastavena).");
    // The same base that decide_layout uses for a copy that is not installed.
    fs::path base = s.project_dir.empty() ? s.executable_dir : s.project_dir;
    if (!resource_dir.empty()) {
        g_backend = fs::absolute(resource_dir);
    } else if (!g_layout.resources.empty()) {
        g_backend = g_layout.resources;
    } else if (has_resources(base)) {
        g_backend = base;
    } else if (has_resources(s.executable_dir)) {
        g_backend = s.executable_dir;
    } else {
        // A build tree: the resources are in the source tree it was built from.
        g_backend = SKRIBON_SOURCE_DIR;
    }
    // create_directories treats folders that already exist as success; any other failure stops
    // start-up with the folder's name.
    for (const auto& dir : {data_dir(), upload_staging_dir(), manuscripts_dir(), exports_dir()}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            throw SkribonError("Adresář „" + dir.string() + "“ nelze vytvořit: " + ec.message());
    }
}

fs::path data_dir() { return g_layout.data; }
fs::path db_path() { return data_dir() / "app.db"; }
fs::path upload_staging_dir() { return data_dir() / "upload_staging"; }
fs::path manuscripts_dir() { return data_dir() / "manuscripts"; }
fs::path exports_dir() { return data_dir() / "exports"; }
fs::path templates_dir() { return g_backend / "app" / "templates"; }
fs::path static_dir() { return g_backend / "app" / "static"; }
// A non-empty resources field means an installed layout, so no build-tree folder is given.
fs::path generated_static_dir() {
    return g_layout.resources.empty() ? fs::path(SKRIBON_GENERATED_STATIC_DIR) : fs::path();
}
fs::path hunspell_dir() { return g_layout.hunspell; }

fs::path module_dir() {
    // Computed on first call and kept. project_dir does not affect the module field in either
    // layout, so passing none gives the same directory that load() would.
    static const fs::path dir = decide_layout(current_situation({})).module;
    return dir;
}

}  // namespace skribon::paths
