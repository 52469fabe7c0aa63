#include <filesystem>
#include <fstream>

#include "store/paths.hpp"
#include "web/route_support.hpp"
#include "web/page_views.hpp"
#include "web/routes.hpp"
#include "core/error.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"
#include "app/ingest.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;
namespace ms = manuscript_service;

namespace {

using ingest::Staged;

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

httplib::MultipartFormData upload_of(const httplib::Request& req) {
    if (!req.is_multipart_form_data() || !req.has_file("file"))
        throw UnprocessableRequest("Chybí nahrávaný soubor.");
    return req.get_file_value("file");
}

// Ingestion failures reach the writer as what they are: the file could not be read. The staged
// copy goes too, so a refused file leaves nothing behind.
template <typename F>
auto read_or_refuse(const Staged& staged, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        remove_quietly(staged.path);
        throw SkribonError(std::string("Soubor se nepodařilo načíst: ") + e.what());
    }
}

std::string stem_of(const std::string& filename) {
    std::string name = final_component(filename);
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void home(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> error;
    if (req.has_param("error")) error = req.get_param_value("error");
    send_page(res, "index.html", page_views::library_page(ms::list_manuscripts(), error));
}

void manuscript_create(const httplib::Request& req, httplib::Response& res) {
    const auto upload = upload_of(req);
    auto staged = ingest::stage_upload(upload.filename, upload.content);
    if (!staged) return redirect(res, "/?error=nepodporovany_format");
    std::string name = trim_utf8(form_field(req, "name").value_or(""));
    if (name.empty()) name = stem_of(upload.filename);
    int64_t id = read_or_refuse(*staged, [&] {
        return ingest::create_manuscript(name, staged->path, upload.filename, staged->type);
    });
    remove_quietly(staged->path);
    if (has_form_field(req, "auto_typography")) ingest::add_typography_version_or_explain(id, 1);
    redirect(res, "/manuscripts/" + std::to_string(id) + "?skribon_event=uploaded");
}

void manuscript_add_version(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    if (!ms::manuscript_exists(id)) return answer_missing_manuscript(req, res);
    const auto upload = upload_of(req);
    auto staged = ingest::stage_upload(upload.filename, upload.content);
    std::string page = "/manuscripts/" + std::to_string(id);
    if (!staged) return redirect(res, page + "?error=nepodporovany_format");
    read_or_refuse(*staged, [&] { return ingest::add_version(id, staged->path, upload.filename, staged->type); });
    remove_quietly(staged->path);
    auto stored = ms::get_manuscript_outline(id);
    ingest::add_typography_version_or_explain(
        id, stored && !stored->versions.empty() ? stored->versions.front().version_number : 0);
    redirect(res, page);
}

void manuscripts_delete_all(const httplib::Request&, httplib::Response& res) {
    ms::delete_all_manuscripts();
    redirect(res, "/");
}

void manuscript_delete(const httplib::Request& req, httplib::Response& res) {
    ms::delete_manuscript(path_id(req, 1, "manuscript_id"));
    redirect(res, "/");
}

std::string media_type_of(const std::string& file_type) {
    if (file_type == "docx")
        return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    if (file_type == "txt") return "text/plain";
    if (file_type == "pdf") return "application/pdf";
    return "application/octet-stream";
}


void manuscript_export_file(const httplib::Request& req, httplib::Response& res) {
    auto manuscript = ms::get_manuscript_outline(path_id(req, 1, "manuscript_id"));
    if (!manuscript || manuscript->versions.empty()) return redirect(res, "/");
    const auto& newest = manuscript->versions.front();
    std::ifstream in(fs::u8path(newest.stored_path), std::ios::binary);
    if (!in)
        throw SkribonError("Uložený soubor rukopisu chybí: " + newest.stored_path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string download = _safe_filename(manuscript->name) + "." + newest.file_type;
    res.set_header("Content-Disposition", attachment_header(download));
    res.set_content(std::move(content), media_type_of(newest.file_type));
}

}  // namespace

// RFC 6266 attachment header with an ASCII fallback and the exact UTF-8 name.
std::string attachment_header(const std::string& filename) {
    std::string ascii, encoded;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : filename) {
        ascii.push_back(c < 0x80 && c != '"' && c != '\\' ? static_cast<char>(c) : '_');
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

std::string final_component(const std::string& filename) {
    auto cut = filename.find_last_of("/\\");
    return cut == std::string::npos ? filename : filename.substr(cut + 1);
}

std::string _safe_filename(const std::string& name) {
    static const Regex unsafe(U"[<>:\"/\\\\|?*\\x00-\\x1f]");
    std::u32string text = from_utf8_lossy(name);
    std::u32string replaced;
    size_t last = 0;
    for (const auto& m : unsafe.find_all(text)) {
        replaced.append(text, last, m.start - last);
        replaced.push_back(U'_');
        last = m.end;
    }
    replaced.append(text, last);
    std::u32string_view v = trim(replaced);
    while (!v.empty() && v.front() == U'.') v.remove_prefix(1);
    while (!v.empty() && v.back() == U'.') v.remove_suffix(1);
    return v.empty() ? "rukopis" : to_utf8(v);
}

void register_library_routes(httplib::Server& server) {
    server.Get("/", checked(home));
    server.Post("/manuscripts", checked(serialized(manuscript_create)));
    server.Post("/manuscripts/delete-all", checked(manuscripts_delete_all));
    server.Post(R"(/manuscripts/([^/]+)/delete)", checked(manuscript_delete));
    server.Get(R"(/manuscripts/([^/]+)/export)", checked(manuscript_export_file));
    server.Post(R"(/manuscripts/([^/]+)/versions)", checked(serialized(manuscript_add_version)));
}

}  // namespace skribon::routes
