#pragma once
// File-system failures told in Czech, so a full disk reads as a full disk and not as an English
// system message.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/platform.hpp"

namespace skribon {

inline bool is_disk_full(const std::error_code& ec) { return platform::is_disk_full(ec); }
inline bool is_disk_full(int err) {
    return is_disk_full(std::error_code(err, std::generic_category()));
}

inline std::string describe_io_error(int err) {
    if (is_disk_full(err)) return "na disku není dost volného místa";
    switch (err) {
        case EACCES:
        case EPERM:
            return "chybí oprávnění k zápisu";
        case EROFS:
            return "disk je jen pro čtení";
        case ENAMETOOLONG:
            return "název souboru je příliš dlouhý";
        case ENOENT:
            return "soubor nebo adresář neexistuje";
        case EIO:
            return "chyba čtení nebo zápisu na disk";
        default:
            return std::generic_category().message(err);
    }
}

// Free space an ordinary program may still use on the file system holding `path`; none when it
// cannot be told.
inline std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path) {
    std::error_code ec;
    auto space = std::filesystem::space(path, ec);
    if (ec) return std::nullopt;
    return space.available;
}

// Below this much free space a failed write is taken for a full disk, whatever the library that
// failed (the zip, PDF or conversion libraries report no cause) called it: what was being written
// has been removed again by then, so the space a failed write found is not zero any more.
inline constexpr std::uint64_t LOW_DISK_BYTES = 64ull * 1024 * 1024;

inline std::string describe_io_error(const std::error_code& ec) {
    if (is_disk_full(ec)) return describe_io_error(ENOSPC);
    // A system error (on Windows its own numbering) is described by its portable meaning.
    return ec.category() == std::generic_category() || ec.category() == std::system_category()
               ? describe_io_error(ec.default_error_condition().value())
               : ec.message();
}

}  // namespace skribon
