#include "core/files.hpp"

#include <fstream>
#include <system_error>

namespace skribon::files {

namespace fs = std::filesystem;

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

std::optional<std::string> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    // One read of the known size: a novel's file a character at a time costs milliseconds.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

}  // namespace skribon::files
