#pragma once
// What the operating system does differently on Linux and on Windows, behind one interface:
// paths from UTF-8, durable writes and renames, file locks, temporary folders, file times,
// socket details, stop requests and loading the window's module. platform_posix.cpp and
// platform_windows.cpp implement it; nothing else includes a system header for these.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace skribon::platform {

// Paths. On Windows a path made from a narrow std::string is read in the ANSI code page, so
// a folder with Czech letters would be misread: every path built from UTF-8 goes through here.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);
// An environment variable as UTF-8 (Windows keeps it in UTF-16); empty when unset.
std::string env_utf8(const char* name);

// Durable writes. A file's contents on the disk; false when that fails (errno or the system's
// error is then set).
bool sync_file(const std::filesystem::path& file);
// The entries of a folder (a rename in it) on the disk. Windows has no such flush: its renames
// are written through instead, and this returns true.
bool sync_directory(const std::filesystem::path& dir);
// Moves `from` over `to`, replacing it in one step.
void rename_over(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& ec);
// Gives `to` the access and modification times of `from`; false when that fails.
bool copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to);
// Whether a system error means the disk (or the writer's quota) is full.
bool is_disk_full(const std::error_code& ec);

// An exclusive lock on a file, held while the object lives (released when the process ends,
// however it ends).
class FileLock {
  public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    // Creates `file` if needed and waits for its lock; an empty lock when it cannot be opened.
    static FileLock create_and_wait(const std::filesystem::path& file);
    enum class Probe { kFree, kHeld, kCannotOpen };
    // Whether an existing file's lock is held by anyone now (it is not kept).
    static Probe probe(const std::filesystem::path& file);

    bool held() const { return handle_ != INVALID; }
    void release();

  private:
    static constexpr std::intptr_t INVALID = -1;
    std::intptr_t handle_ = INVALID;
};

// A new private folder in the system's temporary folder, named `prefix` and a random suffix;
// empty when none can be made.
std::filesystem::path make_temp_dir(std::string_view prefix);

// A new empty file in the system's temporary folder, named `prefix` and a random suffix; empty
// when none can be made.
std::filesystem::path make_temp_file(std::string_view prefix);

// Calendar time in UTC and in the local zone.
std::tm utc_time(std::time_t t);
std::tm local_time(std::time_t t);

// Sockets as the HTTP library hands them over (an int on Linux, a SOCKET on Windows).
using Socket = std::uintptr_t;
enum class Ready { kRead, kWrite };
// Waits until `sock` is ready to read or write, at most `limit_ms`; false on timeout or error.
bool wait_ready(Socket sock, Ready what, int limit_ms);
// One send or receive, retried when a signal interrupts it; a closed peer is an error, never a
// signal. The byte count, or -1.
long send_some(Socket sock, const char* data, std::size_t size);
long recv_some(Socket sock, char* data, std::size_t size);
// The numeric address and port of either end of a connected socket.
void socket_address(Socket sock, bool peer, std::string& ip, int& port);
void shutdown_and_close(Socket sock);

// Sets the allocator up for a server whose requests build large, short-lived structures.
void tune_allocator_for_server();
// Hands memory the allocator keeps free back to the system (after a large request).
void return_free_memory();

// Shows a folder in the system's file manager, without waiting for it; false when that cannot
// be started.
bool open_in_file_manager(const std::filesystem::path& dir);

// Calls `handler` once when the program is asked to stop (Ctrl+C, the terminal or session
// closing, a termination request); afterwards the default reaction ends the process.
void on_stop_request(void (*handler)());

// Ends the process at once, as a power cut would: nothing flushed or unwound. `last_words` go
// to stderr unbuffered first.
[[noreturn]] void die_now(std::string_view last_words);

// A loadable module (the window). `symbol` returns null when the module lacks it; `error` says
// why loading failed.
void* load_module(const std::filesystem::path& file, std::string& error);
void* module_symbol(void* module, const char* name);

}  // namespace skribon::platform
