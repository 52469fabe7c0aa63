#include <filesystem>
#include <fstream>

#include "app/ingest.hpp"
#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/platform.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"
#include "web/page_views.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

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

// Ingestion failures reach the writer as what they are: a file that could not be read, or one
// that was read but could not be stored (a full disk, say). The staged copy goes too, so a
// refused file leaves nothing behind.
template <typename F>
auto read_or_refuse(const Staged& staged, F&& f) {
    try {
        return f();
    } catch (const TooLargeError&) {
        remove_quietly(staged.path);
        throw;
    } catch (const ms::ManuscriptGone&) {
        remove_quietly(staged.path);
        throw;
    } catch (const UnreadableFileError& e) {
        remove_quietly(staged.path);
        throw UnreadableFileError(std::string("Soubor se nepodařilo načíst: ") + e.what());
    } catch (const std::exception& e) {
        remove_quietly(staged.path);
        throw SkribonError(std::string("Rukopis se nepodařilo uložit: ") + e.what());
    }
}

std::string stem_of(const std::string& filename) {
    std::string name = final_component(filename);
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Where an upload leads: the page's upload script asks for the address and goes there itself,
// so the new page is analysed once; a plain form is redirected.
void upload_done(const httplib::Request& req, httplib::Response& res, const std::string& location) {
    if (wants_json(req)) return send_json(res, Json{{"ok", true}, {"redirect", location}});
    redirect(res, location);
}

void home(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> error;
    if (req.has_param("error")) error = req.get_param_value("error");
    send_page(res, "index.html", page_views::library_page(ms::list_manuscripts(), error));
}

// The upload's result carries what the typography version changed to the page, which offers
// to remove that version: "&typografie=2&zmeny=quotes.412-dash.30".
std::string typography_query(const std::optional<ingest::TypographyReport>& report) {
    if (!report || report->version_number == 0) return "";
    std::string changes;
    for (const auto& [category, count] : report->counts)
        changes += (changes.empty() ? "" : "-") + category + "." + std::to_string(count);
    return "&typografie=" + std::to_string(report->version_number) + "&zmeny=" + changes;
}

void manuscript_create(const httplib::Request& req, httplib::Response& res) {
    const auto upload = upload_of(req);
    auto staged = ingest::stage_upload(upload.filename, upload.content);
    if (!staged) return upload_done(req, res, "/?error=nepodporovany_format");
    std::string name = trim_utf8(form_field(req, "name").value_or(""));
    if (name.empty()) name = stem_of(upload.filename);
    bool revisions = false;
    int64_t id = read_or_refuse(*staged, [&] {
        return ingest::create_manuscript(name, staged->path, upload.filename, staged->type,
                                         &revisions);
    });
    remove_quietly(staged->path);
    crash_point("nahrání: dočasná kopie odstraněna");
    std::optional<ingest::TypographyReport> report;
    if (has_form_field(req, "auto_typography"))
        report = ingest::add_typography_version_or_explain(id, 1);
    crash_point("nahrání: hotovo, odpověď neodeslána");
    upload_done(req, res,
                "/manuscripts/" + std::to_string(id) + "?skribon_event=uploaded" +
                    (revisions ? "&upozorneni=revize" : "") + typography_query(report));
}

// The same text as the newest version was sent again: nothing was stored, and the writer is
// asked. The page's script shows the question and sends the file again with the confirmation;
// a plain form gets a page that asks for the file once more.
constexpr const char* SAME_TEXT_CONFIRMED = "stejny_text";
constexpr const char* SAME_TEXT_QUESTION =
    "Tento soubor má stejný text jako nejnovější verze. Přesto nahrát?";

void ask_same_text(const httplib::Request& req, httplib::Response& res, int64_t id,
                   const std::string& filename) {
    if (wants_json(req))
        return send_json(res,
                         Json{{"ok", false},
                              {"question", SAME_TEXT_QUESTION},
                              {"confirm_field", SAME_TEXT_CONFIRMED}},
                         409);
    res.status = 409;
    send_page(res, "same_text.html",
              Json{{"manuscript_id", id},
                   {"filename", final_component(filename)},
                   {"question", SAME_TEXT_QUESTION},
                   {"confirm_field", SAME_TEXT_CONFIRMED}});
}

void manuscript_add_version(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    constexpr const char* gone =
        "Rukopis už neexistuje (mezitím byl smazán), proto nová verze nebyla uložena.";
    if (!ms::manuscript_exists(id)) return answer_deleted_manuscript(req, res, gone);
    const auto upload = upload_of(req);
    auto staged = ingest::stage_upload(upload.filename, upload.content);
    std::string page = "/manuscripts/" + std::to_string(id);
    if (!staged) return upload_done(req, res, page + "?error=nepodporovany_format");
    bool revisions = false;
    auto if_same = has_form_field(req, SAME_TEXT_CONFIRMED) ? ingest::IfSameText::Store
                                                            : ingest::IfSameText::Ask;
    std::optional<int64_t> stored_id;
    try {
        stored_id = read_or_refuse(*staged, [&] {
            return ingest::add_version_unless_same(id, staged->path, upload.filename, staged->type,
                                                   if_same, &revisions);
        });
    } catch (const ms::ManuscriptGone& e) {
        return answer_deleted_manuscript(req, res, e.what());
    }
    remove_quietly(staged->path);
    if (!stored_id) return ask_same_text(req, res, id, upload.filename);
    auto stored = ms::get_manuscript_outline(id);
    auto report = ingest::add_typography_version_or_explain(
        id, stored && !stored->versions.empty() ? stored->versions.front().version_number : 0);
    std::string query = (revisions ? "&upozorneni=revize" : "") + typography_query(report);
    if (!query.empty()) query[0] = '?';
    upload_done(req, res, page + query);
}

void manuscript_remove_version(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    int64_t number = path_id(req, 2, "version_number");
    if (!ms::manuscript_exists(id)) return answer_missing_manuscript(req, res);
    std::string page = "/manuscripts/" + std::to_string(id);
    if (!ms::remove_newest_version(id, number))
        return send_error_page(res, 409,
                               "Verzi " + std::to_string(number) +
                                   " nelze odebrat: není nejnovější, je jediná, nebo už byla "
                                   "upravena v editoru.",
                               page, "Rukopis zůstal beze změny.");
    redirect(res, page + "?skribon_event=version_removed");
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
    std::ifstream in(platform::path_from_utf8(newest.stored_path), std::ios::binary);
    if (!in) throw SkribonError("Uložený soubor rukopisu chybí: " + newest.stored_path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string download = _safe_filename(manuscript->name) + "." + newest.file_type;
    res.set_header("Content-Disposition", attachment_header(download));
    res.set_content(std::move(content), media_type_of(newest.file_type));
}

}  // namespace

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

std::string summary_download_name(const std::string& manuscript_name) {
    return _safe_filename(manuscript_name) + " – shrnutí.pdf";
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
    // Deletes wait for a running upload, save or restore, so none of them stores into a
    // manuscript that is being removed; whichever comes second finds it gone.
    server.Post("/manuscripts/delete-all", checked(serialized(manuscripts_delete_all)));
    server.Post(R"(/manuscripts/([^/]+)/delete)", checked(serialized(manuscript_delete)));
    server.Get(R"(/manuscripts/([^/]+)/export)", checked(manuscript_export_file));
    server.Post(R"(/manuscripts/([^/]+)/versions)", checked(serialized(manuscript_add_version)));
    server.Post(R"(/manuscripts/([^/]+)/versions/([^/]+)/remove)",
                checked(serialized(manuscript_remove_version)));
}

}  // namespace skribon::routes
