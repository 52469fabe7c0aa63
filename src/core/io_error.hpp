#pragma once
// File-system failures told in Czech, so a full disk reads as a full disk and not as an English
// system message.
#include <cerrno>
#include <string>
#include <system_error>

namespace skribon {

inline bool is_disk_full(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

inline std::string describe_io_error(int err) {
    if (is_disk_full(err)) return "na disku není dost volného místa";
    switch (err) {
        case EACCES:
        case EPERM: return "chybí oprávnění k zápisu";
        case EROFS: return "disk je jen pro čtení";
        case ENAMETOOLONG: return "název souboru je příliš dlouhý";
        case ENOENT: return "soubor nebo adresář neexistuje";
        case EIO: return "chyba čtení nebo zápisu na disk";
        default: return std::generic_category().message(err);
    }
}

inline std::string describe_io_error(const std::error_code& ec) {
    return ec.category() == std::generic_category() || ec.category() == std::system_category()
               ? describe_io_error(ec.value())
               : ec.message();
}

}  // namespace skribon
