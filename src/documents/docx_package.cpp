#include "documents/docx_package.hpp"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"
#include "documents/xml_stream.hpp"

namespace skribon::docx {

namespace {

[[noreturn]] void fail(const std::string& display_name, const std::string& what) {
    throw SkribonError("Soubor „" + display_name + "“ není platný dokument DOCX: " + what);
}

[[noreturn]] void too_large(const std::string& display_name, const std::string& part,
                            std::size_t limit, bool total) {
    throw SkribonError("Soubor „" + display_name + "“ je po rozbalení příliš velký: " +
                       (total ? "jeho textové části mají dohromady" : "část " + part + " má") +
                       " více než " + limits::megabytes(limit) +
                       ". Takový dokument nelze zpracovat; žádný skutečný rukopis tak velký "
                       "není, soubor je nejspíš poškozený.");
}

// A part deflated here and handed to the archive as ready compressed data with its checksum and
// sizes, so the archive copies it as it is. libdeflate's fastest level deflates a novel's text
// part in about half the time of zlib's, and a part is deflated at every edit save.
struct Deflated {
    std::string bytes;
    zip_uint64_t size = 0;
    zip_uint32_t crc = 0;
    time_t mtime = 0;
    std::size_t pos = 0;
    zip_error_t error;
};

zip_int64_t deflated_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<Deflated*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            d->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            std::size_t n = std::min<std::size_t>(len, d->bytes.size() - d->pos);
            std::memcpy(data, d->bytes.data() + d->pos, n);
            d->pos += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &d->error);
            if (!st) return -1;
            st->size = d->size;
            st->comp_size = d->bytes.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = d->crc;
            st->mtime = d->mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                         ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&d->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&d->error);
            delete d;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

zip_source_t* deflated_source(zip_t* za, std::string packed, const std::string& data) {
    auto d = std::make_unique<Deflated>();
    zip_error_init(&d->error);
    d->bytes = std::move(packed);
    d->size = data.size();
    d->crc = libdeflate_crc32(0, data.data(), data.size());
    d->mtime = std::time(nullptr);
    zip_source_t* s = zip_source_function(za, deflated_callback, d.get());
    if (s) d.release();  // the source frees it
    return s;
}

// Deflated whole at libdeflate's fastest level; empty when the compressor cannot be made.
std::optional<std::string> deflated(const char* data, std::size_t size) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(1), libdeflate_free_compressor);
    if (!compressor) return std::nullopt;
    std::string out(libdeflate_deflate_compress_bound(compressor.get(), size), '\0');
    std::size_t n =
        libdeflate_deflate_compress(compressor.get(), data, size, out.data(), out.size());
    if (n == 0) return std::nullopt;
    out.resize(n);
    return out;
}

constexpr std::size_t WINDOW = 32768;  // how far back a deflate stream may refer

}  // namespace

// The original file's bytes and the archive read from them, shared by copies of a package.
struct Package::Source {
    std::string bytes;
    zip_t* archive = nullptr;
    ~Source() {
        if (archive) zip_discard(archive);
    }
};

Package Package::open(const std::filesystem::path& path, UnpackLimits limits) {
    return from_bytes(files::read_all(path), platform::path_to_utf8(path.filename()), nullptr,
                      limits);
}

Package Package::from_bytes(std::string bytes, const std::string& display_name,
                            UnpackLimits limits) {
    return from_bytes(std::move(bytes), display_name, nullptr, limits);
}

Package Package::from_bytes(std::string bytes, const std::string& display_name,
                            const std::function<bool(const std::string&)>& wanted,
                            UnpackLimits limits) {
    Package pkg;
    pkg.display_name_ = display_name;
    pkg.limits_ = limits;
    auto source = std::make_shared<Source>();
    source->bytes = std::move(bytes);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src =
        zip_source_buffer_create(source->bytes.data(), source->bytes.size(), 0, &err);
    if (!src) fail(display_name, "nelze jej načíst");
    source->archive = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!source->archive) {
        zip_source_free(src);
        fail(display_name, "nejde o archiv ZIP");
    }
    zip_int64_t n = zip_get_num_entries(source->archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(source->archive, static_cast<zip_uint64_t>(i), 0);
        if (!name) fail(display_name, "poškozený obsah archivu");
        if (wanted && !wanted(name)) continue;
        pkg.entries_.push_back({name, i, std::nullopt, {}, {}, std::nullopt});
    }
    pkg.source_ = std::move(source);
    return pkg;
}

const Package::Entry* Package::find(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

void Package::unpack(const Entry& e) const {
    zip_t* za = source_->archive;
    auto index = static_cast<zip_uint64_t>(e.index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) fail(display_name_, "poškozený obsah archivu");
    // The stated size is checked first, so a bomb that says what it is costs nothing; the
    // count while unpacking catches one that lies.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limits_.part_bytes)
        too_large(display_name_, e.name, limits_.part_bytes, false);
    if ((st.valid & ZIP_STAT_SIZE) && unpacked_bytes_ + st.size > limits_.total_bytes)
        too_large(display_name_, e.name, limits_.total_bytes, true);
    bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                    (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                    st.encryption_method == ZIP_EM_NONE && (st.valid & ZIP_STAT_COMP_SIZE) &&
                    (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_SIZE);
    if (deflated) {
        inflate_part(e, st);
        return;
    }
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) fail(display_name_, "nelze číst část " + e.name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> guard(f, zip_fclose);
    std::string data;
    if (st.valid & ZIP_STAT_SIZE) data.reserve(static_cast<std::size_t>(st.size));
    char buf[65536];
    zip_int64_t got;
    while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
        if (data.size() + static_cast<std::size_t>(got) > limits_.part_bytes)
            too_large(display_name_, e.name, limits_.part_bytes, false);
        if (unpacked_bytes_ + data.size() + static_cast<std::size_t>(got) > limits_.total_bytes)
            too_large(display_name_, e.name, limits_.total_bytes, true);
        data.append(buf, static_cast<std::size_t>(got));
    }
    if (got < 0) fail(display_name_, "poškozená část " + e.name);
    unpacked_bytes_ += data.size();
    e.data = std::move(data);
}

// Inflates a deflated part itself, noting where each block ends, and checks its checksum.
void Package::inflate_part(const Entry& e, const zip_stat_t& st) const {
    zip_file_t* f =
        zip_fopen_index(source_->archive, static_cast<zip_uint64_t>(e.index), ZIP_FL_COMPRESSED);
    if (!f) fail(display_name_, "nelze číst část " + e.name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> guard(f, zip_fclose);
    // The stated compressed size is checked against the file before anything is allocated.
    if (st.comp_size > source_->bytes.size()) fail(display_name_, "poškozená část " + e.name);
    std::string packed(static_cast<std::size_t>(st.comp_size), '\0');
    if (zip_fread(f, packed.data(), packed.size()) != static_cast<zip_int64_t>(packed.size()))
        fail(display_name_, "poškozená část " + e.name);

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fail(display_name_, "nelze číst část " + e.name);
    std::unique_ptr<z_stream, decltype(&inflateEnd)> zguard(&z, inflateEnd);
    auto* start = reinterpret_cast<Bytef*>(packed.data());
    z.next_in = start;
    z.avail_in = static_cast<uInt>(packed.size());
    std::string data(static_cast<std::size_t>(st.size), '\0');
    std::vector<DeflateBlockEnd> ends;
    for (;;) {
        if (z.total_out == data.size()) {
            // The stated size was a lie: grow within the limits, as a bomb must not get past
            // (doubling, so that a part stated as empty costs no more than an honest one).
            bool part_limit = limits_.part_bytes <= limits_.total_bytes - unpacked_bytes_;
            std::size_t limit =
                part_limit ? limits_.part_bytes : limits_.total_bytes - unpacked_bytes_;
            if (data.size() >= limit)
                too_large(display_name_, e.name,
                          part_limit ? limits_.part_bytes : limits_.total_bytes, !part_limit);
            data.resize(std::min(limit, std::max(data.size() * 2, data.size() + 65536)));
        }
        z.next_out = reinterpret_cast<Bytef*>(data.data()) + z.total_out;
        z.avail_out = static_cast<uInt>(data.size() - z.total_out);
        int rc = inflate(&z, Z_BLOCK);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && z.avail_out == 0) continue;
        // A stream cut short ends here too: no progress is possible without more input.
        if (rc != Z_OK) fail(display_name_, "poškozená část " + e.name);
        // At the end of a block that is not the last, before the next one's header.
        if ((z.data_type & 128) && !(z.data_type & 64) && z.total_out > 0)
            ends.push_back({z.total_out, static_cast<std::size_t>(z.next_in - start) * 8 -
                                             static_cast<std::size_t>(z.data_type & 7)});
    }
    data.resize(z.total_out);
    auto bit = [&](std::size_t at) {
        return at / 8 < packed.size()
                   ? (static_cast<unsigned char>(packed[at / 8]) >> (at % 8)) & 1u
                   : 0u;
    };
    bool stored = false;
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        if (bit(it->bit + 1) == 0 && bit(it->bit + 2) == 0) stored = true;
        it->stored_follows = stored;
    }
    if (data.size() != st.size ||
        libdeflate_crc32(0, data.data(), data.size()) != static_cast<unsigned>(st.crc))
        fail(display_name_, "poškozená část " + e.name);
    unpacked_bytes_ += data.size();
    e.packed = std::move(packed);
    e.block_ends = std::move(ends);
    e.data = std::move(data);
}

bool Package::has(const std::string& name) const { return find(name) != nullptr; }

const std::string& Package::read(const std::string& name) const {
    const Entry* e = find(name);
    if (!e) fail(display_name_, "chybí část " + name);
    if (!e->data) unpack(*e);
    return *e->data;
}

void Package::stream(const std::string& name,
                     const std::function<bool(std::string_view)>& sink) const {
    const Entry* e = find(name);
    if (!e) fail(display_name_, "chybí část " + name);
    if (e->data) {
        sink(*e->data);
        return;
    }
    auto index = static_cast<zip_uint64_t>(e->index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(source_->archive, index, 0, &st) != 0)
        fail(display_name_, "poškozený obsah archivu");
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limits_.part_bytes)
        too_large(display_name_, e->name, limits_.part_bytes, false);
    if ((st.valid & ZIP_STAT_SIZE) && unpacked_bytes_ + st.size > limits_.total_bytes)
        too_large(display_name_, e->name, limits_.total_bytes, true);
    zip_file_t* f = zip_fopen_index(source_->archive, index, 0);
    if (!f) fail(display_name_, "nelze číst část " + e->name);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> guard(f, zip_fclose);
    std::vector<char> buf(65536);
    std::size_t done = 0;
    zip_int64_t got;
    while ((got = zip_fread(f, buf.data(), buf.size())) > 0) {
        auto n = static_cast<std::size_t>(got);
        // Counted as it comes, so a part that lies about its size is stopped all the same.
        if (done + n > limits_.part_bytes)
            too_large(display_name_, e->name, limits_.part_bytes, false);
        if (unpacked_bytes_ + n > limits_.total_bytes)
            too_large(display_name_, e->name, limits_.total_bytes, true);
        done += n;
        unpacked_bytes_ += n;
        if (!sink(std::string_view(buf.data(), n))) return;
    }
    // libzip compares the checksum when the last piece has been read.
    if (got < 0) fail(display_name_, "poškozená část " + e->name);
}

std::optional<std::string> Package::try_read(const std::string& name) const {
    if (!has(name)) return std::nullopt;
    return read(name);
}

void Package::write(const std::string& name, std::string data) {
    for (auto& e : entries_)
        if (e.name == name) {
            if (e.index >= 0 && e.data && !e.packed.empty()) e.before = std::move(e.data);
            e.data = std::move(data);
            e.index = -1;
            return;
        }
    entries_.push_back({name, -1, std::move(data), {}, {}, std::nullopt});
}

std::vector<std::string> Package::names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

void Package::save(const std::filesystem::path& path) const {
    auto cannot_write = [&] {
        throw SkribonError("Soubor „" + platform::path_to_utf8(path.filename()) +
                           "“ nelze zapsat.");
    };
    // A replaced part keeps the old blocks its edit left alone; otherwise it is deflated whole.
    auto packed_for = [&](const Entry& e) -> std::optional<std::string> {
        if (e.before && !e.packed.empty())
            if (auto kept = redeflated(e.packed, e.block_ends, *e.before, *e.data)) return kept;
        return deflated(e.data->data(), e.data->size());
    };
    // The archive is made in memory and written in one go beside the target, then renamed over
    // it: no half-written package is ever left at `path`.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!za) {
        if (memory) zip_source_free(memory);
        cannot_write();
    }
    zip_source_keep(memory);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> memory_guard(memory, zip_source_free);
    for (const auto& e : entries_) {
        // A part not written here (read or not) is taken over as stored, without recompressing.
        zip_source_t* s = nullptr;
        if (e.index >= 0) {
            s = zip_source_zip(za, source_->archive, static_cast<zip_uint64_t>(e.index), 0, 0, -1);
        } else if (auto packed = packed_for(e)) {
            s = deflated_source(za, std::move(*packed), *e.data);
        }
        zip_int64_t index =
            s ? zip_file_add(za, e.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            cannot_write();
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        cannot_write();
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(memory, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(memory) != 0)
        cannot_write();
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_source_read(memory, bytes.data(), bytes.size());
    zip_source_close(memory);
    if (got != static_cast<zip_int64_t>(bytes.size())) cannot_write();

    std::filesystem::path temp = path;
    temp += ".zapis";
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ec);
            cannot_write();
        }
    }
    platform::rename_over(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        cannot_write();
    }
}

std::optional<std::string> redeflated(const std::string& packed,
                                      const std::vector<DeflateBlockEnd>& ends,
                                      const std::string& before, const std::string& after) {
    // The equal stretches at both ends, a page at a time first.
    constexpr std::size_t PAGE = 4096;
    std::size_t shorter = std::min(before.size(), after.size());
    std::size_t head = 0;
    while (head + PAGE <= shorter &&
           std::memcmp(before.data() + head, after.data() + head, PAGE) == 0)
        head += PAGE;
    while (head < shorter && before[head] == after[head]) ++head;
    std::size_t room = shorter - head, tail = 0;
    while (tail + PAGE <= room && std::memcmp(before.data() + before.size() - tail - PAGE,
                                              after.data() + after.size() - tail - PAGE, PAGE) == 0)
        tail += PAGE;
    while (tail < room && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    // The last block ending before the first change, and the first one ending a window after the
    // last change: nothing after it refers back into the change.
    const DeflateBlockEnd* first = nullptr;
    for (const auto& b : ends) {
        if (b.text > head) break;
        first = &b;
    }
    const DeflateBlockEnd* last = nullptr;
    for (const auto& b : ends)
        if (b.text >= before.size() - tail + WINDOW && (!first || b.text > first->text) &&
            (b.bit % 8 == 0 || !b.stored_follows)) {
            last = &b;
            break;
        }
    if (!first && !last) return std::nullopt;

    std::string out;
    out.reserve(packed.size() + 64);
    std::size_t from = 0;
    if (first) {
        std::size_t bytes = first->bit / 8, bits = first->bit % 8;
        out.append(packed, 0, bytes);
        // An empty stored block brings the stream to a byte boundary: its three header bits
        // (not the last, type 0) are zeros, then padding, then length 0 and its complement.
        auto partial = static_cast<unsigned char>(
            bits ? static_cast<unsigned char>(packed[bytes]) & ((1u << bits) - 1) : 0);
        out.push_back(static_cast<char>(partial));
        if (bits + 3 > 8) out.push_back('\0');
        out.append("\x00\x00\xff\xff", 4);
        from = first->text;
    }
    if (!last) {
        auto rest = deflated(after.data() + from, after.size() - from);
        if (!rest) return std::nullopt;
        return out + *rest;
    }

    // The changed stretch, deflated with the text before it as its window and ended on a byte
    // boundary without being the last block; the old blocks follow, shifted to that boundary.
    std::size_t to = last->text - before.size() + after.size();
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::unique_ptr<z_stream, decltype(&deflateEnd)> zguard(&z, deflateEnd);
    std::size_t window = std::min(from, WINDOW);
    if (window > 0 &&
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(after.data() + from - window),
                             static_cast<uInt>(window)) != Z_OK)
        return std::nullopt;
    std::size_t at = out.size();
    std::size_t bound = deflateBound(&z, static_cast<uLong>(to - from)) + 64;
    out.resize(at + bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(after.data() + from));
    z.avail_in = static_cast<uInt>(to - from);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || z.avail_in != 0 || z.avail_out == 0)
        return std::nullopt;
    out.resize(at + bound - z.avail_out);
    std::size_t q = last->bit / 8, r = last->bit % 8;
    std::size_t count = (packed.size() * 8 - last->bit + 7) / 8;
    if (r == 0) {
        out.append(packed, q, count);
    } else {
        std::size_t at_tail = out.size();
        out.resize(at_tail + count);
        auto* in = reinterpret_cast<const unsigned char*>(packed.data());
        for (std::size_t i = 0; i < count; ++i) {
            unsigned lo = in[q + i] >> r;
            unsigned hi = q + i + 1 < packed.size() ? in[q + i + 1] << (8 - r) : 0;
            out[at_tail + i] = static_cast<char>((lo | hi) & 0xff);
        }
    }
    return out;
}

std::string main_document_part(const Package& package) {
    // The relationships are read as a stream and the reading stops at the first that fits: a
    // relationships part of a hundred megabytes costs no more than its first entries.
    struct Relationships : XmlReader {
        const Package& package;
        std::string found;
        int depth = 0;
        explicit Relationships(const Package& p) : package(p) {}
        void start(std::string_view, const char** attributes) override {
            if (++depth != 2) return;
            static constexpr std::string_view OFFICE_DOCUMENT_REL =
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "officeDocument";
            if (attribute(attributes, "Type") != OFFICE_DOCUMENT_REL) return;
            std::string_view target = attribute(attributes, "Target");
            // Targets are relative to the package root, with or without a leading slash.
            while (!target.empty() && target.front() == '/') target.remove_prefix(1);
            if (!target.empty() && package.has(std::string(target))) {
                found = target;
                stop();
            }
        }
        void end(std::string_view) override { --depth; }
        void text(std::string_view) override {}
    };
    if (package.has("_rels/.rels")) {
        Relationships rels(package);
        try {
            read_xml(package, "_rels/.rels", "", rels);
        } catch (const SkribonError&) {
            // Damaged relationships name no part; the usual place is tried.
        }
        if (!rels.found.empty()) return rels.found;
    }
    return "word/document.xml";
}

}  // namespace skribon::docx
