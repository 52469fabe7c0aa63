// Rendering of the manuscript page (templates and context conversion) for the corpus text and
// for the corpus repeated four times, with a realistic load of marks and findings: one spelling
// mark per 40 words, one typography mark per 150 words, one repetition per 60 words and one
// crutch word per 250 words. Prints the size of the text and the warm render time.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "html/escape.hpp"
#include "web/templates.hpp"
#include "core/numbers.hpp"

using skribon::Json;
namespace tpl = skribon::templates;

namespace {

// Reads the whole file as bytes; if the file cannot be opened the stream yields nothing and the
// result is empty, which `main` treats as a missing corpus.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Cuts the text at every "\n\n" and always returns at least one element; "a\n\nb" gives {"a",
// "b"}, and a trailing "\n\n" adds one empty paragraph.
std::vector<std::string> split_paragraphs(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        size_t next = text.find("\n\n", at);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
    }
    return out;
}

// Builds one finding as JSON: start is offset times three and end adds the word's byte length, so
// offset 10 with a five-byte word gives start 30 and end 35.
Json finding(const std::string& category, const std::string& word, long para, long offset,
             bool repetition) {
    Json f = {{"category", category}, {"text", word},         {"start", offset * 3},
              {"end", offset * 3 + static_cast<long>(word.size())}, {"para", para},
              {"para_offset", offset}};
    if (repetition) {
        f["prev_para"] = para;
        // A repetition's earlier occurrence sits 30 bytes back in the same paragraph, clamped at
        // zero, so offset 12 gives 0 rather than -18.
        f["prev_para_offset"] = std::max(0L, offset - 30);
        f["prev_len"] = static_cast<long>(word.size());
    }
    f["context"] = "…a tu babička vyšla ze dveří a " + word + " se rozhlédla po zahradě, kde…";
    f["note"] = "Slovo „" + word + "“ se opakuje nablízko.";
    // The key joins category, paragraph, offset and word with "|", so two findings differ whenever
    // any of these differ.
    f["key"] = category + "|" + std::to_string(para) + "|" + std::to_string(offset) + "|" + word;
    return f;
}

// Holds the template context together with counts of words and characters.
struct Built {
    Json context;
    size_t words = 0;
    size_t chars = 0;
};

// Walks every paragraph word by word, writing the escaped HTML with marks and collecting
// repetition and crutch findings. It then wraps all of these in the context the manuscript
// template reads.
Built build_context(const std::vector<std::string>& paragraphs) {
    Built b;
    std::string html;
    Json reps = Json::array(), crutch = Json::array();
    size_t word_no = 0;
    for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
        const std::string& p = paragraphs[pi];
        // Adds two for the "\n\n" removed by the split, so the count approaches the length of the
        // source text.
        b.chars += p.size() + 2;
        html += pi == 0 ? "<p class=\"no-indent\">" : "<p>";
        size_t i = 0;
        long offset = 0;
        // Words are split on single spaces only; two spaces in a row yield an empty word, which
        // still advances the word count.
        while (i < p.size()) {
            size_t j = p.find(' ', i);
            if (j == std::string::npos) j = p.size();
            std::string word = p.substr(i, j - i);
            ++word_no;
            std::string esc = skribon::html::escape_html(std::string_view(word));
            // `word_no` counts across all paragraphs. The spelling test comes first, so a word
            // such as number 600, divisible by both 40 and 150, gets only the spelling mark.
            if (word_no % 40 == 0)
                html += "<mark class=\"spell-error\" data-word=\"" + esc + "\">" + esc + "</mark>";
            else if (word_no % 150 == 0)
                html += "<mark class=\"typo-warning\" data-word=\"" + esc +
                        "\" title=\"trojtečka → elipsa\">" + esc + "</mark>";
            else
                html += esc;
            // The space is written only between words, never after the paragraph's last one.
            if (j < p.size()) html += ' ';
            // Findings do not depend on the marks: word 1500 is divisible by 60 and 250, so it
            // yields both a repetition and a crutch finding.
            if (word_no % 60 == 0) reps.push_back(finding("opakovani", word, pi, offset, true));
            if (word_no % 250 == 0)
                crutch.push_back(finding("berlickove_slovo", word, pi, offset, false));
            // `offset` is the byte position of the next word within its paragraph: the word's
            // length plus one for the space.
            offset += static_cast<long>(j - i) + 1;
            i = j + 1;
        }
        html += "</p>";
    }
    b.words = word_no;
    // `normostrana_count` is characters divided by 1800, rounded to one decimal; 180,000
    // characters give 100.0.
    Json version = {{"id", 2}, {"manuscript_id", 1}, {"version_number", 2},
                    {"created_at", "2026-12-15T10:00:00"}, {"original_filename", "babicka.docx"},
                    {"file_type", "docx"}, {"stored_path", "/tmp/v2_babicka.docx"},
                    {"plain_text", ""}, {"word_count", b.words}, {"char_count", b.chars},
                    {"normostrana_count", skribon::round_to(b.chars / 1800.0, 1)}};
    // The same fixed density figures fill all three density entries of the style block.
    Json density = {{"overall_count", 812}, {"overall_density_per_1000_words", 11.02},
                    {"spikes", Json::array()}};
    Json style = {{"repetitions", reps},        {"phrase_repetitions", Json::array()},
                  {"crutch_words", crutch},     {"cliches", Json::array()},
                  {"dialogue_tags", Json::array()}, {"passive_voice", Json::array()},
                  {"sentence_monotony", Json::array()}, {"long_sentences", Json::array()},
                  {"demonstrative_pronouns", density}, {"being_verb", density},
                  {"adjective_density", density}, {"name_consistency", Json::array()}};
    // Each accordion is a [title, findings] pair; only the first two carry the generated findings,
    // and the seven others are empty.
    Json groups = Json::array();
    groups.push_back(Json::array({"Opakování slov nablízko", reps}));
    groups.push_back(Json::array({"Berličková slova", crutch}));
    for (const char* t : {"Nadprůměrná hustota ukazovacích zájmen", "Nadprůměrná hustota slovesa „být“",
                          "Nadprůměrná hustota přídavných jmen", "Opakování frází", "Slohová klišé",
                          "Jednotvárná délka vět", "Velmi dlouhé věty"})
        groups.push_back(Json::array({t, Json::array()}));
    // `spelling_count` equals the number of spell-error marks, since every 40th word gets one; the
    // version object appears twice in `versions`.
    b.context = {{"manuscript", {{"id", 1}, {"name", "Babička"}, {"created_at", "2026-12-15T10:00:00"},
                                 {"versions", Json::array({version, version})}}},
                 {"latest_version", version},
                 {"style", style},
                 {"spelling_count", b.words / 40},
                 {"spelling_html", html},
                 {"spellcheck_available", true},
                 {"is_editable", true},
                 {"accordions", groups},
                 {"show_welcome", false},
                 {"lexical_diversity", 61.3},
                 {"whitelist_entries", Json::array()}};
    return b;
}

// Renders once untimed to warm up, then times five renders and returns the median in seconds.
// `bytes` is left at the size of the last page.
double time_render(const Json& ctx, size_t& bytes) {
    tpl::Globals g{[] { return false; }, [] { return false; }};
    const auto dir = std::filesystem::path(SKRIBON_SOURCE_DIR) / "app" / "templates";
    bytes = tpl::render("manuscript.html", ctx, g, dir).size();  // warm-up
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        bytes = tpl::render("manuscript.html", ctx, g, dir).size();
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    // With five runs, index 2 is the middle value after sorting.
    return runs[runs.size() / 2];
}

}  // namespace

int main() {
    std::string text = read_file(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt");
    if (text.empty()) {
        std::cerr << "Korpus nenalezen v " << SKRIBON_CORPUS_DIR << "\n";
        return 1;
    }
    auto paragraphs = split_paragraphs(text);
    for (int times : {1, 4}) {
        std::vector<std::string> ps;
        // The paragraph list is appended `times` times, so in the ×4 run only the very first
        // paragraph gets the no-indent class.
        for (int k = 0; k < times; ++k) ps.insert(ps.end(), paragraphs.begin(), paragraphs.end());
        Built b = build_context(ps);
        size_t bytes = 0;
        double secs = time_render(b.context, bytes);
        // The byte figure is the corpus size times the copy count, not the size of the built HTML.
        std::cout << "manuscript.html ×" << times << ": " << b.words << " slov, " << text.size() * times
                  << " B textu, " << b.context["style"]["repetitions"].size() + b.context["style"]["crutch_words"].size()
                  << " nálezů, stránka " << bytes << " B: " << secs * 1000 << " ms (medián z 5)\n";
    }
    return 0;
}
