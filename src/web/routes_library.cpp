/*
 * Serves the library's routes: the home page listing manuscripts, uploads of a new manuscript or
 * of a new version, removal of the newest version, deletion of one or all manuscripts, and the
 * download of a manuscript's newest stored file. Each upload handler reads the multipart "file"
 * part through upload_of, passes it to the library module and turns the outcome into an address
 * through upload_done, which gives the page's script JSON and a plain form a 303. Every handler
 * that changes the library is registered inside serialized and checked, so these posts run one at
 * a time under the form-post lock and a missing parameter answers 422.
 */
#include <filesystem>

#include "app/library.hpp"
#include "app/page_views.hpp"
#include "core/crash_point.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/platform.hpp"
#include "web/route_support.hpp"
#include "web/routes.hpp"

namespace skribon::routes {

namespace fs = std::filesystem;

namespace {

// Both a multipart body and a part named "file" are required; a URL-encoded post or a missing part
// throws, and checked answers it with 422. The file name is passed on as the client sent it, path
// included.
library::Upload upload_of(const httplib::Request& req) {
    if (!req.is_multipart_form_data() || !req.has_file("file"))
        throw UnprocessableRequest("Chybí nahrávaný soubor.");
    auto file = req.get_file_value("file");
    return {std::move(file.filename), std::move(file.content)};
}

// Where an upload leads: the page's upload script asks for the address and goes there itself,
// so the new page is analysed once; a plain form is redirected.
void upload_done(const httplib::Request& req, httplib::Response& res, const std::string& location) {
    // A JSON client gets {"ok": true, "redirect": location} with status 200 and navigates itself;
    // any other client gets a 303 to the same address.
    if (wants_json(req)) return send_json(res, Json{{"ok", true}, {"redirect", location}});
    redirect(res, location);
}

void home(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> error;
    // The value is passed to the library page as it came, for example "nepodporovany_format" from
    // a refused upload.
    if (req.has_param("error")) error = req.get_param_value("error");
    send_page(res, "index.html", page_views::library_page(library::list(), error));
}

// What the upload adds to the page's address: the notice of tracked changes, and the typography
// version whose report (kept by the server) the page shows.
std::string upload_query(const library::UploadResult& result) {
    // Every part starts with "&" because manuscript_create appends it after
    // "?skribon_event=uploaded", while manuscript_add_version turns the first "&" into "?".
    // Tracked changes plus typography version 3 give "&upozorneni=revize&typografie=3".
    std::string query = result.has_revisions ? "&upozorneni=revize" : "";
    // A typography result whose version number is 0 adds nothing.
    if (result.typography && result.typography->version_number != 0)
        query += "&typografie=" + std::to_string(result.typography->version_number);
    return query;
}

void manuscript_create(const httplib::Request& req, httplib::Response& res) {
    // The file is read first, so a request without one fails with 422 before anything is created.
    const auto upload = upload_of(req);
    // An absent name field becomes "". Automatic typography is on whenever the field is present,
    // whatever its value, as with a ticked checkbox.
    auto result = library::create_manuscript(upload, form_field(req, "name").value_or(""),
                                             has_form_field(req, "auto_typography")
                                                 ? library::AutoTypography::On
                                                 : library::AutoTypography::Off);
    // A refused file type leaves no manuscript page to go to, so the writer is sent back to the
    // library with the error code.
    if (result.outcome == library::Outcome::RefusedType)
        return upload_done(req, res, "/?error=nepodporovany_format");
    crash_point("nahrání: hotovo, odpověď neodeslána");
    // For manuscript 7 with tracked changes this gives
    // "/manuscripts/7?skribon_event=uploaded&upozorneni=revize".
    upload_done(req, res,
                "/manuscripts/" + std::to_string(result.manuscript_id) + "?skribon_event=uploaded" +
                    upload_query(result));
}

// The same text as the newest version was sent again: nothing was stored, and the writer is
// asked. The page's script shows the question and sends the file again with the confirmation;
// a plain form gets a page that asks for the file once more.
constexpr const char* SAME_TEXT_CONFIRMED = "stejny_text";
constexpr const char* SAME_TEXT_QUESTION =
    "Tento soubor má stejný text jako nejnovější verze. Přesto nahrát?";

// Both kinds of client get 409. The JSON names the field that the script sends back with the file
// to confirm, and the form page shows only the last component of the file name.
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
    // Existence is checked before the upload is read, so a post to a deleted manuscript gets the
    // deleted-manuscript answer even when it has no file.
    if (!library::exists(id)) return answer_deleted_manuscript(req, res, gone);
    const auto upload = upload_of(req);
    // The confirmation field's presence alone, whatever its value, stores a text identical to the
    // newest version; without it the library reports SameText and the writer is asked.
    auto if_same = has_form_field(req, SAME_TEXT_CONFIRMED) ? ingest::IfSameText::Store
                                                            : ingest::IfSameText::Ask;
    auto result = library::add_version(id, upload, if_same);
    std::string page = "/manuscripts/" + std::to_string(id);
    switch (result.outcome) {
        case library::Outcome::RefusedType:
            return upload_done(req, res, page + "?error=nepodporovany_format");
        // The library can still find the manuscript gone at the moment it stores the version; its
        // own message is passed on.
        case library::Outcome::ManuscriptGone:
            return answer_deleted_manuscript(req, res, result.message);
        case library::Outcome::SameText:
            return ask_same_text(req, res, id, upload.filename);
        case library::Outcome::Stored:
            break;
    }
    std::string query = upload_query(result);
    // "&typografie=2" becomes "?typografie=2", giving "/manuscripts/5?typografie=2". An empty
    // query leaves the plain page address.
    if (!query.empty()) query[0] = '?';
    upload_done(req, res, page + query);
}

void manuscript_remove_version(const httplib::Request& req, httplib::Response& res) {
    int64_t id = path_id(req, 1, "manuscript_id");
    int64_t number = path_id(req, 2, "version_number");
    // Both ids are parsed before the existence check, so a malformed version number answers 422
    // even for a missing manuscript.
    if (!library::exists(id)) return answer_missing_manuscript(req, res);
    std::string page = "/manuscripts/" + std::to_string(id);
    // A false result is answered with 409 and the manuscript page as the way back. The library is
    // left unchanged.
    if (!library::remove_newest_version(id, number))
        return send_error_page(res, 409,
                               "Verzi " + std::to_string(number) +
                                   " nelze odebrat: není nejnovější, je jediná, nebo už byla "
                                   "upravena v editoru.",
                               page, "Rukopis zůstal beze změny.");
    redirect(res, page + "?skribon_event=version_removed");
}

void manuscripts_delete_all(const httplib::Request&, httplib::Response& res) {
    library::delete_all();
    redirect(res, "/");
}

void manuscript_delete(const httplib::Request& req, httplib::Response& res) {
    // There is no existence check here; every call that returns redirects to the library.
    library::delete_manuscript(path_id(req, 1, "manuscript_id"));
    redirect(res, "/");
}

// Maps the stored file type to a Content-Type. Any type not listed goes out as
// application/octet-stream.
std::string media_type_of(const std::string& file_type) {
    if (file_type == "docx")
        return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    if (file_type == "txt") return "text/plain";
    if (file_type == "pdf") return "application/pdf";
    return "application/octet-stream";
}

void manuscript_export_file(const httplib::Request& req, httplib::Response& res) {
    auto newest = library::newest_file(path_id(req, 1, "manuscript_id"));
    // A manuscript without a newest file, including an unknown id, sends the writer back to the
    // library.
    if (!newest) return redirect(res, "/");
    auto content = files::read_bytes(newest->file);
    if (!content)
        throw SkribonError("Uložený soubor rukopisu chybí: " +
                           platform::path_to_utf8(newest->file));
    // The download is named after the manuscript, passed through safe_filename, with the stored
    // type as its extension.
    std::string download = safe_filename(newest->manuscript_name) + "." + newest->file_type;
    res.set_header("Content-Disposition", attachment_header(download));
    res.set_content(std::move(*content), media_type_of(newest->file_type));
}

}  // namespace

// Builds two names. The quoted one, for older clients, replaces every byte at or above 0x80, as
// well as '"' and '\\', with '_'. The filename* form percent-encodes every byte except ASCII
// letters, digits, '.', '-' and '_'. For example "č 1.txt" (UTF-8 bytes C4 8D) gives the fallback
// "__ 1.txt" and the encoded name "%C4%8D%201.txt".
std::string attachment_header(const std::string& filename) {
    std::string ascii, encoded;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : filename) {
        ascii.push_back(c < 0x80 && c != '"' && c != '\\' ? static_cast<char>(c) : '_');
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded += '%';
            // The high nibble comes first, then the low nibble, in uppercase hex.
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

// "C:\\texty\\kapitola.docx" and "a/b/kapitola.docx" both give "kapitola.docx". A name without a
// separator is returned whole, and one ending in a separator gives "".
std::string final_component(const std::string& filename) {
    auto cut = filename.find_last_of("/\\");
    return cut == std::string::npos ? filename : filename.substr(cut + 1);
}

void register_library_routes(httplib::Server& server) {
    server.Get("/", checked(home));
    server.Post("/manuscripts", checked(serialized(manuscript_create)));
    // Deletes wait for a running upload, save or restore, so none of them stores into a
    // manuscript that is being removed; whichever comes second finds it gone.
    server.Post("/manuscripts/delete-all", checked(serialized(manuscripts_delete_all)));
    server.Post(R"(/manuscripts/([^/]+)/delete)", checked(serialized(manuscript_delete)));
    // The export only reads, so it is not serialized and can run while a post holds the lock.
    server.Get(R"(/manuscripts/([^/]+)/export)", checked(manuscript_export_file));
    server.Post(R"(/manuscripts/([^/]+)/versions)", checked(serialized(manuscript_add_version)));
    server.Post(R"(/manuscripts/([^/]+)/versions/([^/]+)/remove)",
                checked(serialized(manuscript_remove_version)));
}

}  // namespace skribon::routes
