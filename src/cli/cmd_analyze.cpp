// `skribon analyze FILE`: every analysis of one manuscript file as one JSON object on stdout,
// so that many manuscripts can be checked from a script.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "analysis/finding_keys.hpp"
#include "analysis/frequency_service.hpp"
#include "analysis/grammar_service.hpp"
#include "analysis/spellcheck_service.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "analysis/typography_service.hpp"
#include "app/spelling.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "core/unicode.hpp"
#include "documents/document_parser.hpp"
#include "documents/intake.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"

namespace skribon::cli {

namespace {

namespace fs = std::filesystem;

const char* const USAGE =
    "analyze SOUBOR [--type docx|txt|doc] [--crutch SLOVO]... [--cliche SPOJENÍ]...  "
    "vypíše rozbor rukopisu jako JSON";

struct Options {
    std::string file;
    std::string type;  // empty: taken from the file name
    std::set<std::u32string> crutch;
    std::vector<std::u32string> cliches;
};

// Returns false on bad usage, with the reason in `error`.
bool parse_args(const std::vector<std::string>& args, Options& opt, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name = a, value;
        bool inline_value = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            name = a.substr(0, a.find('='));
            value = a.substr(a.find('=') + 1);
            inline_value = true;
        }
        if (name == "--type" || name == "--crutch" || name == "--cliche") {
            if (!inline_value) {
                if (i + 1 >= args.size()) {
                    error = "Parametr " + name + " potřebuje hodnotu.";
                    return false;
                }
                value = args[++i];
            }
            if (!is_valid_utf8(value)) {
                error = "Hodnota parametru " + name + " není platné UTF-8.";
                return false;
            }
            if (name == "--type") {
                std::transform(value.begin(), value.end(), value.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                const auto& types = document_parser::SUPPORTED_TYPES;
                if (std::find(types.begin(), types.end(), value) == types.end()) {
                    error = "Neznámý typ souboru: " + value + " (povolené: docx, txt, doc, odt).";
                    return false;
                }
                opt.type = value;
            } else if (name == "--crutch") {
                opt.crutch.insert(from_utf8(value));
            } else {
                opt.cliches.push_back(from_utf8(value));
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            error = "Neznámý parametr: " + a;
            return false;
        } else if (opt.file.empty()) {
            opt.file = a;
        } else {
            error = "Čekám jen jeden soubor, ale dostal jsem i: " + a;
            return false;
        }
    }
    if (opt.file.empty()) {
        error = "Chybí soubor k rozboru.";
        return false;
    }
    return true;
}

// The whole object as text, written part by part: each part's JSON tree is freed once it is
// text, so the run never holds the trees of all parts and their text at once.
std::string analysis(std::u32string_view text, const Options& opt) {
    // The grammar check reads the words the style analysis prepares; both run before the rest
    // so those words are freed before spelling and frequency take their memory.
    style_service::StyleResults style;
    std::vector<Finding> grammar;
    {
        const style_service::detail::TextFacts facts(text);
        style = style_service::analyze_style(facts, opt.crutch, opt.cliches,
                                             spelling::dictionary_if_available());
        grammar = grammar_service::check_grammar(facts);
    }
    dismiss_service::apply_dismissals(style, {});

    std::string out = "{";
    auto part = [&out](const char* key, Json value) {
        if (out.size() > 1) out += ',';
        out += Json(key).dump();
        out += ':';
        out += value.dump();
    };
    part("stats", manuscript_service::to_json(manuscript_service::compute_stats(text)));
    part("style", style_service::to_json(style));
    style = {};
    part("spelling", spellcheck_service::to_json(spelling::check_spelling(text)));
    part("typography",
         typography_service::to_json(typography_service::find_typography_issues(text)));
    part("lexical_diversity", frequency_service::lexical_diversity(text));
    part("frequency", frequency_service::to_json(frequency_service::build_frequency_data(text)));
    dismiss_service::apply_dismissals(grammar, {});
    part("grammar", grammar_service::to_json(grammar));
    out += '}';
    return out;
}

int analyze(const Invocation& inv) {
    Options opt;
    std::string error;
    if (!parse_args(inv.args, opt, error)) {
        std::cerr << error << "\nPoužití: skribon " << USAGE << "\n";
        return 2;
    }
    try {
        paths::load(inv.project_dir);  // the spelling dictionary lives under the project directory
        fs::path file(opt.file);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            throw SkribonError("Soubor „" + opt.file + "“ neexistuje nebo to není soubor.");
        std::string type = opt.type;
        if (type.empty()) {
            auto detected = document_parser::detect_file_type(opt.file);
            if (!detected)
                throw SkribonError("Nepodporovaný formát souboru: „" + opt.file +
                                   "“ (podporované jsou docx, txt a doc; typ lze zadat --type).");
            type = *detected;
        }
        std::u32string text = intake::read_document(file, type).plain_text;
        // Everything is built before anything is printed: a failure leaves stdout empty.
        std::string json = analysis(text, opt);
        std::cout << json << "\n" << std::flush;
        // Ends here, without freeing: the dictionary and the analyses are hundreds of thousands
        // of small allocations, and giving them back one by one took a fifth of the run; the
        // system takes the whole process back at once. Nothing is left unwritten.
        std::_Exit(std::cout ? 0 : 1);
    } catch (const std::exception& e) {
        std::cerr << "Chyba: " << e.what() << "\n";
        return 1;
    }
}

CommandRegistrar reg("analyze", USAGE, analyze);

}  // namespace

}  // namespace skribon::cli
