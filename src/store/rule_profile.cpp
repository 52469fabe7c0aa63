/*
 * Keeps the rule switches in one JSON file in the data directory: a global map and per-manuscript
 * maps from rule key to on or off. Every change reads the whole file under one process-wide mutex,
 * changes the Profile and writes it back whole. Two changes in this process therefore cannot lose
 * each other. A missing or unparsable file reads as an empty profile, in which every rule is on.
 */
#include "store/rule_profile.hpp"

#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/platform.hpp"
#include "store/paths.hpp"

namespace skribon::rule_profile {

namespace fs = std::filesystem;

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

fs::path file() { return paths::data_dir() / "profil_pravidel.json"; }

Profile read_unlocked() {
    Profile p;
    std::ifstream in(file(), std::ios::binary);
    if (!in) return p;
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, bad JSON yields a discarded value instead of throwing.
    Json j = Json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return p;
    // Values that are not booleans are skipped, not rejected.
    auto switches = [](const Json& o, std::map<std::string, bool>& out) {
        if (!o.is_object()) return;
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.value().is_boolean()) out[it.key()] = it.value().get<bool>();
    };
    if (j.contains("global")) switches(j["global"], p.global);
    if (j.contains("manuscripts") && j["manuscripts"].is_object())
        for (auto it = j["manuscripts"].begin(); it != j["manuscripts"].end(); ++it) {
            char* end = nullptr;
            // Only whole positive decimal keys count: "12" is kept, while "12a", "0" and "-3" are
            // dropped, as is "", which parses to 0.
            long long id = std::strtoll(it.key().c_str(), &end, 10);
            if (end && *end == '\0' && id > 0) switches(it.value(), p.manuscripts[id]);
        }
    return p;
}

// Written beside and renamed over, so a crash never leaves half a profile.
void write_unlocked(const Profile& p) {
    Json j;
    j["global"] = Json::object();
    for (const auto& [k, v] : p.global) j["global"][k] = v;
    j["manuscripts"] = Json::object();
    for (const auto& [id, m] : p.manuscripts) {
        // Skips manuscripts left with no switches, for example after their last own setting was
        // cleared.
        if (m.empty()) continue;
        Json o = Json::object();
        for (const auto& [k, v] : m) o[k] = v;
        j["manuscripts"][std::to_string(id)] = o;
    }
    fs::path target = file();
    fs::path tmp = target;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(1);
        if (!out) throw SkribonError("Nastavení pravidel se nepodařilo uložit.");
    }
    std::error_code ec;
    // The temporary file is renamed over the target only after it has been fully written.
    platform::rename_over(tmp, target, ec);
    if (ec) throw SkribonError("Nastavení pravidel se nepodařilo uložit: " + ec.message());
}

}  // namespace

// A manuscript's own setting wins, then the global one, then the default of on. With global {"x":
// false} and manuscript 5 {"x": true}, is_on("x", 5) is true, is_on("x") is false and any unknown
// key is true.
bool Profile::is_on(std::string_view key, std::optional<int64_t> manuscript_id) const {
    if (manuscript_id)
        if (auto own = own_setting(key, *manuscript_id)) return *own;
    auto it = global.find(std::string(key));
    return it == global.end() || it->second;
}

std::optional<bool> Profile::own_setting(std::string_view key, int64_t manuscript_id) const {
    auto m = manuscripts.find(manuscript_id);
    if (m == manuscripts.end()) return std::nullopt;
    auto it = m->second.find(std::string(key));
    if (it == m->second.end()) return std::nullopt;
    return it->second;
}

Profile load() {
    std::lock_guard guard(lock());
    return read_unlocked();
}

void set_global(const std::string& key, bool on) {
    std::lock_guard guard(lock());
    Profile p = read_unlocked();
    // On is the default: only what is switched off is kept.
    if (on)
        p.global.erase(key);
    else
        p.global[key] = false;
    write_unlocked(p);
}

void set_for_manuscript(int64_t manuscript_id, const std::string& key, std::optional<bool> on) {
    std::lock_guard guard(lock());
    Profile p = read_unlocked();
    // Clearing a setting lets the manuscript follow the global one again; an emptied map is left
    // out when the file is written.
    if (on)
        p.manuscripts[manuscript_id][key] = *on;
    else
        p.manuscripts[manuscript_id].erase(key);
    write_unlocked(p);
}

void forget_manuscript(int64_t manuscript_id) {
    std::lock_guard guard(lock());
    Profile p = read_unlocked();
    // The file is written only when the manuscript had an entry.
    if (p.manuscripts.erase(manuscript_id)) write_unlocked(p);
}

void forget_all_manuscripts() {
    std::lock_guard guard(lock());
    Profile p = read_unlocked();
    if (p.manuscripts.empty()) return;
    p.manuscripts.clear();
    write_unlocked(p);
}

}  // namespace skribon::rule_profile
