/*
 * Reads whole files in two failure styles: read_all throws a Czech SkribonError naming the file,
 * and read_bytes returns nullopt. Both share read_whole, which first reports the path to an
 * optional observer. The file also provides an overwriting copy, a removal that ignores errors,
 * and a size-and-time stamp of a file.
 */
#include "core/files.hpp"

#include <atomic>
#include <fstream>
#include <system_error>

#include "core/error.hpp"
#include "core/platform.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace skribon::files {

namespace fs = std::filesystem;

namespace {

// Atomic, so observe_reads can swap it while other threads read; null means no observer.
std::atomic<ReadObserver> observer{nullptr};

enum class Failure { None, Open, Read };

std::string read_whole(const fs::path& p, Failure& failure) {
    failure = Failure::None;
    if (ReadObserver o = observer.load()) o(p);
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        failure = Failure::Open;
        return {};
    }
    // One read of the known size: a novel's file a character at a time costs milliseconds.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string bytes;
    // tellg gives -1 when the position is unknown; that counts as a read failure.
    if (size < 0) {
        failure = Failure::Read;
        return bytes;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file gives an empty string with no read and no failure.
    if (size > 0 && !in.read(bytes.data(), size)) failure = Failure::Read;
    return bytes;
}

}  // namespace

void copy_over(const fs::path& from, const fs::path& to, std::error_code& ec) {
#ifdef _WIN32
    ec.clear();
    // FALSE lets CopyFileW overwrite an existing target; its failure is reported through
    // GetLastError as a system error.
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE))
        ec = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
#else
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
#endif
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    // A missing file or a failed removal is ignored.
    fs::remove(p, ec);
}

std::string read_all(const fs::path& p) {
    Failure failure;
    std::string bytes = read_whole(p, failure);
    if (failure != Failure::None)
        throw SkribonError("Soubor „" + platform::path_to_utf8(p.filename()) + "“ nelze " +
                           (failure == Failure::Open ? "otevřít." : "přečíst."));
    return bytes;
}

std::optional<std::string> read_bytes(const fs::path& p) {
    Failure failure;
    std::string bytes = read_whole(p, failure);
    if (failure != Failure::None) return std::nullopt;
    return bytes;
}

std::optional<std::string> stamp(const fs::path& p) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    auto time = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    // The stamp changes when either the size or the write time does. For example, a 1200-byte file
    // gives "1200\n" followed by the clock ticks of its write time.
    return std::to_string(size) + '\n' + std::to_string(time.time_since_epoch().count());
}

// Passing nullptr stops the observing.
void observe_reads(ReadObserver o) { observer.store(o); }

}  // namespace skribon::files
