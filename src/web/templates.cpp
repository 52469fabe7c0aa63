#include "web/templates.hpp"

#include <fstream>
#include <sstream>
#include <unordered_set>

#include "store/paths.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"

namespace skribon::templates {

namespace mstch = kainjow::mustache;

namespace {

using Names = std::unordered_set<std::string>;

std::string read_template(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SkribonError("Šablonu „" + file.filename().string() + "“ nelze načíst.");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Partials ({{> _name}}, the file _name.html) are put into the template text before it is
// parsed: the engine would parse a partial anew for every item of a list.
std::string load_template(const fs::path& file) {
    std::string text = read_template(file);
    static const std::string kOpen = "{{> _";
    size_t at = 0;
    while ((at = text.find(kOpen, at)) != std::string::npos) {
        size_t close = text.find("}}", at);
        if (close == std::string::npos) break;
        std::string name = "_" + text.substr(at + kOpen.size(), close - at - kOpen.size());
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

// Every name a template refers to, dotted names split into their parts. Context keys that no
// template names are not converted at all (a version's plain text, lists shown only in groups).
// `raw` receives the names inserted unescaped ({{{name}}}, {{&name}}), `escaped` those inserted
// escaped ({{name}}).
void collect_names(const std::string& text, Names& names, Names& raw, Names& escaped) {
    size_t at = 0;
    while ((at = text.find("{{", at)) != std::string::npos) {
        size_t close = text.find("}}", at);
        if (close == std::string::npos) break;
        size_t from = at + 2;
        const char sigil = from < close ? text[from] : ' ';
        if (std::string("#^/&{!>").find(sigil) != std::string::npos) {
            if (text[from] == '!') {
                at = close + 2;
                continue;
            }
            ++from;
        }
        std::string name = text.substr(from, close - from);
        size_t b = name.find_first_not_of(" {");
        size_t e = name.find_last_not_of(" }");
        name = b == std::string::npos ? "" : name.substr(b, e - b + 1);
        if (sigil == '{' || sigil == '&') raw.insert(name);
        if (std::string("#^/&{!>").find(sigil) == std::string::npos) escaped.insert(name);
        size_t part = 0;
        while (part <= name.size()) {
            size_t dot = name.find('.', part);
            if (dot == std::string::npos) dot = name.size();
            names.insert(name.substr(part, dot - part));
            part = dot + 1;
        }
        at = close + 2;
    }
}

mstch::mustache parse(const std::string& text, const std::string& file) {
    mstch::mustache tmpl(text);
    if (!tmpl.is_valid())
        throw SkribonError("Šablona „" + file + "“ je chybná: " + tmpl.error_message());
    tmpl.set_custom_escape(html_escape);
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

bool flag_exists(const char* name) {
    std::error_code ec;
    return fs::exists(paths::data_dir() / name, ec);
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

// `names` null: convert everything.
void fill(mstch::data& target, const Json& value, const Names* names);

void fill_member(mstch::data& obj, const std::string& key, const Json& value, const Names* names) {
    if (!is_composite(value)) {
        obj.set(key, scalar(value));
        return;
    }
    obj.set(key, empty_like(value));
    fill(*const_cast<mstch::data*>(obj.get(key)), value, names);
}

bool wanted(const Names* names, const std::string& key) {
    return names == nullptr || names->count(key) > 0;
}

void fill_object(mstch::data& target, const Json& value, const Names* names) {
    for (const auto& [k, v] : value.items()) {
        if (wanted(names, k)) fill_member(target, k, v, names);
        if (!v.is_array()) continue;
        if (wanted(names, k + "_count") && !value.contains(k + "_count"))
            target.set(k + "_count", std::to_string(v.size()));
        if (wanted(names, k + "_any") && !value.contains(k + "_any"))
            target.set(k + "_any", mstch::data(!v.empty()));
    }
}

void fill(mstch::data& target, const Json& value, const Names* names) {
    if (is_group_pair(value)) {
        fill_member(target, "title", value[0], names);
        fill_member(target, "findings", value[1], names);
        target.set("count", std::to_string(value[1].size()));
        return;
    }
    if (value.is_array()) {
        for (const auto& item : value)
            target.push_back(is_composite(item) ? empty_like(item) : scalar(item));
        // Filled only now: adding to the list may move (copy) its earlier elements.
        auto& items = const_cast<mstch::list&>(target.list_value());
        for (size_t i = 0; i < value.size(); ++i)
            if (is_composite(value[i])) fill(items[i], value[i], names);
        return;
    }
    fill_object(target, value, names);
}

// Long texts (the manuscript panel, the page inside the layout) do not go through the engine,
// which would copy them several times: a marker stands in their place and the text is put in
// when the page is complete.
constexpr size_t kSpliceMin = 4096;

std::string marker(const std::string& key) { return "\x02" + key + "\x03"; }

using LongTexts = std::vector<std::pair<std::string, const std::string*>>;

// Appends `text` to `out` with every marker of `parts` replaced by its text.
void splice_into(std::string& out, const std::string& text, const LongTexts& parts) {
    size_t at = 0;
    while (!parts.empty()) {
        size_t open = text.find('\x02', at);
        if (open == std::string::npos) break;
        size_t close = text.find('\x03', open);
        if (close == std::string::npos) break;
        const std::string* value = nullptr;
        for (const auto& p : parts)
            if (text.compare(open, close + 1 - open, p.first) == 0) value = p.second;
        out.append(text, at, (value ? open : close + 1) - at);
        if (value) out += *value;
        at = close + 1;
    }
    out.append(text, at, std::string::npos);
}

}  // namespace

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#x27;"; break;
            default: out += c;
        }
    }
    return out;
}

mstch::data to_data(const Json& value) {
    if (!is_composite(value)) return scalar(value);
    mstch::data out = empty_like(value);
    fill(out, value, nullptr);
    return out;
}

Globals flag_file_globals() {
    return {[] { return flag_exists("night_mode.flag"); },
            [] { return flag_exists("typewriter_sound.flag"); }};
}

std::string render(const std::string& page, const Json& context, const Globals& globals,
                   const fs::path& templates_dir) {
    if (page.empty() || page.find('/') != std::string::npos ||
        page.find('\\') != std::string::npos || page == "base.html" || page[0] == '_')
        throw SkribonError("Neplatný název šablony: " + page);
    if (!context.is_object() && !context.is_null())
        throw SkribonError("Kontext šablony musí být objekt.");

    const std::string page_text = load_template(templates_dir / page);
    const std::string base_text = load_template(templates_dir / "base.html");
    Names names, raw, escaped;
    collect_names(page_text, names, raw, escaped);
    collect_names(base_text, names, raw, escaped);
    mstch::mustache page_tmpl = parse(page_text, page);
    mstch::mustache base_tmpl = parse(base_text, "base.html");

    mstch::data data{mstch::data::type::object};
    LongTexts long_texts;
    if (context.is_object()) {
        for (const auto& [k, v] : context.items()) {
            if (v.is_string() && v.get_ref<const std::string&>().size() >= kSpliceMin &&
                raw.count(k) && !escaped.count(k)) {
                data.set(k, marker(k));
                long_texts.emplace_back(marker(k), &v.get_ref<const std::string&>());
            }
        }
        for (const auto& [k, v] : context.items()) {
            bool spliced = false;
            for (const auto& t : long_texts) spliced = spliced || t.first == marker(k);
            if (spliced) continue;
            if (names.count(k)) fill_member(data, k, v, &names);
            if (!v.is_array()) continue;
            if (names.count(k + "_count") && !context.contains(k + "_count"))
                data.set(k + "_count", std::to_string(v.size()));
            if (names.count(k + "_any") && !context.contains(k + "_any"))
                data.set(k + "_any", mstch::data(!v.empty()));
        }
    }
    data.set("app_version", std::string(APP_VERSION));
    data.set("night_mode_enabled",
             mstch::data(globals.night_mode_enabled && globals.night_mode_enabled()));
    data.set("typewriter_sound_enabled",
             mstch::data(globals.typewriter_sound_enabled && globals.typewriter_sound_enabled()));
    // page_index, page_manuscript, ...: lets base.html pick the title and the page's scripts.
    std::string stem = fs::path(page).stem().string();
    data.set("page_" + stem, mstch::data(true));
    data.set("page_name", stem);

    const std::string body = render_parsed(page_tmpl, data, page, 256 * 1024);
    data.set("content", marker("content"));
    const std::string layout = render_parsed(base_tmpl, data, "base.html", 8 * 1024);

    // One allocation for the finished page: layout, page and long texts put together.
    size_t total = layout.size() + body.size();
    for (const auto& t : long_texts) total += t.second->size();
    std::string out;
    out.reserve(total);
    const std::string content = marker("content");
    size_t at = layout.find(content);
    if (at == std::string::npos) {
        splice_into(out, layout, {});
        return out;
    }
    out.append(layout, 0, at);
    splice_into(out, body, long_texts);
    out.append(layout, at + content.size(), std::string::npos);
    return out;
}

std::string render(const std::string& page, const Json& context) {
    return render(page, context, flag_file_globals(), paths::templates_dir());
}

}  // namespace skribon::templates
