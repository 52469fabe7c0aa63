#include "documents/docx_package.hpp"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <pugixml.hpp>

#include "core/error.hpp"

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

zip_source_t* deflated_source(zip_t* za, libdeflate_compressor* compressor,
                              const std::string& data) {
    auto d = std::make_unique<Deflated>();
    zip_error_init(&d->error);
    d->bytes.resize(libdeflate_deflate_compress_bound(compressor, data.size()));
    std::size_t n = libdeflate_deflate_compress(compressor, data.data(), data.size(),
                                                d->bytes.data(), d->bytes.size());
    if (n == 0) return nullptr;
    d->bytes.resize(n);
    d->size = data.size();
    d->crc = libdeflate_crc32(0, data.data(), data.size());
    d->mtime = std::time(nullptr);
    zip_source_t* s = zip_source_function(za, deflated_callback, d.get());
    if (s) d.release();  // the source frees it
    return s;
}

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
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SkribonError("Soubor „" + path.filename().string() + "“ nelze otevřít.");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_bytes(std::move(bytes), path.filename().string(), nullptr, limits);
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
        pkg.entries_.push_back({name, i, std::nullopt});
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

bool Package::has(const std::string& name) const { return find(name) != nullptr; }

const std::string& Package::read(const std::string& name) const {
    const Entry* e = find(name);
    if (!e) fail(display_name_, "chybí část " + name);
    if (!e->data) unpack(*e);
    return *e->data;
}

std::optional<std::string> Package::try_read(const std::string& name) const {
    if (!has(name)) return std::nullopt;
    return read(name);
}

void Package::write(const std::string& name, std::string data) {
    for (auto& e : entries_)
        if (e.name == name) {
            e.data = std::move(data);
            e.index = -1;
            return;
        }
    entries_.push_back({name, -1, std::move(data)});
}

std::vector<std::string> Package::names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

void Package::save(const std::filesystem::path& path) const {
    auto cannot_write = [&] {
        throw SkribonError("Soubor „" + path.filename().string() + "“ nelze zapsat.");
    };
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(1), libdeflate_free_compressor);
    if (!compressor) cannot_write();
    int errorp = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorp);
    if (!za) cannot_write();
    for (const auto& e : entries_) {
        // A part not written here (read or not) is taken over as stored, without recompressing.
        zip_source_t* s =
            e.index >= 0
                ? zip_source_zip(za, source_->archive, static_cast<zip_uint64_t>(e.index), 0, 0, -1)
                : deflated_source(za, compressor.get(), *e.data);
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
        std::error_code ec;
        std::filesystem::remove(path, ec);
        cannot_write();
    }
}

std::string main_document_part(const Package& package) {
    static constexpr std::string_view OFFICE_DOCUMENT_REL =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    if (package.has("_rels/.rels")) {
        const std::string& rels = package.read("_rels/.rels");
        pugi::xml_document doc;
        if (doc.load_buffer(rels.data(), rels.size())) {
            for (pugi::xml_node rel : doc.document_element().children()) {
                if (rel.attribute("Type").value() != OFFICE_DOCUMENT_REL) continue;
                std::string target = rel.attribute("Target").value();
                // Targets are relative to the package root, with or without a leading slash.
                while (!target.empty() && target.front() == '/') target.erase(0, 1);
                if (!target.empty() && package.has(target)) return target;
            }
        }
    }
    return "word/document.xml";
}

}  // namespace skribon::docx
