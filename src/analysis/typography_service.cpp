/*
 * Applies and reports Czech typography fixes on plain text. fix_segment_before_quotes runs the
 * regex passes in a fixed order on one segment, each on the output of the one before. For each
 * pass it records whether the category changed anything and, when traced, the ranges it replaced.
 * fix_segment_traced then adds the quotation passes, which swap one character for one, and returns
 * the open-quote state for the next segment. find_typography_issues only reports positions, for a
 * subset of the rules, on the unchanged text, and every label shown to the writer comes from
 * TYPOGRAPHY_RULES through label_of.
 */
#include "analysis/typography_service.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "analysis/typography_detail.hpp"
#include "core/error.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"

namespace skribon::typography_service {

namespace {

// Only runs of ASCII spaces match; tabs and no-break spaces do not.
const Regex DOUBLE_SPACE_RE(U" {2,}");
const Regex ELLIPSIS_RE(U"\\.{3,}");
// The match includes both spaces, so " – " replaces all three characters, and a hyphen without
// spaces ("česko-slovenský") never matches.
const Regex DASH_RE(U"(?<=\\S) - (?=\\S)");
// Without multiline mode "^" anchors only at the start of the string; it is tried only at offset 0
// of a segment that starts a line.
const Regex LINE_START_DASH_RE(U"^- ");
// The multiline form used for reporting also finds the dash after each newline of the whole text.
const Regex LINE_START_DASH_MULTILINE_RE(U"^- ", Regex::kMultiline);
const Regex SINGLE_LETTER_PREPOSITION_RE(U"(?<![\\w\\xa0])([aiksvzouAIKSVZOU])[ \\t]+(?=\\S)");
// Exactly one space or tab between the digit and the unit, and the word boundary keeps "5 koní"
// and "5 gramů" out.
const Regex NUMBER_UNIT_RE(U"(\\d)[ \\t](kg|g|dkg|km|cm|mm|ml|l|Kč|°C|%)\\b");
// "11. pluk", "28. prosince": not a part of a longer number or a date's year ("1.12. 1850").
const Regex ORDINAL_RE(U"(?<![\\w.])\\d{1,4}\\. (?=\\p{Ll})");
// The list is case-sensitive, and the match ends with the single space that becomes a no-break
// space.
const Regex ABBREVIATION_RE(
    U"(?<!\\w)(dr|Dr|prof|doc|Ing|Mgr|MUDr|JUDr|PhDr|sv|č|čís|str|p|sl|c|k)\\. (?=\\w)");

constexpr char32_t CZ_OPEN = U'„';
constexpr char32_t CZ_CLOSE = U'“';
constexpr char32_t CZ_NESTED_OPEN = U'‚';
constexpr char32_t CZ_NESTED_CLOSE = U'‘';
constexpr char32_t STRAIGHT_APOSTROPHE = U'\'';

bool is_one_of(char32_t c, std::u32string_view set) {
    return set.find(c) != std::u32string_view::npos;
}

}  // namespace

// Built once at static initialisation; each entry pairs a key with its label and with example
// texts that must and must not trigger the rule.
const std::vector<checks::Check> TYPOGRAPHY_RULES = [] {
    using checks::Check;
    auto rule = [](std::string_view key, std::string_view label,
                   std::vector<std::u32string_view> must_fire,
                   std::vector<std::u32string_view> must_not_fire) {
        return Check{.key = key,
                     .page_title = label,
                     .must_fire = std::move(must_fire),
                     .must_not_fire = std::move(must_not_fire),
                     .kind = Check::Kind::kTypography};
    };
    return std::vector<Check>{
        rule("spaces", "dvojité mezery", {U"Byl  jednou"}, {U"Byl jednou"}),
        rule("ellipsis", "trojtečka → elipsa", {U"A pak..."}, {U"A pak…", U"A pak."}),
        rule("dash", "pomlčka", {U"Praha - Brno"}, {U"Praha – Brno", U"česko-slovenský"}),
        rule("line_dash", "pomlčka na začátku řádku (dialog)", {U"- Pojď sem."},
             {U"– Pojď sem.", U"Byl -5 stupňů."}),
        rule("preposition", "nezlomitelná mezera u jednopísmenné předložky", {U"Šel k domu."},
             {U"Šel k\u00A0domu.", U"Šel domů."}),
        rule("unit", "nezlomitelná mezera před jednotkou", {U"Vážil 5 kg."},
             {U"Vážil 5\u00A0kg.", U"Měl 5 koní."}),
        rule("ordinal", "nezlomitelná mezera za řadovou číslovkou", {U"Bylo 28. prosince."},
             {U"Bylo 28.\u00A0prosince.", U"Dne 1.12. 1850."}),
        rule("abbreviation", "nezlomitelná mezera za zkratkou", {U"Přišel dr. Novák."},
             {U"Přišel dr.\u00A0Novák.", U"Přišel doktor Novák."}),
        rule("quotes", "rovné uvozovky → české", {U"Řekl \"ano\"."}, {U"Řekl „ano“."}),
        rule("nested_quotes", "vnořené uvozovky → české", {U"„Řekl 'ano' včera.“"},
             {U"„Řekl ‚ano‘ včera.“", U"O'Brien přišel."}),
        rule("blank_lines", "sloučení vícenásobných prázdných řádků na jeden",
             {U"První.\n\n\n\n\n\nDruhý."}, {U"První.\n\nDruhý."}),
    };
}();

// Linear search by key; any category a pass inserts must be listed in TYPOGRAPHY_RULES, or the
// JSON writer throws here.
std::string_view label_of(std::string_view category) {
    for (const auto& rule : TYPOGRAPHY_RULES)
        if (rule.key == category) return rule.page_title;
    throw SkribonError("Neznámá kategorie typografické úpravy: " + std::string(category));
}

// ---------------------------------------------------------------------------------------------
// The passes. Each records where it replaced what, so that a DOCX run's non-text content can be
// put back at the matching place in the corrected text.


namespace {

using detail::Edit;
using detail::PassEdits;

// Replaces all matches (found on `in`) at once; `replacement` builds the text for one match.
template <class Fn>
std::u32string replace_matches(std::u32string_view in, const std::vector<RegexMatch>& matches,
                               Fn replacement, PassEdits* edits) {
    // `matches` must be ascending and non-overlapping and found on `in`, and the recorded ranges
    // refer to `in`, not to the output; "a  b   c" with matches [1,3) and [4,7) gives "a b c" and
    // edits {1,3,1}, {4,7,1}.
    std::u32string out;
    out.reserve(in.size());
    size_t last = 0;
    for (const auto& m : matches) {
        out.append(in.substr(last, m.start - last));
        std::u32string r = replacement(m);
        if (edits) edits->push_back({m.start, m.end, r.size()});
        out += r;
        last = m.end;
    }
    out.append(in.substr(last));
    return out;
}

}  // namespace

namespace detail {

SegmentFix fix_segment_before_quotes(std::u32string_view text, bool is_segment_start,
                                     std::vector<PassEdits>* trace) {
    SegmentFix result;
    std::u32string cur(text);

    // An entry is pushed even when nothing matched, so the trace holds one entry per pass in this
    // fixed order, eight here.
    auto pass = [&](const char* category, const std::vector<RegexMatch>& matches, auto repl) {
        PassEdits edits;
        if (!matches.empty()) {
            std::u32string next = replace_matches(cur, matches, repl, trace ? &edits : nullptr);
            if (next != cur) result.changes.insert(category);
            // The replacement lambdas read `cur` by reference while replace_matches runs, so `cur`
            // may only be reassigned afterwards; each find_all argument is evaluated on the
            // current `cur`, the previous pass's output.
            cur = std::move(next);
        }
        if (trace) trace->push_back(std::move(edits));
    };

    pass("spaces", DOUBLE_SPACE_RE.find_all(cur), [](const RegexMatch&) { return std::u32string(U" "); });
    pass("ellipsis", ELLIPSIS_RE.find_all(cur), [](const RegexMatch&) { return std::u32string(U"…"); });
    pass("dash", DASH_RE.find_all(cur), [](const RegexMatch&) { return std::u32string(U" – "); });
    {
        std::vector<RegexMatch> m;
        // Only a segment that starts a line is checked, and only at offset 0.
        if (is_segment_start)
            if (auto hit = LINE_START_DASH_RE.match_at(cur, 0)) m.push_back(*hit);
        pass("line_dash", m, [](const RegexMatch&) { return std::u32string(U"– "); });
    }
    pass("preposition", SINGLE_LETTER_PREPOSITION_RE.find_all(cur), [&](const RegexMatch& m) {
        // The letter is kept and all the spaces and tabs after it become one no-break space.
        return std::u32string{cur[m.groups[0].first], NBSP};
    });
    pass("unit", NUMBER_UNIT_RE.find_all(cur), [&](const RegexMatch& m) {
        std::u32string r{cur[m.groups[0].first], NBSP};
        r.append(std::u32string_view(cur).substr(m.groups[1].first,
                                                 m.groups[1].second - m.groups[1].first));
        return r;
    });
    // Both matches end in the one space that becomes a no-break space.
    auto space_to_nbsp = [&](const RegexMatch& m) {
        std::u32string r(std::u32string_view(cur).substr(m.start, m.end - m.start - 1));
        r.push_back(NBSP);
        return r;
    };
    pass("ordinal", ORDINAL_RE.find_all(cur), space_to_nbsp);
    pass("abbreviation", ABBREVIATION_RE.find_all(cur), space_to_nbsp);
    result.text = std::move(cur);
    return result;
}

SegmentFix fix_segment_traced(std::u32string_view text, bool is_segment_start, bool quote_open,
                              std::vector<PassEdits>* trace) {
    // The regex passes run first, so the quotation passes see their neighbours after dashes and
    // spaces were replaced.
    SegmentFix result = fix_segment_before_quotes(text, is_segment_start, trace);
    // Quotation marks are replaced one for one, so they move nothing.
    ParagraphQuoteFix q = fix_paragraph_quotes(result.text, quote_open);
    if (!q.quotes.empty()) result.changes.insert("quotes");
    if (!q.nested_quotes.empty()) result.changes.insert("nested_quotes");
    // Two empty entries, one for double and one for single marks, keep the trace one entry per
    // pass; one-for-one replacements need no offsets.
    if (trace) trace->insert(trace->end(), 2, PassEdits{});
    result.quote_open = q.quote_open;
    return result;
}

}  // namespace detail

SegmentFix fix_text_segment(std::u32string_view text, bool is_segment_start, bool quote_open) {
    return detail::fix_segment_traced(text, is_segment_start, quote_open, nullptr);
}

namespace {

// The neighbours decide a straight mark's direction; the quote state only breaks a tie. A line
// that starts inside a quotation, or holds an odd number of marks, then still comes out right.
bool opens_by_context(std::u32string_view t, size_t i) {
    // A mark opens when it follows the start, a space, an opening bracket, a dash or a slash, and
    // is followed by a non-space character.
    bool before = i == 0 || is_space(t[i - 1]) || is_one_of(t[i - 1], U"([{–—-/");
    return before && i + 1 < t.size() && !is_space(t[i + 1]);
}

bool closes_by_context(std::u32string_view t, size_t i) {
    bool before = i > 0 && !is_space(t[i - 1]);
    return before &&
           (i + 1 == t.size() || is_space(t[i + 1]) || is_one_of(t[i + 1], U".,;:!?…)]}–—-"));
}

void fix_double_quotes(std::u32string& t, bool& open, std::vector<size_t>& changed) {
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c == CZ_OPEN) {
            open = true;
        } else if (c == CZ_CLOSE) {
            open = false;
        } else if (c == STRAIGHT_QUOTE) {
            // In `Řekl "ano".` the first mark follows a space and opens, and the second follows
            // "o" before "." and closes; a mark with spaces on both sides fits neither, so the
            // state decides.
            bool opening = opens_by_context(t, i) ? true : closes_by_context(t, i) ? false : !open;
            t[i] = opening ? CZ_OPEN : CZ_CLOSE;
            open = opening;
            changed.push_back(i);
        }
    }
}

bool nested_opening_candidate(std::u32string_view t, size_t i) {
    // The marks „ and " count before an opening single mark, so 'ano' just inside a quotation
    // opens; a letter must follow, so '68 is never an opening candidate.
    bool before = i == 0 || is_space(t[i - 1]) || is_one_of(t[i - 1], U"([{–—-/„\"");
    return before && i + 1 < t.size() && is_letter(t[i + 1]);
}

bool nested_closing_candidate(std::u32string_view t, size_t i) {
    bool before = i > 0 && !is_space(t[i - 1]);
    return before &&
           (i + 1 == t.size() || is_space(t[i + 1]) || is_one_of(t[i + 1], U".,;:!?…)]}–—-“\""));
}

// An opening candidate pairs with the first closing one after it unless another opening one
// comes first; the unpaired marks are apostrophes (O'Brien, d'Artagnan, '68) and stay.
void fix_single_quotes(std::u32string& t, std::vector<size_t>& changed) {
    constexpr size_t NONE = std::u32string::npos;
    size_t pending = NONE;
    // A later opening candidate replaces the pending one, which then stays an apostrophe; a
    // closing candidate with nothing pending stays too, and d'Artagnan fits neither test.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != STRAIGHT_APOSTROPHE) continue;
        if (nested_opening_candidate(t, i)) {
            pending = i;
        } else if (pending != NONE && nested_closing_candidate(t, i)) {
            t[pending] = CZ_NESTED_OPEN;
            t[i] = CZ_NESTED_CLOSE;
            changed.push_back(pending);
            changed.push_back(i);
            pending = NONE;
        }
    }
}

}  // namespace

// Works on a copy and handles double marks only; the returned state carries on into the next line.
detail::QuoteFix detail::_fix_quotes(std::u32string_view text, bool quote_open) {
    QuoteFix r;
    r.text.assign(text);
    r.quote_open = quote_open;
    std::vector<size_t> changed;
    fix_double_quotes(r.text, r.quote_open, changed);
    r.changed = !changed.empty();
    return r;
}

// Single marks keep no state between calls: pairing is decided within this text.
detail::QuoteFix detail::_fix_nested_quotes(std::u32string_view text) {
    QuoteFix r;
    r.text.assign(text);
    std::vector<size_t> changed;
    fix_single_quotes(r.text, changed);
    r.changed = !changed.empty();
    return r;
}

// Changes `text` in place, double marks before single ones, and returns the changed positions of
// each kind.
ParagraphQuoteFix fix_paragraph_quotes(std::u32string& text, bool quote_open) {
    ParagraphQuoteFix r;
    r.quote_open = quote_open;
    fix_double_quotes(text, r.quote_open, r.quotes);
    fix_single_quotes(text, r.nested_quotes);
    return r;
}

// Only spaces, ellipsis, dash, line_dash and each straight double mark are reported, grouped by
// category in this order and not sorted by position; offsets refer to `text` unchanged.
std::vector<TypographyFinding> find_typography_issues(std::u32string_view text) {
    std::vector<TypographyFinding> out;
    auto sweep = [&](const Regex& re, const char* category) {
        std::string label(label_of(category));
        for (const auto& m : re.find_all(text)) out.push_back({m.start, m.end, category, label});
    };
    sweep(DOUBLE_SPACE_RE, "spaces");
    sweep(ELLIPSIS_RE, "ellipsis");
    sweep(DASH_RE, "dash");
    sweep(LINE_START_DASH_MULTILINE_RE, "line_dash");
    std::string quotes_label(label_of("quotes"));
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == STRAIGHT_QUOTE) out.push_back({i, i + 1, "quotes", quotes_label});
    return out;
}

// ---------------------------------------------------------------------------------------------

std::pair<std::u32string, size_t> detail::_collapse_blank_paragraphs_txt(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t removed = 0;
    bool previous_blank = false;
    bool first = true;
    for (std::u32string_view piece : split_exact(text, U"\n\n")) {
        bool blank = is_blank(piece);
        // Of consecutive blank pieces only the first is kept; `removed` counts the dropped ones,
        // and the kept pieces are joined again by "\n\n".
        if (blank && previous_blank) {
            ++removed;
            continue;
        }
        if (!first) out += U"\n\n";
        out += piece;
        first = false;
        previous_blank = blank;
    }
    return {std::move(out), removed};
}

Json to_json(const TypographyFinding& f) {
    Json j;
    j["start"] = f.start;
    j["end"] = f.end;
    j["category"] = f.category;
    j["label"] = f.label;
    return j;
}

Json to_json(const std::vector<TypographyFinding>& findings) {
    Json j = Json::array();
    for (const auto& f : findings) j.push_back(to_json(f));
    return j;
}

Json to_json(const TypographyChange& c) {
    Json j;
    j["location"] = c.location;
    j["before"] = c.before;
    j["after"] = c.after;
    // The writer reads the labels.
    Json labels = Json::array();
    // Keys are turned into labels here, so an unknown key makes the writer throw.
    for (const auto& key : c.changes) labels.push_back(std::string(label_of(key)));
    j["changes"] = std::move(labels);
    return j;
}

Json to_json(const ChangeLog& log) {
    Json j = Json::array();
    for (const auto& c : log) j.push_back(to_json(c));
    return j;
}

}  // namespace skribon::typography_service
