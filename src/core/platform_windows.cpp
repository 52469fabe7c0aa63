// The order matters: winsock2.h before windows.h (or that brings in the old winsock), and
// shellapi.h after it, whose types it uses.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <io.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <random>

#include "core/arguments.hpp"
#include "core/platform.hpp"
#include "core/process.hpp"

namespace skribon::platform {

namespace fs = std::filesystem;

// The UTF-8 name goes through a u8string path to reach the wide form _wgetenv wants; the wide
// value comes back as UTF-8 through path_to_utf8, and an unset variable gives "".
std::string env_utf8(const char* name) {
    std::wstring wide =
        fs::path(std::u8string(name, name + std::char_traits<char>::length(name))).wstring();
    const wchar_t* v = ::_wgetenv(wide.c_str());
    return v ? path_to_utf8(fs::path(v)) : "";
}

std::vector<std::string> arguments_utf8(int argc, char** argv) {
    int count = 0;
    // argv is ignored when the wide command line parses, so arguments outside the ANSI code page
    // keep their characters; the block from CommandLineToArgvW must be freed with LocalFree.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Only when parsing fails does the C runtime's argv stand in.
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(path_to_utf8(fs::path(wide[i])));
    ::LocalFree(wide);
    return out;
}

namespace {
// The last system error as errno, for callers that describe failures by errno.
void keep_error() {
    // system_category's default_error_condition maps the Windows code to the generic errno value,
    // where a mapping exists.
    errno = std::error_code(static_cast<int>(::GetLastError()), std::system_category())
                .default_error_condition()
                .value();
}
}  // namespace

bool sync_file(const fs::path& file) {
    // FlushFileBuffers needs a handle with write access; the share flags let this open succeed
    // while other handles to the file stay open.
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        keep_error();
        return false;
    }
    bool ok = ::FlushFileBuffers(h);
    if (!ok) keep_error();
    ::CloseHandle(h);
    return ok;
}

// Always succeeds without touching the disk; rename_over's write-through flag takes the place of
// the folder flush done on POSIX.
bool sync_directory(const fs::path&) { return true; }

void rename_over(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // Written through: the rename is on the disk when this returns, as a folder flush gives on
    // Linux.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ec.clear();
    else
        ec = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

bool copy_file_times(const fs::path& from, const fs::path& to) {
    // FILE_READ_ATTRIBUTES is enough for GetFileTime, and FILE_SHARE_DELETE lets it open a source
    // that another process has open for deleting.
    HANDLE src = ::CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (src == INVALID_HANDLE_VALUE) return false;
    FILETIME access, write;
    // The creation time is passed as nullptr here and to SetFileTime, so only access and write
    // times are copied and the target keeps its own creation time.
    bool ok = ::GetFileTime(src, nullptr, &access, &write);
    ::CloseHandle(src);
    if (!ok) return false;
    HANDLE dst =
        ::CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (dst == INVALID_HANDLE_VALUE) return false;
    ok = ::SetFileTime(dst, nullptr, &access, &write);
    ::CloseHandle(dst);
    return ok;
}

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr int DISK_QUOTA_EXCEEDED = 1295;

bool is_disk_full(const std::error_code& ec) {
    // The Windows codes for a full disk or exceeded quota are tested raw first, then the generic
    // errno values are tested for codes from other categories.
    if (ec.category() == std::system_category() &&
        (ec.value() == ERROR_DISK_FULL || ec.value() == ERROR_HANDLE_DISK_FULL ||
         ec.value() == DISK_QUOTA_EXCEEDED))
        return true;
    int err = ec.default_error_condition().value();
    return err == ENOSPC || err == EFBIG;
}

void FileLock::release() {
    // Closing the handle releases the lock.
    if (handle_ != INVALID) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = INVALID;
}

namespace {
// OPEN_ALWAYS from create_and_wait makes the file if needed; OPEN_EXISTING from probe reports a
// missing file as kCannotOpen.
HANDLE open_lock_file(const fs::path& file, DWORD disposition) {
    // Shared for deleting, so the folder holding it can be removed by whoever finds it stale.
    return ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool lock_whole(HANDLE h, DWORD flags) {
    // A zeroed OVERLAPPED starts the range at offset 0; with MAXDWORD as both length halves the
    // lock covers the whole file at any size.
    OVERLAPPED at{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call blocks until the lock is free.
    return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &at);
}
}  // namespace

FileLock FileLock::create_and_wait(const fs::path& file) {
    FileLock lock;
    HANDLE h = open_lock_file(file, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return lock;
    // The lock lasts as long as the handle; release closes it.
    lock_whole(h, 0);
    lock.handle_ = reinterpret_cast<std::intptr_t>(h);
    return lock;
}

FileLock::Probe FileLock::probe(const fs::path& file) {
    HANDLE h = open_lock_file(file, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return Probe::kCannotOpen;
    // A lock taken here is released again when the handle closes.
    bool free = lock_whole(h, LOCKFILE_FAIL_IMMEDIATELY);
    ::CloseHandle(h);
    return free ? Probe::kFree : Probe::kHeld;
}

namespace {
// A new temporary folder or file (`make` returns false when the name exists already).
template <class Make>
fs::path make_temp(std::string_view prefix, Make make) {
    // sizeof LETTERS - 1 leaves out the terminating NUL, so each of the six characters is one of
    // 36 and a name has about 2.2 billion choices.
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 rng(seed());
    std::error_code ec;
    // The non-throwing overload: no usable temporary folder gives an empty path instead of an
    // exception.
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    // Up to 100 names are tried, and only a name that exists already leads to another try; any
    // other error ends the search with an empty path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 6; ++i) name += LETTERS[rng() % (sizeof LETTERS - 1)];
        fs::path path = base / path_from_utf8(name);
        if (make(path)) return path;
        DWORD err = ::GetLastError();
        if (err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS) return {};
    }
    return {};
}
}  // namespace

fs::path make_temp_dir(std::string_view prefix) {
    // CreateDirectoryW reports a taken name as ERROR_ALREADY_EXISTS, which make_temp retries.
    return make_temp(prefix,
                     [](const fs::path& p) { return ::CreateDirectoryW(p.c_str(), nullptr) != 0; });
}

fs::path make_temp_file(std::string_view prefix) {
    return make_temp(prefix, [](const fs::path& p) {
        // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken; only the name is
        // returned, and the empty file stays.
        HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        ::CloseHandle(h);
        return true;
    });
}

std::tm utc_time(std::time_t t) {
    std::tm tm{};
    ::gmtime_s(&tm, &t);
    return tm;
}

std::tm local_time(std::time_t t) {
    std::tm tm{};
    ::localtime_s(&tm, &t);
    return tm;
}

bool wait_ready(Socket sock, Ready what, int limit_ms) {
    if (limit_ms <= 0) return false;
    // POLLRDNORM and POLLWRNORM are the normal-data read and write conditions WSAPoll accepts for
    // these waits.
    WSAPOLLFD p{static_cast<SOCKET>(sock),
                static_cast<SHORT>(what == Ready::kRead ? POLLRDNORM : POLLWRNORM), 0};
    // SOCKET_ERROR is negative, so an error gives false like a timeout.
    return ::WSAPoll(&p, 1, limit_ms) > 0;
}

long send_some(Socket sock, const char* data, std::size_t size) {
    // send takes an int length, so each call is capped at 0x40000000 bytes: a 3 GiB buffer is sent
    // 0x40000000 bytes at a time, and the count returned tells how far this call got.
    int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    return ::send(static_cast<SOCKET>(sock), data, chunk, 0);
}

long recv_some(Socket sock, char* data, std::size_t size) {
    int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    return ::recv(static_cast<SOCKET>(sock), data, chunk, 0);
}

void shutdown_and_close(Socket sock) {
    ::shutdown(static_cast<SOCKET>(sock), SD_BOTH);
    ::closesocket(static_cast<SOCKET>(sock));
}

namespace {
// ShellExecuteW returns an HINSTANCE that only carries a status code, so it is compared as an
// integer.
bool shell_open(const std::wstring& target) {
    auto r = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return r > 32;  // the documented success threshold
}
}  // namespace

bool open_in_file_manager(const fs::path& dir) { return shell_open(dir.wstring()); }

bool open_in_default_browser(const std::string& url) {
    // The UTF-8 address is widened through a path so ShellExecuteW gets it intact.
    return shell_open(path_from_utf8(url).wstring());
}

// The system heap needs no tuning: it keeps its own low-fragmentation pools per size.
void tune_allocator_for_server() {}

// Hands the heap's unused memory back to the system.
void return_free_memory() { ::_heapmin(); }

namespace {
std::atomic<void (*)()> g_stop_handler{nullptr};

// Console events arrive on a thread of their own; exchange to nullptr lets the stop handler run at
// most once when several events come.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (auto h = g_stop_handler.exchange(nullptr)) h();
            // FALSE passes the event on to the next handler, the last being the default that ends
            // the process.
            return FALSE;  // the default reaction ends the process
        default:
            return FALSE;
    }
}
}  // namespace

void on_stop_request(void (*handler)()) {
    // TRUE adds the handler to the process's list instead of removing it.
    g_stop_handler = handler;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

// _write on descriptor 2 is unbuffered, so the words reach stderr before the process ends;
// std::_Exit runs only if TerminateProcess returns.
void die_now(std::string_view last_words) {
    ::_write(2, last_words.data(), static_cast<unsigned>(last_words.size()));
    ::TerminateProcess(::GetCurrentProcess(), 137);
    std::_Exit(137);
}

namespace {
std::wstring wide(std::string_view utf8) { return path_from_utf8(utf8).wstring(); }

bool same_name(std::wstring_view a, std::wstring_view b) {
    // The TRUE argument ignores case, so "Path" and "PATH" count as the same name.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The parent's environment block changed by `changes` (names compare without case, as
// Windows does); entries are NUL-terminated, the block ends with one more.
std::wstring environment_block(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    std::wstring block;
    wchar_t* env = ::GetEnvironmentStringsW();
    // A null block from GetEnvironmentStringsW skips the loop and leaves only the set entries.
    for (const wchar_t* e = env; e && *e; e += std::wcslen(e) + 1) {
        std::wstring_view entry(e);
        // "=C:=C:\\folder" entries (a drive's current folder) start with their own '='.
        std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
        bool changed = false;
        for (const auto& [n, v] : changes) changed = changed || same_name(wide(n), name);
        if (!changed) block.append(entry) += L'\0';
    }
    if (env) ::FreeEnvironmentStringsW(env);
    // Set entries go after the kept ones; the final extra NUL ends the block.
    for (const auto& [n, v] : changes)
        if (v) block.append(wide(n + "=" + *v)) += L'\0';
    return block += L'\0';
}

HANDLE open_for_child(const fs::path& file) {
    // The handle is inheritable so the child can use it as a standard stream; CREATE_ALWAYS
    // truncates an existing file.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

Process Process::start(const std::vector<std::string>& argv, const SpawnOptions& options,
                       std::string& error) {
    Process p;
    std::string line;
    // CreateProcessW takes a single command line, so each argument is quoted for Windows' parser
    // and joined with single spaces.
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + quote_windows_argument(a);
    std::wstring command = wide(line);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    bool redirected =
        options.discard_output || !options.stdout_file.empty() || !options.stderr_file.empty();
    if (redirected) {
        auto open = [&](const fs::path& file) {
            if (options.discard_output) return open_for_child(L"NUL");
            return file.empty() ? INVALID_HANDLE_VALUE : open_for_child(file);
        };
        out = open(options.stdout_file);
        err = open(options.stderr_file);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // STARTF_USESTDHANDLES takes all three handles, so streams not redirected get the parent's
        // own.
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out != INVALID_HANDLE_VALUE ? out : ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = err != INVALID_HANDLE_VALUE ? err : ::GetStdHandle(STD_ERROR_HANDLE);
    }
    std::wstring env;
    // With no changes the block stays empty and the child inherits the parent's environment via
    // nullptr.
    if (!options.env.empty()) env = environment_block(options.env);

    PROCESS_INFORMATION info{};
    // A null application name makes Windows take the program from the command line's first token;
    // CreateProcessW may write into the command buffer, hence command.data(). Handles are
    // inherited only when streams are redirected.
    BOOL ok = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, redirected ? TRUE : FALSE,
                               CREATE_UNICODE_ENVIRONMENT, env.empty() ? nullptr : env.data(),
                               nullptr, &startup, &info);
    // Read before the CloseHandle calls below can overwrite the last error.
    DWORD code = ::GetLastError();
    // The child holds its own copies of the inherited handles, so the parent closes its ones
    // whether or not the start succeeded.
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) ::CloseHandle(err);
    if (!ok) {
        error = std::system_category().message(static_cast<int>(code));
        return p;
    }
    ::CloseHandle(info.hThread);
    p.handle_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    p.id_ = static_cast<long>(info.dwProcessId);
    return p;
}

std::optional<int> Process::wait(int limit_ms) {
    if (status_ || !started()) return status_;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // A negative limit waits INFINITE.
    DWORD r = ::WaitForSingleObject(h, limit_ms < 0 ? INFINITE : static_cast<DWORD>(limit_ms));
    if (r == WAIT_TIMEOUT) return std::nullopt;
    DWORD code = 0;
    // A failed wait or unreadable exit code is cached as -1.
    if (r != WAIT_OBJECT_0 || !::GetExitCodeProcess(h, &code)) return status_ = -1;
    return status_ = static_cast<int>(code);
}

// Ends the child at once, as kill() does, with exit code 1.
void Process::request_stop() { kill(); }

void Process::kill() {
    if (started() && !status_) ::TerminateProcess(reinterpret_cast<HANDLE>(handle_), 1);
}

void Process::abandon() {
    // Closing the handle leaves the child running; Windows keeps no zombie, so nothing waits for
    // it.
    if (started()) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = INVALID;
}

void* load_module(const fs::path& file, std::string& error) {
    // Error text comes from GetLastError through system_category's messages.
    HMODULE m = ::LoadLibraryW(file.c_str());
    if (!m) error = std::system_category().message(static_cast<int>(::GetLastError()));
    return reinterpret_cast<void*>(m);
}

void* module_symbol(void* module, const char* name) {
    // Returns nullptr when the module exports no such name.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace skribon::platform
