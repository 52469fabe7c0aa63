/*
 * Turns a page template and a JSON context into a whole HTML page with the mustache library.
 * render() checks the page name, converts the JSON with to_data(), adds program-wide values and
 * every partial in the templates folder, renders the page, then renders base.html with the page's
 * HTML as "content". Templates are read from disk on each call, and an unreadable or invalid one
 * throws a SkribonError naming the file.
 */
#include "app/templates.hpp"

#include <fstream>
#include <sstream>

#include "app/paths.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"

namespace skribon::templates {

namespace mstch = kainjow::mustache;

namespace {

// Read as binary so the template's bytes arrive as stored; a missing or unreadable file throws
// instead of giving an empty template.
std::string read_template(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SkribonError("Šablonu „" + file.filename().string() + "“ nelze načíst.");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Validity is checked after parsing and again after rendering, so an error the library records
// while rendering also throws instead of returning partial output.
std::string render_one(const fs::path& file, const mstch::data& data) {
    mstch::mustache tmpl(read_template(file));
    if (!tmpl.is_valid())
        throw SkribonError("Šablona „" + file.filename().string() + "“ je chybná: " +
                           tmpl.error_message());
    // Every {{name}} substitution goes through html_escape, so characters such as < and & in
    // manuscript text are shown rather than read as markup.
    tmpl.set_custom_escape(html_escape);
    std::string out = tmpl.render(data);
    if (!tmpl.is_valid())
        throw SkribonError("Šablonu „" + file.filename().string() + "“ nelze vykreslit: " +
                           tmpl.error_message());
    return out;
}

// A two-element array of a title string and a list is taken as a group of findings: ["Repeats",
// [a, b, c]] becomes an object with title, findings and count "3".
bool is_group_pair(const Json& v) {
    return v.is_array() && v.size() == 2 && v[0].is_string() && v[1].is_array();
}

bool flag_exists(const char* name) {
    std::error_code ec;
    return fs::exists(paths::data_dir() / name, ec);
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

// Mustache has no numbers or null, so numbers become their decimal text and null, discarded and
// binary values become false, making a section on them render nothing.
mstch::data to_data(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return mstch::data(false);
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
        case Json::value_t::binary:
            return mstch::data(false);
        case Json::value_t::array: {
            if (is_group_pair(value)) {
                mstch::data obj{mstch::data::type::object};
                obj.set("title", to_data(value[0]));
                obj.set("findings", to_data(value[1]));
                obj.set("count", std::to_string(value[1].size()));
                return obj;
            }
            mstch::data list{mstch::data::type::list};
            for (const auto& item : value) list.push_back(to_data(item));
            return list;
        }
        case Json::value_t::object: {
            mstch::data obj{mstch::data::type::object};
            for (const auto& [k, v] : value.items()) {
                obj.set(k, to_data(v));
                // Each array member also gets a count and an emptiness test: {"notes": [x, y]}
                // adds notes_count "2" and notes_any true, unless the context already has a key of
                // that name.
                if (v.is_array() && !value.contains(k + "_count"))
                    obj.set(k + "_count", std::to_string(v.size()));
                if (v.is_array() && !value.contains(k + "_any"))
                    obj.set(k + "_any", mstch::data(!v.empty()));
            }
            return obj;
        }
    }
    return mstch::data(false);
}

Globals flag_file_globals() {
    return {[] { return flag_exists("night_mode.flag"); },
            [] { return flag_exists("typewriter_sound.flag"); }};
}

std::string render(const std::string& page, const Json& context, const Globals& globals,
                   const fs::path& templates_dir) {
    // The page must be a bare file name inside templates_dir and not base.html, which is always
    // rendered last around the page.
    if (page.empty() || page.find('/') != std::string::npos ||
        page.find('\\') != std::string::npos || page == "base.html")
        throw SkribonError("Neplatný název šablony: " + page);
    if (!context.is_object() && !context.is_null())
        throw SkribonError("Kontext šablony musí být objekt.");

    mstch::data data = context.is_null() ? mstch::data{mstch::data::type::object}
                                         : to_data(context);
    // Set after the context is converted, so these keys overwrite any context key of the same
    // name; an empty Globals function counts as false.
    data.set("app_version", std::string(APP_VERSION));
    data.set("night_mode_enabled",
             mstch::data(globals.night_mode_enabled && globals.night_mode_enabled()));
    data.set("typewriter_sound_enabled",
             mstch::data(globals.typewriter_sound_enabled && globals.typewriter_sound_enabled()));
    // page_index, page_manuscript, ...: lets base.html pick the title and the page's scripts.
    std::string stem = fs::path(page).stem().string();
    data.set("page_" + stem, mstch::data(true));
    data.set("page_name", stem);

    // Partials are the files whose names start with "_", named by their stem ({{> _finding}}).
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(templates_dir, ec)) {
        const std::string file = entry.path().filename().string();
        // The size test needs at least one character between the underscore and ".html": "_x.html"
        // (7 characters) is a partial, "_.html" (6) is not.
        if (file.size() > 6 && file[0] == '_' && entry.path().extension() == ".html") {
            std::string text = read_template(entry.path());
            data.set(entry.path().stem().string(),
                     mstch::data(mstch::partial([text] { return text; })));
        }
    }

    // The page is rendered first and its HTML stored as "content" for base.html; the page itself
    // sees only a content key that the context brought.
    std::string body = render_one(templates_dir / page, data);
    data.set("content", body);
    return render_one(templates_dir / "base.html", data);
}

std::string render(const std::string& page, const Json& context) {
    return render(page, context, flag_file_globals(), paths::templates_dir());
}

}  // namespace skribon::templates
