#pragma once
// The located observation every style detector and the spell checker return.
#include <optional>
#include <string>

#include "core/json.hpp"

namespace skribon {

struct Finding {
    // Which fields a finding carries when serialised; absent values print as null.
    enum class Shape {
        kLocated,     // category, text, start, end, para, para_offset, context, note
        kRepetition,  // ... para_offset, prev_para, prev_para_offset, prev_len, context, note
        kSpelling,    // category, text, start, end, context, note
    };

    Shape shape = Shape::kLocated;
    std::string category;
    std::string text;
    std::optional<long> start;
    std::optional<long> end;
    std::optional<long> para;
    std::optional<long> para_offset;
    std::optional<long> prev_para;
    std::optional<long> prev_para_offset;
    std::optional<long> prev_len;
    std::string context;
    std::string note;
    // A certain correction: the text that replaces [start, end). Serialised only when set.
    std::optional<std::string> suggestion;
    std::optional<std::string> key;  // set by the dismissal filter
};

Json to_json(const Finding& f);

}  // namespace skribon
