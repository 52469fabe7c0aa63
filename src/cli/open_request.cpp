/*
 * Reads the file named on the start-up line and offers it to a copy of the program already running
 * on the local port. take_file_argument runs first: it reads the file whole and leaves only the
 * options in the invocation. hand_over then posts the bytes as a multipart form to /open. The
 * reply's JSON "program" field decides whether this program answered.
 */
#include "cli/open_request.hpp"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/limits.hpp"
#include "core/platform.hpp"
#include "web/http_app.hpp"

namespace skribon::cli {

namespace fs = std::filesystem;

std::optional<FileToOpen> take_file_argument(Invocation& inv) {
    std::optional<FileToOpen> file;
    std::vector<std::string> options;
    for (size_t i = 0; i < inv.args.size(); ++i) {
        const std::string& a = inv.args[i];
        // `--port` keeps its value with it, so the number is never taken for the file name.
        if (a == "--port" && i + 1 < inv.args.size()) {
            options.push_back(a);
            options.push_back(inv.args[++i]);
        } else if (!a.empty() && a[0] == '-') {
            options.push_back(a);
        } else if (file) {
            throw SkribonError("Otevřít lze najednou jen jeden soubor.");
        } else {
            fs::path path = platform::path_from_utf8(a);
            std::error_code ec;
            // The size is checked before reading, so an oversized file is never loaded. A missing
            // path already fails here through `ec`.
            auto size = fs::file_size(path, ec);
            if (ec || !fs::is_regular_file(path, ec))
                throw SkribonError("Soubor „" + a +
                                   "“ nelze otevřít: neexistuje nebo to není soubor.");
            if (size > limits::MAX_UPLOAD_BYTES)
                throw TooLargeError("Soubor „" + a +
                                    "“ je větší než 100 MiB, tolik rukopis mít nemůže.");
            std::ifstream in(path, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            // A file that could not be opened leaves `in` failed, so it is reported here.
            if (!in) throw SkribonError("Soubor „" + a + "“ se nepodařilo přečíst.");
            auto name = path.filename().u8string();
            file = FileToOpen{std::string(name.begin(), name.end()), std::move(content).str()};
        }
    }
    // Only the options remain, for parse_port to read `--port N` later.
    inv.args = std::move(options);
    return file;
}

Handover hand_over(int port, const std::optional<FileToOpen>& file) {
    httplib::Client client(http_app::HOST, port);
    client.set_connection_timeout(2);
    // Reading a large manuscript takes the running copy a while.
    client.set_read_timeout(120);
    // The running copy accepts state changes only from its own origin.
    httplib::Headers headers{
        {"Origin", "http://" + std::string(http_app::HOST) + ":" + std::to_string(port)},
        {"Accept", "application/json"}};
    httplib::MultipartFormDataItems items;
    // Without a file the form is empty, and the running copy is only asked to show itself.
    if (file) items.push_back({"file", file->content, file->filename, "application/octet-stream"});
    auto res = client.Post("/open", headers, items);
    // No response at all, for example a refused connection or a timeout, counts as another
    // program.
    if (!res) return Handover::kNotOurs;
    // Parsing without exceptions: a body that is not JSON gives a non-object and falls to
    // kNotOurs.
    Json body = Json::parse(res->body, nullptr, false);
    if (!body.is_object() || body.value("program", "") != "Beta Skribon") return Handover::kNotOurs;
    if (res->status != 200) {
        // Ours, but the file was refused: say why here, where the writer started it.
        throw SkribonError(body.value("detail", std::string("Soubor se nepodařilo předat.")));
    }
    return Handover::kDone;
}

}  // namespace skribon::cli
