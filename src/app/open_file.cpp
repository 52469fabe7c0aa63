/*
 * Turns an opened file into a stored manuscript, or parks it in memory behind a random token when
 * a manuscript of the same name exists, so the writer can say whether it is a new version. take
 * stages the file to check its format, then either stores it at once or records a Waiting entry;
 * question reads that entry and answer takes it out before storing. g_mutex guards the waiting
 * map, its order list and the presenter, while staging and storing run outside the lock.
 */
#include "app/open_file.hpp"

#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "app/ingest.hpp"
#include "app/library.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::open_file {

namespace ms = manuscript_service;

namespace {

// The question together with the file's whole content, kept until it is answered or pushed out.
struct Waiting {
    Question question;
    std::string content;
};

// Files waiting for an answer stay in memory: a few, each within the upload limit. The oldest
// question is dropped when more pile up.
constexpr size_t MAX_WAITING = 3;

std::mutex g_mutex;
std::map<std::string, Waiting> g_waiting;
// Tokens oldest first, kept in step with g_waiting, so the eviction in take knows which one to
// drop.
std::vector<std::string> g_order;
std::function<void(const std::string&)> g_presenter;

// 24 hex digits, each taken as rng() % 16; take calls this only while holding g_mutex, so the
// shared generator is never used by two threads at once.
std::string new_token() {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 24; ++i) token += digits[rng() % 16];
    return token;
}

std::string manuscript_page(int64_t id, const char* event) {
    return "/manuscripts/" + std::to_string(id) + "?skribon_event=" + event;
}

ingest::Staged stage(const std::string& filename, std::string_view content) {
    auto staged = ingest::stage_upload(filename, content);
    if (!staged)
        throw UnreadableFileError("Soubor „" + filename +
                                  "“ nemá podporovaný formát (DOCX, ODT, DOC nebo TXT).");
    return *staged;
}

}  // namespace

std::string take(const std::string& filename, std::string_view content) {
    std::string name = library::name_from_filename(filename);
    for (const auto& m : ms::list_manuscripts()) {
        if (m.name != name) continue;
        // Checked now, so a file that cannot be stored is refused before the question.
        files::remove_quietly(stage(filename, content).path);
        std::lock_guard lock(g_mutex);
        std::string token = new_token();
        g_waiting[token] = {{filename, m.name, m.id}, std::string(content)};
        g_order.push_back(token);
        // With three questions waiting, a fourth makes the size 4, so the oldest token leaves both
        // containers; question and answer then return nothing for it.
        if (g_order.size() > MAX_WAITING) {
            g_waiting.erase(g_order.front());
            g_order.erase(g_order.begin());
        }
        return "/open/" + token;
    }
    auto staged = stage(filename, content);
    int64_t id = library::store_staged(staged, [&] {
        return ingest::create_manuscript(name, staged.path, filename, staged.type);
    });
    return manuscript_page(id, "uploaded");
}

std::optional<Question> question(const std::string& token) {
    std::lock_guard lock(g_mutex);
    auto it = g_waiting.find(token);
    if (it == g_waiting.end()) return std::nullopt;
    return it->second.question;
}

std::optional<std::string> answer(const std::string& token, Answer choice) {
    Waiting waiting;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_waiting.find(token);
        if (it == g_waiting.end()) return std::nullopt;
        // Moved out and erased under the lock, so a second answer with the same token gets
        // nothing.
        waiting = std::move(it->second);
        g_waiting.erase(it);
        std::erase(g_order, token);
    }
    const Question& q = waiting.question;
    auto staged = stage(q.filename, waiting.content);
    // If the manuscript was deleted in the meantime, a new-version answer falls through to
    // creating a new manuscript.
    if (choice == Answer::kNewVersion && ms::manuscript_exists(q.manuscript_id)) {
        library::store_staged(staged, [&] {
            return ingest::add_version(q.manuscript_id, staged.path, q.filename, staged.type);
        });
        return "/manuscripts/" + std::to_string(q.manuscript_id);
    }
    int64_t id = library::store_staged(staged, [&] {
        return ingest::create_manuscript(library::name_from_filename(q.filename), staged.path,
                                         q.filename, staged.type);
    });
    return manuscript_page(id, "uploaded");
}

void set_presenter(std::function<void(const std::string& page)> presenter) {
    std::lock_guard lock(g_mutex);
    g_presenter = std::move(presenter);
}

void present(const std::string& page) {
    // Copied under the lock and called after it is released, so the presenter may call back into
    // this file without blocking on g_mutex.
    std::function<void(const std::string&)> presenter;
    {
        std::lock_guard lock(g_mutex);
        presenter = g_presenter;
    }
    if (presenter) presenter(page);
}

}  // namespace skribon::open_file
