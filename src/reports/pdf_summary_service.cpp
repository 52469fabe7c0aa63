/*
 * Builds the summary's content as blocks of layout markup and hands them to write_pdf to be laid
 * out. The blocks, in order, are a title, a subtitle, a row of four statistics, an optional
 * spelling section, one heading and table per style section (the density rows are appended to the
 * last section's table), and then the most frequent words. Every piece of text that comes from the
 * manuscript or the caller passes through markup_escape, so only the <b> tags generated here turn
 * text bold. build_summary_pdf registers the fonts before doing anything else, so a missing font
 * fails the call before content is built or a file is written.
 */
#include "reports/pdf_summary_service.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "analysis/frequency_service.hpp"
#include "analysis/spellcheck_service.hpp"
#include "core/error.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::pdf_summary_service {

namespace {

// Text as the layout's markup: its three special characters as entities.
std::string markup_escape(std::string_view text) {
    // Example: "R&D <x>" becomes "R&amp;D &lt;x&gt;", which parse_markup turns back into the same
    // text with no bold.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The page's figure: how many per thousand words.
std::string density_text(const style_service::DensityReport& r) {
    // When there are no words the density prints as "0"; the non-breaking space keeps "1 000" on
    // one line.
    return (r.no_words ? "0" : format_cs_real(r.overall_density_per_1000_words)) +
           " na 1\u00A0000 slov";
}

// Most frequent first, as the writer fixes them: a slip repeated through the book matters more
// than one made once. Ties in code-point order of the lower-cased word, then as written.
Paragraph spelling_paragraph(const std::vector<Finding>& findings, bool spellcheck_available) {
    if (!spellcheck_available)
        return {"empty", "Český slovník není k dispozici, pravopis se nekontroluje."};
    if (findings.empty()) return {"empty", "Slovník zná všechna slova."};
    // Distinct exactly as written; foreign passages are counted as such, the examples are words.
    std::map<std::string, long long> counts;
    long long passages = 0;
    for (const auto& f : findings) {
        if (f.category == spellcheck_service::FOREIGN_RUN_CATEGORY)
            ++passages;
        else
            ++counts[f.text];
    }
    struct Word {
        std::string lower, text;
        long long count;
    };
    std::vector<Word> words;
    for (const auto& [w, n] : counts) words.push_back({to_lower_utf8(w), w, n});
    // The sort is stable, so two forms with the same count and the same lower-cased word, such as
    // "Slovo" and "slovo", keep the map's byte order of their written forms.
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.lower < b.lower;
    });
    std::string examples;
    // A word found once is listed without a count; one found three times gets "(3×)".
    for (size_t i = 0; i < words.size() && i < SPELLING_EXAMPLES_LIMIT; ++i)
        examples += (i ? ", " : "") + markup_escape(words[i].text) +
                    (words[i].count > 1 ? " (" + format_cs_int(words[i].count) + "×)" : "");
    if (words.size() > SPELLING_EXAMPLES_LIMIT) {
        auto more = static_cast<long long>(words.size() - SPELLING_EXAMPLES_LIMIT);
        examples += " a " + count_cs(more, "další", "další", "dalších");
    }
    // The found total counts every finding, foreign passages included, while distinct counts only
    // the words.
    auto found = static_cast<long long>(findings.size());
    auto distinct = static_cast<long long>(words.size());
    std::string line = "<b>" + format_cs_int(found) + "</b> " +
                       plural_cs(found, "nález", "nálezy", "nálezů") + ", <b>" +
                       format_cs_int(distinct) + "</b> " +
                       plural_cs(distinct, "různé slovo", "různá slova", "různých slov") +
                       (examples.empty() ? "" : ", od nejčastějších: " + examples);
    if (passages > 0)
        line += "; <b>" + format_cs_int(passages) + "</b> " +
                plural_cs(passages, "cizojazyčný úsek", "cizojazyčné úseky", "cizojazyčných úseků");
    return {"body", line + "."};
}

// The examples of a row are joined with " · "; a row with no examples gets an empty third cell.
StyleTable group_table(const GroupSection& section) {
    StyleTable table;
    for (const auto& row : section.rows) {
        std::string examples;
        for (const auto& e : row.examples)
            examples += (examples.empty() ? "" : " · ") + markup_escape(e);
        table.rows.push_back({markup_escape(row.title), format_cs_int(row.count), examples});
    }
    return table;
}

Paragraph terms_paragraph(std::u32string_view text) {
    // At most TOP_WORDS_LIMIT terms; an empty result yields the "empty" style note instead of a
    // list.
    auto terms = frequency_service::top_terms(text, TOP_WORDS_LIMIT);
    if (terms.empty()) return {"empty", "Rukopis je na frekvenční přehled příliš krátký."};
    std::string line;
    for (size_t i = 0; i < terms.size(); ++i)
        line += (i ? ", " : "") + markup_escape(terms[i].term) + " (" +
                format_cs_int(static_cast<long long>(terms[i].count)) + "×)";
    return {"body", line};
}

}  // namespace

SummaryContent summary_content(const SummaryInput& v, const style_service::StyleResults& style,
                               const std::vector<Finding>& spelling) {
    SummaryContent c;
    c.document_title = "Shrnutí – " + v.manuscript_name;
    auto& b = c.blocks;
    b.push_back(Paragraph{"title", "Beta Skribon – shrnutí rukopisu"});
    b.push_back(Paragraph{"subtitle", markup_escape(v.manuscript_name) + " · verze " +
                                          std::to_string(v.version_number) + " (" +
                                          markup_escape(v.original_filename) + ") · vygenerováno " +
                                          v.created_at.substr(0, 10)});
    b.push_back(StatsRow{
        {count_cs(v.stats.word_count, "slovo", "slova", "slov"),
         // A number with decimals takes the genitive singular: 1,5 normostrany.
         format_cs_real(v.stats.normostrana_count) + " normostrany",
         count_cs(v.stats.char_count, "znak", "znaky", "znaků"),
         "~" + format_cs_int(round_whole(static_cast<double>(v.stats.word_count) / 200.0)) +
             " min. čtení"}});
    // A group is shown unless its key is among hidden_groups.
    auto shown = [&](std::string_view key) { return !v.hidden_groups.count(std::string(key)); };
    if (shown("spelling")) {
        b.push_back(Paragraph{"heading", markup_escape(v.spelling_title)});
        b.push_back(spelling_paragraph(spelling, v.spellcheck_available));
    }
    for (size_t i = 0; i < v.sections.size(); ++i) {
        const auto& section = v.sections[i];
        b.push_back(Paragraph{"heading", markup_escape(section.title)});
        StyleTable table = group_table(section);
        // The density figures end the second section, as on the page.
        if (i + 1 == v.sections.size()) {
            for (const auto& check : style_service::STYLE_CHECKS) {
                if (check.kind != checks::Check::Kind::kDensity || check.pdf_label.empty() ||
                    !shown(check.key))
                    continue;
                // check.density is a member pointer that picks this check's report out of the
                // style results.
                const style_service::DensityReport& r = style.*check.density;
                table.rows.push_back({std::string(check.pdf_label),
                                      format_cs_int(static_cast<long long>(r.overall_count)),
                                      density_text(r)});
            }
        }
        // The heading is added even when its table stays empty; only the empty table itself is
        // left out.
        if (!table.rows.empty()) b.push_back(std::move(table));
    }
    b.push_back(Paragraph{"heading", "Nejčastější slova"});
    b.push_back(terms_paragraph(v.plain_text));
    b.push_back(Paragraph{"small",
                          "Nejčastější slova mimo běžná spojovací – plný přehled s trendem "
                          "výskytu je v programu v záložce „Přehled“."});
    return c;
}

fs::path build_summary_pdf(const SummaryInput& input,
                           const style_service::StyleResults& style_results,
                           const std::vector<Finding>& spelling_findings, const fs::path& path) {
    // Fonts first: without them nothing touches the disk.
    register_fonts();
    // write_pdf registers again under its own lock, which does nothing once the call above has
    // succeeded.
    write_pdf(summary_content(input, style_results, spelling_findings), path);
    return path;
}

}  // namespace skribon::pdf_summary_service
