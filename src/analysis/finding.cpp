/*
 * Turns a Finding into JSON, with its shape deciding which paragraph fields appear.
 */
#include "analysis/finding.hpp"

namespace skribon {

namespace {
// An absent value becomes JSON null, so the key is still written.
Json opt(const std::optional<long>& v) { return v ? Json(*v) : Json(nullptr); }
}  // namespace

Json to_json(const Finding& f) {
    Json j;
    j["category"] = f.category;
    j["text"] = f.text;
    j["start"] = opt(f.start);
    j["end"] = opt(f.end);
    if (f.shape != Finding::Shape::kSpelling) {
        j["para"] = opt(f.para);
        j["para_offset"] = opt(f.para_offset);
    }
    if (f.shape == Finding::Shape::kRepetition) {
        j["prev_para"] = opt(f.prev_para);
        j["prev_para_offset"] = opt(f.prev_para_offset);
        j["prev_len"] = opt(f.prev_len);
    }
    j["context"] = f.context;
    j["note"] = f.note;
    // Suggestion and key are left out entirely when absent, unlike the positions.
    if (f.suggestion) j["suggestion"] = *f.suggestion;
    if (f.key) j["key"] = *f.key;
    return j;
}

}  // namespace skribon
