// skribon diff OLD_FILE NEW_FILE: compares two manuscript files as an older and a newer version
// and prints the comparison as one JSON object.
#include <iostream>

#include "analysis/history_service.hpp"
#include "cli/command.hpp"
#include "cli/version_file.hpp"
#include "core/platform.hpp"

namespace skribon::cli {
namespace {

constexpr const char* USAGE = "diff STARÝ NOVÝ  porovnání dvou verzí rukopisu jako JSON";

int run(const Invocation& inv) {
    if (inv.args.size() != 2) {
        std::cerr << "Použití: skribon " << USAGE << "\n";
        return 2;
    }
    auto a = read_version_file(platform::path_from_utf8(inv.args[0]));
    auto b = read_version_file(platform::path_from_utf8(inv.args[1]));
    // Everything is built before anything is printed: a failure leaves stdout empty.
    std::string json = history_service::to_json(history_service::diff_versions(
                                                    {a.plain_text, compute_stats(a.plain_text)},
                                                    {b.plain_text, compute_stats(b.plain_text)}))
                           .dump();
    std::cout << json << "\n" << std::flush;
    return std::cout ? 0 : 1;
}

CommandRegistrar reg("diff", USAGE, run);

}  // namespace
}  // namespace skribon::cli
