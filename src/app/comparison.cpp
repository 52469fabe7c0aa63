#include "app/comparison.hpp"

namespace skribon::comparison {

namespace ms = manuscript_service;

namespace {

ms::VersionRecord* version_numbered(ms::ManuscriptRecord& m, std::optional<int64_t> n) {
    if (!n) return nullptr;
    for (auto& v : m.versions)
        if (v.version_number == *n) return &v;
    return nullptr;
}

// The pair a comparison shows unless the writer picks one: the two newest uploads, since a
// typography version differs from its upload only in characters the writer did not type. The
// older side is the newest upload before the newer one (any version before it when there is no
// such upload); a version older than every other is compared with the newest.
std::pair<ms::VersionRecord*, ms::VersionRecord*> compared_pair(ms::ManuscriptRecord& m,
                                                                std::optional<int64_t> a_number,
                                                                std::optional<int64_t> b_number) {
    auto newest_before = [&](std::optional<int64_t> below, bool uploads_only) {
        for (auto& v : m.versions)  // newest first
            if ((!below || v.version_number < *below) &&
                (!uploads_only || v.kind == ms::VersionKind::Upload))
                return &v;
        return static_cast<ms::VersionRecord*>(nullptr);
    };
    auto* b = version_numbered(m, b_number);
    if (!b) {
        b = newest_before(std::nullopt, true);
        // Fewer than two uploads: the newest version against the one before it.
        if (!b || !newest_before(b->version_number, true)) b = &m.versions[0];
    }
    auto* a = version_numbered(m, a_number);
    if (!a) a = newest_before(b->version_number, true);
    if (!a) a = newest_before(b->version_number, false);
    if (!a) a = &m.versions[b == &m.versions[0] ? 1 : 0];
    return {a, b};
}

}  // namespace

Result compare(int64_t manuscript_id, std::optional<int64_t> a_number,
               std::optional<int64_t> b_number) {
    // Only the two compared versions' texts are loaded; the choice lists need none.
    auto manuscript = ms::get_manuscript_outline(manuscript_id);
    if (!manuscript) return {Outcome::NoManuscript, std::nullopt};
    if (manuscript->versions.size() < 2) return {Outcome::SingleVersion, std::nullopt};
    auto [a, b] = compared_pair(*manuscript, a_number, b_number);
    ms::load_text(*a);
    if (b != a) ms::load_text(*b);
    Comparison c;
    c.diff = history_service::diff_versions({a->plain_text, ms::stats_of(*a)},
                                            {b->plain_text, ms::stats_of(*b)});
    c.changes = word_diff::diff_paragraphs(a->plain_text, b->plain_text);
    c.older = static_cast<size_t>(a - manuscript->versions.data());
    c.newer = static_cast<size_t>(b - manuscript->versions.data());
    c.manuscript = std::move(*manuscript);
    return {Outcome::Compared, std::move(c)};
}

}  // namespace skribon::comparison
