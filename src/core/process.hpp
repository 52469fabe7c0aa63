#pragma once
// Child processes and the default browser, the part of the system layer that starts other
// programs (platform_posix.cpp and platform_windows.cpp implement it).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skribon::platform {

// A program started as a child process, without a shell: argv[0] is looked up on the PATH
// when it names no folder. The child inherits the environment, changed by `env`: a name with a
// value sets it, a name with none removes it.
struct SpawnOptions {
    std::filesystem::path stdout_file;  // empty: the parent's own stream
    std::filesystem::path stderr_file;
    bool discard_output = false;  // both streams to the null device (over the two files)
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

class Process {
  public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child still running is left running (and reaped once it ends).
    ~Process() { abandon(); }

    // Not started() when the program cannot be run; `error` then says why.
    static Process spawn(const std::vector<std::string>& argv, const SpawnOptions& options,
                         std::string& error);
    bool started() const { return handle_ != INVALID; }
    long id() const { return id_; }
    // Waits at most `limit_ms` (negative: as long as it takes) for the child to end. Its exit
    // status, -1 when a signal ended it; nothing while it still runs.
    std::optional<int> wait(int limit_ms = -1);
    // Asks the child to end (SIGTERM; Windows has no such request for a program with no
    // console window of its own, so it ends it as kill() does).
    void request_stop();
    // Ends the child at once.
    void kill();

  private:
    // The system's half of spawn(), given at least the program.
    static Process start(const std::vector<std::string>& argv, const SpawnOptions& options,
                         std::string& error);
    void abandon();
    static constexpr std::intptr_t INVALID = -1;
    std::intptr_t handle_ = INVALID;  // the pid, or the process handle
    long id_ = 0;
    std::optional<int> status_;
};

// One argument quoted so that Windows' command-line parsing (CommandLineToArgvW, the C
// runtime's) gives it back unchanged; plain arguments stay as they are.
std::string quote_windows_argument(std::string_view arg);

// Opens an address in the system's default browser, without waiting for it; false when that
// cannot be started.
bool open_in_default_browser(const std::string& url);

}  // namespace skribon::platform
