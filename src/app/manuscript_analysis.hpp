#pragma once
// The analyses a manuscript view and its summary share: the style report with the writer's own
// words and dismissals applied, and the spelling findings after the whitelist.
#include <cstdint>
#include <string_view>
#include <vector>

#include "services/finding.hpp"
#include "services/style_service.hpp"

namespace skribon::manuscript_analysis {

style_service::StyleResults style_with_feedback(std::u32string_view text, int64_t manuscript_id);
std::vector<Finding> spelling_with_whitelist(std::u32string_view text, int64_t manuscript_id);

}  // namespace skribon::manuscript_analysis
