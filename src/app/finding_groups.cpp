#include "app/finding_groups.hpp"

#include "analysis/grammar_service.hpp"

namespace skribon::finding_groups {

namespace {

// The three style groups the page shows in their own section, under these names.
std::string own_title(std::string_view key) {
    if (key == "dialogue_tags") return "Uvozovací slovesa s příslovcem";
    if (key == "passive_voice") return "Možný trpný rod";
    if (key == "name_consistency") return "Jednotnost jmen";
    return std::string(key);
}

std::vector<Group> make_groups() {
    std::vector<Group> out;
    for (const auto& check : style_service::STYLE_CHECKS)
        out.push_back({std::string(check.key), check.page_title.empty()
                                                   ? own_title(check.key)
                                                   : std::string(check.page_title)});
    out.push_back({"spelling", "Možné překlepy"});
    out.push_back({"typography", "Typografie"});
    out.push_back({"grammar", "Mluvnice a interpunkce"});
    return out;
}

void add_starts(std::vector<size_t>& out, const std::vector<Finding>& findings) {
    for (const auto& f : findings)
        if (f.start && *f.start >= 0) out.push_back(static_cast<size_t>(*f.start));
}

}  // namespace

const std::vector<Group>& all() {
    static const std::vector<Group> groups = make_groups();
    return groups;
}

std::vector<size_t> positions(const manuscript_view::ManuscriptView& view, std::string_view key) {
    std::vector<size_t> out;
    if (key == "spelling") {
        add_starts(out, view.spelling);
    } else if (key == "grammar") {
        add_starts(out, view.grammar);
    } else if (key == "typography") {
        for (const auto& t : view.typography) out.push_back(t.start);
    } else {
        for (const auto& check : style_service::STYLE_CHECKS)
            if (check.key == key) add_starts(out, check.located(view.style));
    }
    return out;
}

const std::vector<Switch>& switches() {
    static const std::vector<Switch> list = [] {
        std::vector<Switch> out;
        for (const auto& g : all()) out.push_back({g.key, g.title, false});
        for (const auto& r : grammar_service::rules())
            out.push_back({std::string("grammar:") + r.id, r.note, true});
        return out;
    }();
    return list;
}

std::set<std::string> hidden_groups(const rule_profile::Profile& profile, int64_t manuscript_id) {
    std::set<std::string> out;
    for (const auto& g : all())
        if (!profile.is_on(g.key, manuscript_id)) out.insert(g.key);
    return out;
}

void apply_profile(const rule_profile::Profile& profile, int64_t manuscript_id,
                   style_service::StyleResults* style, std::vector<Finding>* spelling,
                   std::vector<typography_service::TypographyFinding>* typography,
                   std::vector<Finding>* grammar) {
    auto hidden = hidden_groups(profile, manuscript_id);
    if (style)
        for (const auto& check : style_service::STYLE_CHECKS) {
            if (!hidden.count(std::string(check.key))) continue;
            if (check.kind == style_service::StyleCheck::Kind::kDensity)
                (*style).*check.density = style_service::DensityReport{};
            else
                check.located(*style).clear();
        }
    if (spelling && hidden.count("spelling")) spelling->clear();
    if (typography && hidden.count("typography")) typography->clear();
    if (grammar) {
        if (hidden.count("grammar")) {
            grammar->clear();
        } else {
            std::erase_if(*grammar, [&](const Finding& f) {
                return !profile.is_on("grammar:" + f.category, manuscript_id);
            });
        }
    }
}

}  // namespace skribon::finding_groups
