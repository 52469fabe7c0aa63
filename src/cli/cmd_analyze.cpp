// `skribon analyze FILE`: every analysis of one manuscript file as one JSON object on stdout,
// so that many manuscripts can be checked from a script.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/finding_json.hpp"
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
#include "core/platform.hpp"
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

// The JSON object, written part by part into a temporary file and copied to stdout only once
// it is whole, so that a failure leaves stdout empty. Neither the whole text nor a JSON tree of
// a whole part is ever held: a text that yields hundreds of thousands of findings costs their
// records and one finding's JSON at a time.
class Output {
  public:
    Output() : file_(std::tmpfile(), std::fclose) {
        if (!file_) throw SkribonError("Nelze vytvořit dočasný soubor pro výstup rozboru.");
    }
    void raw(std::string_view s) {
        if (std::fwrite(s.data(), 1, s.size(), file_.get()) != s.size())
            throw SkribonError("Výstup rozboru nelze zapsat do dočasného souboru.");
    }
    void key(const char* name) {
        raw(first_ ? "" : ",");
        first_ = false;
        raw(Json(name).dump());
        raw(":");
    }
    void part(const char* name, const Json& value) {
        key(name);
        raw(value.dump());
    }
    // A list of findings, one at a time, freed once written.
    void findings(const char* name, std::vector<Finding>& list) {
        key(name);
        raw("[");
        std::string piece;
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) piece += ',';
            append_json(list[i], piece);
            if (piece.size() > (1 << 16)) {
                raw(piece);
                piece.clear();
            }
        }
        raw(piece);
        raw("]");
        std::vector<Finding>().swap(list);
    }
    // A check's findings written as the check finds them, none of them kept. Each gets its key
    // as a list's findings do.
    void streamed(const checks::Check& check, const style_service::detail::TextFacts& facts) {
        key(std::string(check.key).c_str());
        raw("[");
        std::string piece;
        bool first = true;
        style_service::detail::stream_check(check.key, facts, [&](Finding&& f) {
            f.key = dismiss_service::make_key(f);
            if (!first) piece += ',';
            first = false;
            append_json(f, piece);
            if (piece.size() > (1 << 16)) {
                raw(piece);
                piece.clear();
            }
        });
        raw(piece);
        raw("]");
    }
    void open() {
        raw("{");
        first_ = true;
    }
    void close() {
        raw("}");
        first_ = false;
    }
    // Copies the whole object to stdout; false when stdout failed.
    bool copy_to_stdout() {
        std::rewind(file_.get());
        std::vector<char> buf(1 << 16);
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), file_.get())) > 0)
            std::cout.write(buf.data(), static_cast<std::streamsize>(n));
        if (std::ferror(file_.get())) return false;
        std::cout << "\n" << std::flush;
        return static_cast<bool>(std::cout);
    }

  private:
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file_;
    bool first_ = true;
};

void write_analysis(std::u32string_view text, const Options& opt, Output& out) {
    out.open();
    out.part("stats", manuscript_service::to_json(manuscript_service::compute_stats(text)));
    std::vector<Finding> grammar;
    {
        // The grammar check reads the words the style analysis prepares; both run before the
        // rest so those words are freed before spelling and frequency take their memory. The
        // style checks run one at a time, each written and freed before the next: a text of one
        // word repeated holds one check's findings at a time, not all of them.
        const style_service::detail::TextFacts facts(text);
        grammar = grammar_service::check_grammar(facts);
        const style_service::StyleOptions options{opt.crutch, opt.cliches,
                                                  spelling::dictionary_if_available()};
        style_service::StyleResults style;
        out.key("style");
        out.open();
        for (const auto& check : style_service::STYLE_CHECKS) {
            if (check.kind == checks::Check::Kind::kFindings &&
                style_service::detail::can_stream(check.key)) {
                out.streamed(check, facts);
                continue;
            }
            check.run(facts, options, style);
            dismiss_service::apply_dismissals(check.located(style), {});
            if (check.kind == checks::Check::Kind::kDensity) {
                out.part(std::string(check.key).c_str(), to_json(style.*check.density));
                style.*check.density = {};
            } else {
                out.findings(std::string(check.key).c_str(), style.*check.findings);
            }
        }
        out.close();
    }
    auto spelling = spelling::check_spelling(text);
    out.findings("spelling", spelling);
    out.part("typography",
             typography_service::to_json(typography_service::find_typography_issues(text)));
    out.part("lexical_diversity", frequency_service::lexical_diversity(text));
    out.part("frequency",
             frequency_service::to_json(frequency_service::build_frequency_data(text)));
    dismiss_service::apply_dismissals(grammar, {});
    out.findings("grammar", grammar);
    out.close();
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
        fs::path file = platform::path_from_utf8(opt.file);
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
        // Without the dictionary spelling and the checks that lean on it find nothing; said
        // here, so that it does not pass for a clean text.
        if (!spelling::is_available())
            std::cerr << "Upozornění: český slovník ve složce „"
                      << platform::path_to_utf8(paths::hunspell_dir())
                      << "“ se nepodařilo otevřít; rozbor je bez kontroly pravopisu a bez "
                         "nálezů, které slovník potřebují.\n";
        Output out;
        write_analysis(text, opt, out);
        bool written = out.copy_to_stdout();
        // Ends here, without freeing: the dictionary and the analyses are hundreds of thousands
        // of small allocations, and giving them back one by one took a fifth of the run; the
        // system takes the whole process back at once. Nothing is left unwritten.
        std::_Exit(written ? 0 : 1);
    } catch (const std::exception& e) {
        std::cerr << "Chyba: " << e.what() << "\n";
        return 1;
    }
}

CommandRegistrar reg("analyze", USAGE, analyze);

}  // namespace

}  // namespace skribon::cli
