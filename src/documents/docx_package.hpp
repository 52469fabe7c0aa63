#pragma once
// A DOCX file as a ZIP package: read parts, replace parts, save. A part is unpacked only when it
// is read, within the size limits, so pictures and fonts cost nothing and a damaged picture does
// not stop the text from being read. Entries keep their order, and a saved copy takes the parts
// that were not replaced over from the original unchanged.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/limits.hpp"

struct zip_stat;

namespace skribon::docx {

// How much of a package may be unpacked: per part and in all for the parts read.
struct UnpackLimits {
    std::size_t part_bytes = limits::MAX_DOCX_PART_BYTES;
    std::size_t total_bytes = limits::MAX_DOCX_TOTAL_BYTES;
};

// Where a deflate block of a part ends: in its text, and in its compressed bits.
struct DeflateBlockEnd {
    std::size_t text = 0;
    std::size_t bit = 0;
    // A stored block starts here or later: its padding is counted from the stream's start, so
    // what follows may not be moved by part of a byte.
    bool stored_follows = false;
};

// `after` deflated as a raw stream that takes over the blocks of `packed` (the deflated
// `before`, its blocks ending at `ends`) before the first change and, when the change ends a
// window early enough, after it: an edit of a long part deflates little more than the edit.
// Empty when no block can be taken over.
std::optional<std::string> redeflated(const std::string& packed,
                                      const std::vector<DeflateBlockEnd>& ends,
                                      const std::string& before, const std::string& after);

class Package {
  public:
    Package() = default;
    // Throws SkribonError (Czech message naming the file) when the file is not a ZIP package.
    static Package open(const std::filesystem::path& path, UnpackLimits limits = {});
    static Package from_bytes(std::string bytes, const std::string& display_name,
                              UnpackLimits limits = {});
    // Shows only the parts whose names `wanted` accepts. Such a package is for reading; saving
    // it would drop the rest.
    static Package from_bytes(std::string bytes, const std::string& display_name,
                              const std::function<bool(const std::string&)>& wanted,
                              UnpackLimits limits = {});

    bool has(const std::string& name) const;
    // Unpacks the part on first use. Throws SkribonError when the part is missing, damaged or
    // larger than the limits allow.
    const std::string& read(const std::string& name) const;
    std::optional<std::string> try_read(const std::string& name) const;
    // Hands the part to `sink` a piece at a time as it is unpacked, without keeping it, within
    // the same limits as read(); `sink` returns false to stop, and the rest is not unpacked. A
    // part read to its end has its checksum checked. Throws as read() does.
    void stream(const std::string& name, const std::function<bool(std::string_view)>& sink) const;
    void write(const std::string& name, std::string data);
    std::vector<std::string> names() const;

    // Writes the package to `path` (replacing it).
    void save(const std::filesystem::path& path) const;

  private:
    struct Source;
    struct Entry {
        std::string name;
        long long index = -1;  // in the source archive; -1 for a part written here
        mutable std::optional<std::string> data;
        // A deflated part read here keeps its compressed bytes and block ends, and once replaced
        // its old text, so that a save takes over the blocks an edit left alone.
        mutable std::string packed;
        mutable std::vector<DeflateBlockEnd> block_ends;
        std::optional<std::string> before;
    };
    const Entry* find(const std::string& name) const;
    void unpack(const Entry& e) const;
    void inflate_part(const Entry& e, const struct ::zip_stat& st) const;

    std::vector<Entry> entries_;
    std::shared_ptr<Source> source_;
    std::string display_name_;
    UnpackLimits limits_;
    mutable std::size_t unpacked_bytes_ = 0;
};

// The main document part, where the package's relationships point ("word/document.xml" when
// they name none that exists).
std::string main_document_part(const Package& package);

}  // namespace skribon::docx
