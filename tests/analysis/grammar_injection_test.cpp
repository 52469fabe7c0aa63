// The precision and recall the grammar check reaches on errors injected into the corpus novel
// and into the present-day fixture text, one per paragraph at sites chosen with a fixed seed
// (the benchmark prints the same figures).
#include "../../bench/grammar_injection.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/unicode.hpp"

using namespace skribon;
namespace gi = skribon::grammar_injection;

namespace {

std::u32string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return from_utf8_lossy(ss.str());
}

}  // namespace

TEST(GrammarInjection, FindsInjectedErrorsWithoutFalseAlarms) {
    const std::u32string novel = read(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt");
    const std::u32string own =
        read(std::string(SKRIBON_FIXTURES_DIR) + "/grammar/dum_u_rybnika.txt");
    if (novel.empty()) GTEST_SKIP() << "the corpus novel is not here";
    ASSERT_FALSE(own.empty());
    size_t injected = 0, found = 0, findings = 0, true_findings = 0;
    for (const auto* text : {&novel, &own}) {
        const auto r = gi::measure(*text, gi::PER_KIND, gi::SEED);
        for (const auto& [kind, s] : r.kinds) {
            injected += s.injected;
            found += s.found;
            findings += s.findings;
            true_findings += s.true_findings;
        }
        if (text != &novel) continue;
        // Every kind has its sites in the novel; each is found at least this often.
        for (const auto& kind : gi::kinds()) {
            SCOPED_TRACE(kind);
            const auto& s = r.kinds.at(kind);
            ASSERT_GE(s.injected, 30u);
            EXPECT_GE(100 * s.found, 65 * s.injected);
            EXPECT_EQ(s.true_findings, s.findings);
        }
    }
    EXPECT_GE(100 * found, 85 * injected);
    EXPECT_GE(100 * true_findings, 98 * findings);
}
