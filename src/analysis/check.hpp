#pragma once
// One record for every check the writer sees: the style checks, the grammar rules and the
// typography rules. Page groups, PDF rows, the editor's comments, profile switches and dismissal
// keys are all derived from these records, so a check is named and described in one place.
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"

namespace skribon::style_service {
struct StyleResults;
struct DensityReport;
struct StyleOptions;
namespace detail {
struct TextFacts;
}
}  // namespace skribon::style_service
namespace skribon::grammar_service {
class GrammarText;
struct Hit;
}  // namespace skribon::grammar_service

namespace skribon::checks {

struct Check {
    enum class Kind {
        kFindings,    // a style check with a list of located findings
        kDensity,     // a style check with a density report, its spikes located
        kGrammar,     // a grammar rule; all rules' findings form the one grammar group
        kTypography,  // a typography rule: corrected in the file, some warned of on the page
    };
    // Where the manuscript page lists a style check's group.
    enum class Section { kNone, kObserved, kMore };

    // The style check's JSON key, the grammar rule's or typography rule's id. Stored in rule
    // profiles (and as a grammar rule's category in dismissal keys): never change it.
    std::string_view key = {};
    // The group's name on the page; a typography rule's label in warnings and change logs.
    std::string_view page_title = {};
    // Its figure row in the PDF summary (a density check's count and density); empty: none. Its
    // group row there, as on the page, is named by the page title.
    std::string_view pdf_label = {};
    // The one Czech sentence that explains a grammar rule; empty for the others.
    std::string_view note = {};
    // The category its findings carry, the first part of their dismissal keys; empty for a
    // typography rule, whose warnings are not dismissed one by one.
    std::string_view category = {};
    // Short texts the check must report something in, and texts it must report nothing in.
    std::vector<std::u32string_view> must_fire = {};
    std::vector<std::u32string_view> must_not_fire = {};
    Kind kind = Kind::kFindings;
    Section section = Section::kNone;

    // A style check: where the results hold it and how it fills them.
    std::vector<Finding> style_service::StyleResults::*findings = nullptr;         // kFindings
    style_service::DensityReport style_service::StyleResults::*density = nullptr;  // kDensity
    void (*run)(const style_service::detail::TextFacts& facts,
                const style_service::StyleOptions& options,
                style_service::StyleResults& out) = nullptr;
    // A grammar rule: the stretches it reports over the prepared text.
    void (*find)(const grammar_service::GrammarText& text,
                 std::vector<grammar_service::Hit>& hits) = nullptr;

    bool is_style() const { return kind == Kind::kFindings || kind == Kind::kDensity; }
    // Whether its findings carry dismissal keys.
    bool dismissable() const { return !category.empty(); }

    // A style check's located findings: the list, or the density report's spikes.
    const std::vector<Finding>& located(const style_service::StyleResults& r) const;
    std::vector<Finding>& located(style_service::StyleResults& r) const;
};

}  // namespace skribon::checks
