#include "documents/docx_package.hpp"

#include <zip.h>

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
    int errorp = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorp);
    if (!za) cannot_write();
    for (const auto& e : entries_) {
        // A part never read is taken over as stored, without unpacking it.
        zip_source_t* s = e.data ? zip_source_buffer(za, e.data->data(), e.data->size(), 0)
                                 : zip_source_zip(za, source_->archive,
                                                  static_cast<zip_uint64_t>(e.index), 0, 0, -1);
        zip_int64_t index =
            s ? zip_file_add(za, e.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            cannot_write();
        }
        // A written part gets the fastest deflate: the default level costs a novel's text part
        // some 20 ms more for a fifth of its size.
        if (e.data)
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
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
