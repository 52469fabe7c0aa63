// A stand-in browser for the tests. It writes its arguments, one a line, and then the status of
// its answer from the first address among them, to the file $SKRIBON_FAKE_BROWSER_LOG (whole,
// through a rename), and stays open, as a browser window does, until a file of the log's name
// plus ".close" appears (a minute at most).
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const char* log = std::getenv("SKRIBON_FAKE_BROWSER_LOG");
    if (!log) return 2;
    std::filesystem::path log_file = log, part = log_file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary);
        std::string url;
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            out << arg << "\n";
            auto at = arg.find("http://");
            if (url.empty() && at != std::string::npos) url = arg.substr(at + 7);
        }
        if (!url.empty()) {
            auto slash = url.find('/');
            std::string host_port = url.substr(0, slash);
            std::string path = slash == std::string::npos ? "/" : url.substr(slash);
            auto colon = host_port.rfind(':');
            httplib::Client cli(host_port.substr(0, colon), std::stoi(host_port.substr(colon + 1)));
            cli.set_read_timeout(30);
            auto res = cli.Get(path);
            out << "status " << (res ? res->status : -1) << "\n";
        }
    }
    std::filesystem::rename(part, log_file);
    std::filesystem::path close_file = log_file;
    close_file += ".close";
    for (int i = 0; i < 3000 && !std::filesystem::exists(close_file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
