#include "app/editing.hpp"

#include <cstdio>
#include <map>
#include <mutex>

#include "app/dismissal_carry.hpp"
#include "core/crash_point.hpp"
#include "core/files.hpp"
#include "core/io_error.hpp"
#include "core/platform.hpp"
#include "documents/document_parser.hpp"
#include "documents/editor_service.hpp"
#include "store/save_history.hpp"

namespace skribon::editing {

namespace fs = std::filesystem;

namespace {

// FNV-1a over the file's bytes: equal contents give equal tokens, and any change (in practice)
// another.
std::string bytes_hash(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::string file_hash(const fs::path& path) {
    auto bytes = files::read_bytes(path);
    return bytes ? bytes_hash(*bytes) : "0";
}

std::string token(const manuscript_service::VersionRecord& version, const std::string& hash) {
    return std::to_string(version.id) + "-" + hash;
}

// The hashes of stored files read for their pages, by path, with the stamp of the file they
// were taken from: the panel's token needs no second reading while the file stays as it was.
// A token taken from the bytes the page was built from can only be more cautious than one from
// the file read again; a save checks the file afresh anyway.
struct KnownHash {
    std::string stamp;
    std::string hash;
};
std::mutex known_lock;
std::map<std::string, KnownHash> known_hashes;
constexpr size_t KNOWN_HASHES_MAX = 64;  // as many files as kept pages, and a few more

void check_revision(const manuscript_service::VersionRecord& version,
                    const std::optional<std::string>& revision) {
    // A page without the token cannot show what it was loaded from; it may be an outdated tab.
    if (!revision || revision->empty())
        throw StaleEdit(
            "Úpravy nebyly uloženy: stránka neposlala, ze kterého znění rukopisu vychází, a tak "
            "nelze ověřit, že nepřepíší novější text. Váš text zůstal v editoru: zkopírujte si "
            "jej, načtěte stránku znovu a úpravy vložte do nejnovějšího znění.");
    if (*revision != token(version, file_hash(platform::path_from_utf8(version.stored_path))))
        throw StaleEdit();
}

fs::path new_file_beside(const fs::path& stored) {
    return stored.parent_path() /
           platform::path_from_utf8("." + platform::path_to_utf8(stored.filename()) + ".novy");
}

}  // namespace

StaleEdit::StaleEdit()
    : SkribonError(
          "Rukopis se mezitím změnil (byl uložen v jiném okně nebo byla nahrána nová verze), "
          "proto tyto úpravy nebyly uloženy. Váš text zůstal v editoru: zkopírujte si jej, "
          "načtěte stránku znovu a úpravy vložte do nejnovějšího znění.") {}

StaleEdit::StaleEdit(const std::string& message) : SkribonError(message) {}

bool is_editable(const manuscript_service::VersionRecord& version) {
    return editor_service::is_editable(version.file_type);
}

std::string revision_token(const manuscript_service::VersionRecord& version) {
    const fs::path path = platform::path_from_utf8(version.stored_path);
    if (auto now = files::stamp(path)) {
        std::lock_guard guard(known_lock);
        auto it = known_hashes.find(version.stored_path);
        if (it != known_hashes.end() && it->second.stamp == *now)
            return token(version, it->second.hash);
    }
    return token(version, file_hash(path));
}

void remember_stored_bytes(const manuscript_service::VersionRecord& version,
                           std::string_view stored_bytes) {
    // Stamped after the reading: a file replaced meanwhile has another stamp or, at worst, a
    // token that refuses the save.
    auto now = files::stamp(platform::path_from_utf8(version.stored_path));
    if (!now) return;
    std::string hash = bytes_hash(stored_bytes);
    std::lock_guard guard(known_lock);
    if (known_hashes.size() >= KNOWN_HASHES_MAX) known_hashes.clear();
    known_hashes[version.stored_path] = {std::move(*now), std::move(hash)};
}

std::u32string save(const manuscript_service::VersionRecord& version, const std::string& html,
                    const std::optional<std::string>& revision) {
    check_revision(version, revision);
    fs::path stored = platform::path_from_utf8(version.stored_path);
    fs::path backup =
        stored.parent_path() /
        platform::path_from_utf8("backup_" + platform::path_to_utf8(stored.filename()));
    editor_service::backup_copy(stored, backup);
    fs::path temp = new_file_beside(stored);
    std::u32string text = editor_service::write_edit(stored, version.file_type, html, temp);
    crash_point("úprava: nový soubor zapsán");
    save_history::replace_version_file(version, temp, text, [&](db::Connection& conn) {
        dismissal_carry::carry(conn, version.manuscript_id, version.plain_text, text);
    });
    return text;
}

std::u32string restore(const manuscript_service::VersionRecord& version, int64_t state_id,
                       const std::optional<std::string>& revision) {
    check_revision(version, revision);
    auto state = save_history::get_state(state_id);
    if (!state || state->version_id != version.id)
        throw SkribonError("Tento dřívější stav rukopisu už neexistuje.");
    fs::path stored = platform::path_from_utf8(version.stored_path);
    fs::path temp = new_file_beside(stored);
    std::error_code ec;
    files::copy_over(platform::path_from_utf8(state->stored_path), temp, ec);
    if (ec) {
        std::string why = describe_io_error(ec);
        fs::remove(temp, ec);  // a half-copied file on a full disk
        throw SkribonError("Dřívější stav rukopisu nelze obnovit (" + why +
                           "), nic nebylo změněno.");
    }
    std::u32string text;
    try {
        editor_service::sync_file(temp);
        text = document_parser::parse(temp, version.file_type);
        crash_point("obnovení: dřívější stav zkopírován");
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
    save_history::replace_version_file(version, temp, text, [&](db::Connection& conn) {
        dismissal_carry::carry(conn, version.manuscript_id, version.plain_text, text);
    });
    return text;
}

namespace {

namespace ms = manuscript_service;

constexpr const char* EDIT_GONE =
    "Rukopis už neexistuje (mezitím byl smazán), proto úpravy nebyly uloženy. Upravený text "
    "máte stále v editoru.";
constexpr const char* RESTORE_GONE =
    "Rukopis už neexistuje (mezitím byl smazán), dřívější stav nelze obnovit.";

Result gone(std::string message) { return {Outcome::ManuscriptGone, {}, std::move(message)}; }

// Runs a save into `version`; the version's going meanwhile is an outcome, not a failure.
template <typename F>
Result saved_into(ms::VersionRecord& version, F&& f) {
    try {
        f();
    } catch (const ms::ManuscriptGone& e) {
        return gone(e.what());
    }
    version.plain_text.clear();
    return {Outcome::Saved, std::move(version), {}};
}

}  // namespace

Result save_edit(int64_t manuscript_id, const std::optional<std::string>& html,
                 const std::optional<std::string>& revision) {
    // Only the newest version is edited; its text carries the dismissals to the edit.
    auto manuscript = ms::get_manuscript_with_newest_text(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return gone(EDIT_GONE);
    auto& newest = manuscript->versions.front();
    if (!is_editable(newest)) return {Outcome::NotEditable, {}, {}};
    if (!html) return {Outcome::MissingText, {}, {}};
    return saved_into(newest, [&] { save(newest, *html, revision); });
}

Result restore_state(int64_t manuscript_id, int64_t state_id,
                     const std::optional<std::string>& revision) {
    auto manuscript = ms::get_manuscript_with_newest_text(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return gone(RESTORE_GONE);
    auto& newest = manuscript->versions.front();
    bool known = false;
    for (const auto& s : save_history::list_states(newest.id)) known = known || s.id == state_id;
    if (!known) return {Outcome::UnknownState, {}, {}};
    return saved_into(newest, [&] { restore(newest, state_id, revision); });
}

std::optional<Panel> panel(const ms::VersionRecord& newest) {
    if (!is_editable(newest)) return std::nullopt;
    return Panel{revision_token(newest), newest.file_type == "txt",
                 save_history::list_states(newest.id)};
}

StateLookup find_saved_state(int64_t manuscript_id, int64_t state_id, SavedState& out) {
    auto manuscript = ms::get_manuscript_outline(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return StateLookup::NoManuscript;
    const auto& newest = manuscript->versions.front();
    for (auto& s : save_history::list_states(newest.id))
        if (s.id == state_id) {
            out = {manuscript->name, newest.file_type, std::move(s)};
            return StateLookup::Found;
        }
    return StateLookup::UnknownState;
}

}  // namespace skribon::editing
