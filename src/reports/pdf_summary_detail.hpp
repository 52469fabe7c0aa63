#pragma once
// The summary's process-wide state, exposed for its tests.

namespace skribon::pdf_summary_service::detail {

// Whether the three fonts are registered (false at start, true once register_fonts succeeded).
bool _fonts_registered();

}  // namespace skribon::pdf_summary_service::detail
