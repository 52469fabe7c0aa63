#pragma once
// Comparing two versions of a manuscript: the pair the writer picked, or the one the page shows
// unless they pick, with only those two versions' texts loaded.
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/history_service.hpp"
#include "analysis/word_diff.hpp"
#include "store/manuscript_service.hpp"

namespace skribon::comparison {

struct Comparison {
    manuscript_service::ManuscriptRecord manuscript;  // outline: the two compared have their texts
    size_t older = 0;                                 // indices into manuscript.versions
    size_t newer = 0;
    history_service::VersionDiff diff;
    std::vector<word_diff::ChangeBlock> changes;

    const manuscript_service::VersionRecord& a() const { return manuscript.versions[older]; }
    const manuscript_service::VersionRecord& b() const { return manuscript.versions[newer]; }
};

enum class Outcome { Compared, NoManuscript, SingleVersion };

struct Result {
    Outcome outcome = Outcome::Compared;
    std::optional<Comparison> comparison;
};

// Versions `a_number` and `b_number` when given and known; otherwise the two newest uploads, as
// a typography version differs from its upload only in characters the writer did not type.
Result compare(int64_t manuscript_id, std::optional<int64_t> a_number,
               std::optional<int64_t> b_number);

}  // namespace skribon::comparison
