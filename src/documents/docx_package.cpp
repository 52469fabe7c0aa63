#include "documents/docx_package.hpp"

#include <pugixml.hpp>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "core/error.hpp"

namespace skribon::docx {

namespace {

[[noreturn]] void fail(const std::string& display_name, const std::string& what) {
    throw SkribonError("Soubor „" + display_name + "“ není platný dokument DOCX: " + what);
}

}  // namespace

Package Package::open(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SkribonError("Soubor „" + path.filename().string() + "“ nelze otevřít.");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_bytes(std::move(bytes), path.filename().string());
}

Package Package::from_bytes(std::string bytes, const std::string& display_name) {
    return from_bytes(std::move(bytes), display_name, nullptr);
}

Package Package::from_bytes(std::string bytes, const std::string& display_name,
                            const std::function<bool(const std::string&)>& wanted) {
    Package pkg;
    pkg.display_name_ = display_name;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) fail(display_name, "nelze jej načíst");
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        zip_source_free(src);
        zip_error_fini(&err);
        fail(display_name, "nejde o archiv ZIP");
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(za, zip_discard);
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) != 0) fail(display_name, "poškozený obsah archivu");
        if (wanted && !wanted(st.name)) continue;
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!f) fail(display_name, std::string("nelze číst část ") + st.name);
        std::string data;
        char buf[65536];
        zip_int64_t got;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(got));
        zip_fclose(f);
        if (got < 0) fail(display_name, std::string("poškozená část ") + st.name);
        pkg.entries_.push_back({st.name, std::move(data)});
    }
    return pkg;
}

bool Package::has(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return true;
    return false;
}

const std::string& Package::read(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return e.data;
    fail(display_name_, "chybí část " + name);
}

std::optional<std::string> Package::try_read(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return e.data;
    return std::nullopt;
}

void Package::write(const std::string& name, std::string data) {
    for (auto& e : entries_)
        if (e.name == name) {
            e.data = std::move(data);
            return;
        }
    entries_.push_back({name, std::move(data)});
}

std::vector<std::string> Package::names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

void Package::save(const std::filesystem::path& path) const {
    int errorp = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorp);
    if (!za) throw SkribonError("Soubor „" + path.filename().string() + "“ nelze zapsat.");
    for (const auto& e : entries_) {
        zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        if (!s || zip_file_add(za, e.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            throw SkribonError("Soubor „" + path.filename().string() + "“ nelze zapsat.");
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw SkribonError("Soubor „" + path.filename().string() + "“ nelze zapsat.");
    }
}

std::string main_document_part(const Package& package) {
    static constexpr std::string_view OFFICE_DOCUMENT_REL =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    if (auto rels = package.try_read("_rels/.rels")) {
        pugi::xml_document doc;
        if (doc.load_buffer(rels->data(), rels->size())) {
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
