#include "analysis/finding_keys.hpp"

#include <algorithm>

#include "core/unicode.hpp"

namespace skribon::dismiss_service {

namespace {
std::string number_or_none(std::optional<long> v) { return v ? std::to_string(*v) : "None"; }

void filter(std::vector<Finding>& findings, const std::set<std::string>& dismissed) {
    for (auto& f : findings) f.key = make_key(f);
    std::erase_if(findings, [&](const Finding& f) { return dismissed.count(*f.key) > 0; });
}
}  // namespace

std::string make_key(std::string_view category, std::optional<long> para,
                     std::optional<long> para_offset, std::string_view text) {
    std::string key(category);
    key += '|';
    key += number_or_none(para);
    key += '|';
    key += number_or_none(para_offset);
    key += '|';
    key += to_utf8(to_lower(trim(from_utf8_lossy(text))));
    return key;
}

std::string make_key(const Finding& f) {
    return make_key(f.category, f.para, f.para_offset, f.text);
}

void apply_dismissals(style_service::StyleResults& r, const std::set<std::string>& dismissed) {
    for (const auto& check : style_service::STYLE_CHECKS) filter(check.located(r), dismissed);
}

void apply_dismissals(std::vector<Finding>& findings, const std::set<std::string>& dismissed) {
    filter(findings, dismissed);
}

}  // namespace skribon::dismiss_service
