#include "app/data_folder.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "store/paths.hpp"

extern char** environ;

namespace skribon::data_folder {

std::string location() {
    auto u8 = paths::data_dir().u8string();
    return std::string(u8.begin(), u8.end());
}

bool open_in_file_manager() {
    std::string dir = paths::data_dir().string();
    char opener[] = "xdg-open";
    char* argv[] = {opener, dir.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
    // xdg-open hands the folder to the file manager and ends; it is reaped so no zombie stays.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace skribon::data_folder
