/*
 * POSIX side of the platform layer: text from the environment and command line passed through as
 * bytes, file flushes and timestamp copies, whole-file locks through flock, temporary names from
 * mkdtemp and mkstemp, socket calls that restart after EINTR, desktop opening through xdg-open,
 * glibc heap tuning, stop-signal hooks, child processes through posix_spawnp, and modules through
 * dlopen. Process keeps the child's pid in handle_ and caches its exit status in status_ once wait
 * reaps it. request_stop, kill and abandon each check that cache, so a pid that has been reaped is
 * not signalled or waited on again. Abandoned children, and each xdg-open, are reaped by detached
 * threads.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "core/arguments.hpp"
#include "core/platform.hpp"
#include "core/process.hpp"

// POSIX has programs declare this themselves; Process::start and xdg_open pass it on as the
// child's environment.
extern char** environ;

namespace skribon::platform {

namespace fs = std::filesystem;

// An unset variable and one set to nothing both come back as an empty string.
std::string env_utf8(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// On POSIX the arguments already arrive as the system's bytes, so they are copied unchanged.
std::vector<std::string> arguments_utf8(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

namespace {
// errno is saved across close so that after a failed fsync the caller sees fsync's error and not
// whatever close left behind.
bool sync_path(const fs::path& p, int flags) {
    int fd = ::open(p.c_str(), O_RDONLY | flags);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}
}  // namespace

bool sync_file(const fs::path& file) { return sync_path(file, 0); }

// O_DIRECTORY makes the open fail for anything that is not a directory, so a wrong path reports
// false instead of flushing a file.
bool sync_directory(const fs::path& dir) { return sync_path(dir, O_DIRECTORY); }

void rename_over(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::rename(from, to, ec);
}

// Copies access and modification times with their nanoseconds; flags 0 follows a symlink at `to`
// to its target.
bool copy_file_times(const fs::path& from, const fs::path& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return false;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

// default_error_condition maps the code to its generic errno value, so a system_category code and
// a generic_category code for the same errno test alike.
bool is_disk_full(const std::error_code& ec) {
    int err = ec.default_error_condition().value();
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

void FileLock::release() {
    if (handle_ != INVALID) ::close(static_cast<int>(handle_));
    handle_ = INVALID;
}

// The descriptor stays open in the returned lock: an flock lock belongs to the open file, so it
// lasts until release closes it. On an open failure the lock keeps INVALID.
FileLock FileLock::create_and_wait(const fs::path& file) {
    FileLock lock;
    int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return lock;
    ::flock(fd, LOCK_EX);
    lock.handle_ = fd;
    return lock;
}

// No O_CREAT, so a lock file that does not exist yet gives kCannotOpen. A successful probe lock is
// dropped again by the close.
FileLock::Probe FileLock::probe(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return Probe::kCannotOpen;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free ? Probe::kFree : Probe::kHeld;
}

fs::path make_temp_dir(std::string_view prefix) {
    // temp_directory_path here is the throwing overload; mkdtemp replaces the six X's in place,
    // which is why the pattern is a writable std::string.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

fs::path make_temp_file(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // The file is created with mode 0600 and stays on disk after the close; only its name is
    // returned, or an empty path on failure.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    ::close(fd);
    return pattern;
}

std::tm utc_time(std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

std::tm local_time(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

bool wait_ready(Socket sock, Ready what, int limit_ms) {
    // A zero or negative limit returns false without polling.
    if (limit_ms <= 0) return false;
    pollfd p{static_cast<int>(sock), static_cast<short>(what == Ready::kRead ? POLLIN : POLLOUT),
             0};
    for (;;) {
        int r = ::poll(&p, 1, limit_ms);
        if (r > 0) return true;
        // Only EINTR restarts the poll, and it restarts with the full limit_ms; a timeout or any
        // other error returns false.
        if (r == 0 || errno != EINTR) return false;
    }
}

long send_some(Socket sock, const char* data, std::size_t size) {
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into -1 with EPIPE instead of a SIGPIPE that
        // would end the process.
        ssize_t n = ::send(static_cast<int>(sock), data, size, MSG_NOSIGNAL);
        if (n >= 0 || errno != EINTR) return n;
    }
}

long recv_some(Socket sock, char* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(static_cast<int>(sock), data, size, 0);
        if (n >= 0 || errno != EINTR) return n;
    }
}

void shutdown_and_close(Socket sock) {
    ::shutdown(static_cast<int>(sock), SHUT_RDWR);
    ::close(static_cast<int>(sock));
}

namespace {
// Hands `target` (a folder or an address) to the desktop's opener.
bool xdg_open(std::string target) {
    // posix_spawnp wants writable char* arguments, hence the local array and `target` taken by
    // value.
    char opener[] = "xdg-open";
    char* argv[] = {opener, target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
    // xdg-open hands the target over and ends; it is reaped so no zombie stays.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
}  // namespace

bool open_in_file_manager(const fs::path& dir) { return xdg_open(dir.string()); }

bool open_in_default_browser(const std::string& url) { return xdg_open(url); }

void tune_allocator_for_server() {
    // Two heaps for all workers, not one per thread: each thread's own would keep a page's
    // working memory apiece until the trim, and a request landing on another worker would
    // start cold. Not one either: a page's spelling runs beside the rest of its analyses, and
    // two threads sharing one heap wait on its lock (about a sixth of the page's time).
    ::mallopt(M_ARENA_MAX, 2);
    // Freed memory stays with the process between requests (the idle trim hands it back):
    // with the allocator's own thresholds a novel's page gave back and faulted in again some
    // 15,000 pages per request, a fifth of its time in the kernel.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// Gives every free page the heap can release back to the system, with no padding kept at the top.
void return_free_memory() { ::malloc_trim(0); }

namespace {
// Atomic because the signal handler reads it while on_stop_request may be writing it.
std::atomic<void (*)()> g_stop_handler{nullptr};
}  // namespace

// The handler runs once per signal; then the default action is restored and the signal raised
// again, so the process still ends as that signal would end it.
void on_stop_request(void (*handler)()) {
    g_stop_handler = handler;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, [](int s) {
            if (auto h = g_stop_handler.load()) h();
            std::signal(s, SIG_DFL);
            std::raise(s);
        });
}

// Writes straight to descriptor 2 with no buffering, then kills itself; _exit runs only if kill
// returns.
void die_now(std::string_view last_words) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, last_words.data(), last_words.size());
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

Process Process::start(const std::vector<std::string>& argv, const SpawnOptions& options,
                       std::string& error) {
    Process p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // discard_output wins over both files; an empty file path adds no action, so that stream stays
    // the parent's.
    auto redirect = [&](int fd, const fs::path& file) {
        if (options.discard_output)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
        else if (!file.empty())
            posix_spawn_file_actions_addopen(&actions, fd, file.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    redirect(STDOUT_FILENO, options.stdout_file);
    redirect(STDERR_FILENO, options.stderr_file);

    // The environment: the parent's, less the names changed, then the values set.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool changed = false;
        // A name counts as changed whether the pair sets or removes it: {"LANG", nullopt} drops
        // LANG, {"LANG", "C"} drops it and then appends LANG=C after the parent's entries.
        for (const auto& [n, v] : options.env) changed = changed || n == name;
        if (!changed) entries.emplace_back(entry);
    }
    for (const auto& [n, v] : options.env)
        if (v) entries.push_back(n + "=" + *v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Copied because posix_spawnp takes non-const char*; `args` and `entries` must outlive the
    // spawn call, since envp and cargv point into them.
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number itself rather than setting errno, so rc is the
        // value to describe.
        error = std::generic_category().message(rc);
        return p;
    }
    p.handle_ = pid;
    p.id_ = pid;
    return p;
}

std::optional<int> Process::wait(int limit_ms) {
    if (status_ || !started()) return status_;
    auto pid = static_cast<pid_t>(handle_);
    // A child ended by a signal gets status -1; decode caches the status so later waits return it
    // at once.
    auto decode = [this](int raw) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    };
    int raw = 0;
    if (limit_ms < 0) {
        while (::waitpid(pid, &raw, 0) < 0)
            if (errno != EINTR) return status_ = -1;
        return decode(raw);
    }
    // waitpid has no timeout: the child is looked at every few milliseconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        pid_t r = ::waitpid(pid, &raw, WNOHANG);
        if (r == pid) return decode(raw);
        if (r < 0 && errno != EINTR) return status_ = -1;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Process::request_stop() {
    // A cached status means the pid was already reaped and may belong to another process by now,
    // so nothing is sent.
    if (started() && !status_) ::kill(static_cast<pid_t>(handle_), SIGTERM);
}

void Process::kill() {
    if (started() && !status_) ::kill(static_cast<pid_t>(handle_), SIGKILL);
}

// A child whose status is cached was reaped already and needs no thread; either way handle_
// becomes INVALID, so started() is false and the destructor's call does nothing more.
void Process::abandon() {
    if (started() && !status_) {
        // Reaped in the background, so no zombie stays behind.
        std::thread([pid = static_cast<pid_t>(handle_)] {
            int raw = 0;
            ::waitpid(pid, &raw, 0);
        }).detach();
    }
    handle_ = INVALID;
}

void* load_module(const fs::path& file, std::string& error) {
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text;
    // RTLD_LOCAL keeps the module's symbols out of lookups by modules loaded later.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = ::dlerror();
    return handle;
}

// Returns nullptr when the module has no such symbol.
void* module_symbol(void* module, const char* name) { return ::dlsym(module, name); }

}  // namespace skribon::platform
