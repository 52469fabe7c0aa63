#include "web/templates.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "app/save_dialog.hpp"
#include "app/startup.hpp"
#include "app/switches.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/numbers.hpp"
#include "html/escape.hpp"

namespace skribon::templates {

namespace mstch = kainjow::mustache;

namespace {

std::string read_template(const fs::path& file) {
    std::optional<std::string> text = files::read_bytes(file);
    if (!text) throw SkribonError("Šablonu „" + file.filename().string() + "“ nelze načíst.");
    return std::move(*text);
}

// Partials ({{> _name}}, the file _name.html) are put into the template text before it is
// parsed: the engine would parse a partial anew for every item of a list.
std::string load_template(const fs::path& file) {
    std::string text = read_template(file);
    static const std::string OPEN = "{{> _";
    size_t at = 0;
    while ((at = text.find(OPEN, at)) != std::string::npos) {
        size_t close = text.find("}}", at);
        if (close == std::string::npos) break;
        std::string name = "_" + text.substr(at + OPEN.size(), close - at - OPEN.size());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
            throw SkribonError("Neplatný název části šablony: " + name);
        std::string part = read_template(file.parent_path() / (name + ".html"));
        while (!part.empty() && (part.back() == '\n' || part.back() == '\r')) part.pop_back();
        text.replace(at, close + 2 - at, part);
        at += part.size();
    }
    return text;
}

// Template texts with their partials put in, read once per file for the life of the process.
const std::string& cached_template(const fs::path& file) {
    static std::mutex lock;
    static std::map<fs::path, std::string> texts;
    std::lock_guard guard(lock);
    auto it = texts.find(file);
    if (it == texts.end()) it = texts.emplace(file, load_template(file)).first;
    return it->second;
}

mstch::mustache parse(const std::string& text, const std::string& file) {
    mstch::mustache tmpl(text);
    if (!tmpl.is_valid())
        throw SkribonError("Šablona „" + file + "“ je chybná: " + tmpl.error_message());
    tmpl.set_custom_escape(
        [](const std::string& text) { return html::escape_html(std::string_view(text)); });
    return tmpl;
}

std::string render_parsed(mstch::mustache& tmpl, const mstch::data& data, const std::string& file,
                          size_t size_hint) {
    std::string out;
    out.reserve(size_hint);
    tmpl.render(data, [&out](const std::string& piece) { out += piece; });
    if (!tmpl.is_valid())
        throw SkribonError("Šablonu „" + file + "“ nelze vykreslit: " + tmpl.error_message());
    return out;
}

bool is_group_pair(const Json& v) {
    return v.is_array() && v.size() == 2 && v[0].is_string() && v[1].is_array();
}

// Scalars convert directly; objects and lists are filled in place inside their parent, because
// the engine copies a whole subtree whenever a value is added to a list or an object, and a
// large manuscript carries thousands of findings.
mstch::data scalar(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return mstch::data(value.get<bool>());
        case Json::value_t::number_integer:
            return mstch::data(std::to_string(value.get<long long>()));
        case Json::value_t::number_unsigned:
            return mstch::data(std::to_string(value.get<unsigned long long>()));
        case Json::value_t::number_float:
            return mstch::data(format_real(value.get<double>()));
        case Json::value_t::string:
            return mstch::data(value.get_ref<const std::string&>());
        default:
            return mstch::data(false);
    }
}

bool is_composite(const Json& v) { return v.is_object() || v.is_array(); }

mstch::data empty_like(const Json& v) {
    return mstch::data(v.is_object() || is_group_pair(v) ? mstch::data::type::object
                                                         : mstch::data::type::list);
}

void fill(mstch::data& target, const Json& value);

void fill_member(mstch::data& obj, const std::string& key, const Json& value) {
    if (!is_composite(value)) {
        obj.set(key, scalar(value));
        return;
    }
    obj.set(key, empty_like(value));
    fill(*const_cast<mstch::data*>(obj.get(key)), value);
}

void fill_object(mstch::data& target, const Json& value) {
    for (const auto& [k, v] : value.items()) {
        fill_member(target, k, v);
        if (!v.is_array()) continue;
        if (!value.contains(k + "_count")) target.set(k + "_count", std::to_string(v.size()));
        if (!value.contains(k + "_any")) target.set(k + "_any", mstch::data(!v.empty()));
    }
}

void fill(mstch::data& target, const Json& value) {
    if (is_group_pair(value)) {
        fill_member(target, "title", value[0]);
        fill_member(target, "findings", value[1]);
        target.set("count", format_cs_int(static_cast<long long>(value[1].size())));
        return;
    }
    if (value.is_array()) {
        for (const auto& item : value)
            target.push_back(is_composite(item) ? empty_like(item) : scalar(item));
        // Filled only now: adding to the list may move (copy) its earlier elements.
        auto& items = const_cast<mstch::list&>(target.list_value());
        for (size_t i = 0; i < value.size(); ++i)
            if (is_composite(value[i])) fill(items[i], value[i]);
        return;
    }
    fill_object(target, value);
}

constexpr size_t SPLICE_MIN = 4096;

std::string marker(const std::string& key) {
    static const std::string nonce = [] {
        std::random_device rd;
        char buf[33];
        std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
        return std::string(buf);
    }();
    return "<!--" + nonce + " " + key + "-->";
}

}  // namespace

mstch::data to_data(const Json& value) {
    if (!is_composite(value)) return scalar(value);
    mstch::data out = empty_like(value);
    fill(out, value);
    return out;
}

Globals flag_file_globals() {
    return {switches::night_mode, switches::typewriter_sound, save_dialog::installed};
}

std::string render(const std::string& page, const Json& context, const Globals& globals,
                   const fs::path& templates_dir) {
    if (page.empty() || page.find('/') != std::string::npos ||
        page.find('\\') != std::string::npos || page == "base.html" || page[0] == '_')
        throw SkribonError("Neplatný název šablony: " + page);
    if (!context.is_object() && !context.is_null())
        throw SkribonError("Kontext šablony musí být objekt.");

    const std::string& page_text = cached_template(templates_dir / page);
    const std::string& base_text = cached_template(templates_dir / "base.html");
    mstch::mustache page_tmpl = parse(page_text, page);
    mstch::mustache base_tmpl = parse(base_text, "base.html");

    mstch::data data{mstch::data::type::object};
    if (context.is_object()) fill_object(data, context);
    data.set("app_version", std::string(APP_VERSION));
    data.set("night_mode_enabled",
             mstch::data(globals.night_mode_enabled && globals.night_mode_enabled()));
    data.set("typewriter_sound_enabled",
             mstch::data(globals.typewriter_sound_enabled && globals.typewriter_sound_enabled()));
    data.set("save_dialog", mstch::data(globals.save_dialog && globals.save_dialog()));
    // page_index, page_manuscript, ...: lets base.html pick the title and the page's scripts.
    std::string stem = fs::path(page).stem().string();
    data.set("page_" + stem, mstch::data(true));
    data.set("page_name", stem);

    // Long raw HTML (keys ending in "_html", the manuscript panel) and the page inside the layout
    // do not go through the engine, which copies them several times: a marker stands in their
    // place. A marker starts with "<", which escaped text never holds, and carries a number
    // drawn per process, so no text of the writer's can pose as one.
    std::vector<std::pair<std::string, const std::string*>> long_texts;
    if (context.is_object())
        for (const auto& [k, v] : context.items())
            if (v.is_string() && k.size() > 5 && k.compare(k.size() - 5, 5, "_html") == 0 &&
                v.get_ref<const std::string&>().size() >= SPLICE_MIN) {
                long_texts.emplace_back(marker(k), &v.get_ref<const std::string&>());
                data.set(k, long_texts.back().first);
            }
    std::string body = render_parsed(page_tmpl, data, page, 256 * 1024);
    const std::string content = marker("content");
    data.set("content", content);
    const std::string layout = render_parsed(base_tmpl, data, "base.html", 8 * 1024);

    size_t total = layout.size() + body.size();
    for (const auto& t : long_texts) total += t.second->size();
    std::string out;
    out.reserve(total);
    size_t at = layout.find(content);
    if (at == std::string::npos) return layout;
    out.append(layout, 0, at);
    // The template decides where (and how often) each long text stands, not the order in which
    // the context was filled: splice every occurrence in the order it appears in the body.
    struct Place {
        size_t pos;
        size_t mark_size;
        const std::string* text;
    };
    std::vector<Place> places;
    for (const auto& [mark, text] : long_texts)
        for (size_t pos = body.find(mark); pos != std::string::npos;
             pos = body.find(mark, pos + mark.size()))
            places.push_back({pos, mark.size(), text});
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.pos < b.pos; });
    size_t from = 0;
    for (const auto& place : places) {
        out.append(body, from, place.pos - from);
        out += *place.text;
        from = place.pos + place.mark_size;
    }
    out.append(body, from, std::string::npos);
    out.append(layout, at + content.size(), std::string::npos);
    return out;
}

std::string render(const std::string& page, const Json& context) {
    return render(page, context, flag_file_globals(), startup::templates_dir());
}

}  // namespace skribon::templates
