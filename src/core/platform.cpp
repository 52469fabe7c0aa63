// The parts of the system layer that read the same on both systems.
#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "core/platform.hpp"
#include "core/process.hpp"

namespace skribon::platform {

namespace fs = std::filesystem;

namespace {
#ifdef _WIN32
using NativeSocket = SOCKET;
using AddressLength = int;
#else
using NativeSocket = int;
using AddressLength = socklen_t;
#endif
}  // namespace

// The bytes are taken as UTF-8 code units, so the path never passes through the narrow-string
// conversion of the system's code page.
fs::path path_from_utf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// u8string gives the path's text in UTF-8, whatever the system's native encoding is.
std::string path_to_utf8(const fs::path& path) {
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// The moved-from lock is left INVALID, so its destructor releases nothing and only one object owns
// the handle.
FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // The lock this object held is released before the other's handle is taken over.
        release();
        handle_ = other.handle_;
        other.handle_ = INVALID;
    }
    return *this;
}

Process::Process(Process&& other) noexcept
    : handle_(other.handle_), id_(other.id_), status_(other.status_) {
    other.handle_ = INVALID;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The process this object held is abandoned first. The moved-from object keeps its id and
        // status but no handle.
        abandon();
        handle_ = other.handle_;
        id_ = other.id_;
        status_ = other.status_;
        other.handle_ = INVALID;
    }
    return *this;
}

Process Process::spawn(const std::vector<std::string>& argv, const SpawnOptions& options,
                       std::string& error) {
    // An empty argv returns a default Process with an error message and never reaches start.
    if (argv.empty()) {
        error = "no program";
        return {};
    }
    return start(argv, options, error);
}

std::string quote_windows_argument(std::string_view arg) {
    // Arguments without a space, tab, newline, vertical tab or quote pass as they are. An empty
    // one is quoted so that it still counts as an argument.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(arg);
    // Backslashes are literal except before a quote (or the closing quote), where they are
    // doubled so the quote keeps its meaning.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A quote gets its preceding backslashes doubled plus one more to escape it, so a\"b
        // becomes "a\\\"b".
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// When the call fails, ip and port are left as they were. For a family other than IPv4 or IPv6, ip
// becomes empty and port is unchanged.
void socket_address(Socket sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    AddressLength len = sizeof addr;
    auto native = static_cast<NativeSocket>(sock);
    int rc = peer ? ::getpeername(native, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getsockname(native, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) return;
    // INET6_ADDRSTRLEN holds the text form of either family, and the zeroed buffer leaves ip empty
    // when neither branch writes it.
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    ip = buf;
}

}  // namespace skribon::platform
