#pragma once
// A finding's JSON written straight as text, for lists too long to build as a tree.
#include <string>

#include "analysis/finding.hpp"

namespace skribon {

// The same text as to_json(f).dump(), appended to `out` without building the object: a list
// of hundreds of thousands of findings is written at a fraction of the time and memory.
void append_json(const Finding& f, std::string& out);

}  // namespace skribon
