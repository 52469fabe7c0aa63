#include "store/paths.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "core/error.hpp"

namespace skribon::paths {

namespace {
fs::path g_backend;
fs::path g_project;

// A resource directory holds the app directory with the templates and the static files; early
// on only one of them may exist.
bool has_resources(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "app" / "templates", ec) ||
           fs::is_directory(dir / "app" / "static", ec);
}
}  // namespace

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

void load(const fs::path& project_dir, const fs::path& resource_dir) {
    g_project = project_dir.empty() ? executable_dir() : fs::absolute(project_dir);
    if (!resource_dir.empty()) {
        g_backend = fs::absolute(resource_dir);
    } else if (has_resources(g_project)) {
        g_backend = g_project;
    } else if (has_resources(executable_dir())) {
        g_backend = executable_dir();
    } else {
        // A build tree: the resources are in the source tree it was built from.
        g_backend = SKRIBON_SOURCE_DIR;
    }
    for (const auto& dir : {data_dir(), upload_staging_dir(), manuscripts_dir(), exports_dir()}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            throw SkribonError("Adresář „" + dir.string() + "“ nelze vytvořit: " + ec.message());
    }
}

const fs::path& project_dir() { return g_project; }
fs::path data_dir() { return g_project / "data"; }
fs::path db_path() { return data_dir() / "app.db"; }
fs::path upload_staging_dir() { return data_dir() / "upload_staging"; }
fs::path manuscripts_dir() { return data_dir() / "manuscripts"; }
fs::path exports_dir() { return data_dir() / "exports"; }
fs::path templates_dir() { return g_backend / "app" / "templates"; }
fs::path static_dir() { return g_backend / "app" / "static"; }
fs::path hunspell_dir() { return g_project / "runtime" / "hunspell"; }

}  // namespace skribon::paths
