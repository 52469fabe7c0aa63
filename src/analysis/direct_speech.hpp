#pragma once
// Where a text is direct speech: inside „…“ and on a line that opens with a dash. One
// definition for every analysis that tells dialogue from narration.
#include <string_view>
#include <vector>

#include "analysis/text_model.hpp"

namespace skribon::direct_speech {

// The spans of direct speech in text order, without overlaps. A quotation left open ends with
// its paragraph ("\n\n"): Czech opens a quotation anew in every paragraph it runs through.
// A dash line ("–", "—" or "-" after optional spaces) is speech up to the end of its line.
std::vector<style_service::Span> spans(std::u32string_view text);

// Answers "is this position speech?" for positions asked in ascending order, in O(1) each.
class Cursor {
  public:
    explicit Cursor(const std::vector<style_service::Span>& spans) : spans_(spans) {}
    bool inside(size_t pos);

  private:
    const std::vector<style_service::Span>& spans_;
    size_t next_ = 0;
};

}  // namespace skribon::direct_speech
