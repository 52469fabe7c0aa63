// A program for the process tests. It prints each argument in brackets on its own line, then
// "NAME=value" for --show=NAME ("NAME unset" when the variable is not set), writes one line to
// stderr, sleeps for --sleep-ms=N and exits with --exit=N. On Windows the arguments are read as
// the system's own parser splits the command line, so the quoting is what is tested.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#endif

namespace {
#ifdef _WIN32
std::string utf8(const wchar_t* wide) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), size, nullptr, nullptr);
    s.resize(s.size() - 1);  // the terminating NUL
    return s;
}
#endif

std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc, (void)argv;
    int n = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    std::vector<std::string> out;
    for (int i = 1; i < n; ++i) out.push_back(utf8(wide[i]));
    ::LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}
// A variable's value as UTF-8 (Windows would hand a narrow one over in the ANSI code page).
const char* env_value(const std::string& name, std::string& buffer) {
#ifdef _WIN32
    std::wstring wide(name.begin(), name.end());  // the tests' names are ASCII
    const wchar_t* v = ::_wgetenv(wide.c_str());
    if (!v) return nullptr;
    buffer = utf8(v);
    return buffer.c_str();
#else
    (void)buffer;
    return std::getenv(name.c_str());
#endif
}
}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    ::_setmode(::_fileno(stdout), _O_BINARY);  // lines end as on Linux, so outputs compare
#endif
    int status = 0;
    for (const auto& a : arguments(argc, argv)) {
        std::printf("[%s]\n", a.c_str());
        if (a.rfind("--show=", 0) == 0) {
            std::string name = a.substr(7);
            std::string buffer;
            const char* v = env_value(name, buffer);
            std::printf(v ? "%s=%s\n" : "%s unset\n", name.c_str(), v ? v : "");
        } else if (a.rfind("--sleep-ms=", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a.substr(11))));
        } else if (a.rfind("--exit=", 0) == 0) {
            status = std::stoi(a.substr(7));
        }
    }
    std::fprintf(stderr, "konec\n");
    return status;
}
