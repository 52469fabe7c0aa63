#include "app/manuscript_page.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <string_view>
#include <system_error>

#include "analysis/finding_keys.hpp"
#include "app/finding_groups.hpp"
#include "app/manuscript_analysis.hpp"
#include "app/spelling.hpp"
#include "core/files.hpp"
#include "core/unicode.hpp"

namespace skribon::manuscript_page {

namespace fs = std::filesystem;

namespace {

// A few novels' pages: a kept page is its marked-up text and a few thousand findings.
constexpr size_t CACHE_BYTES = size_t{96} << 20;
constexpr size_t CACHE_PAGES = 8;
// The repetitions of one word, the findings the thesaurus serves.
constexpr std::string_view REPEATED_WORD = "opakovani";

// Shrinks as well: a list the feedback emptied still holds the room of all it had.
template <typename T>
void cut(std::vector<T>& list) {
    if (list.size() > finding_groups::PAGE_LIST_LIMIT)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(finding_groups::PAGE_LIST_LIMIT),
                   list.end());
    list.shrink_to_fit();
}

size_t bytes_of(const std::vector<Finding>& list) {
    size_t out = list.capacity() * sizeof(Finding);
    for (const auto& f : list) {
        out += f.category.capacity() + f.text.capacity() + f.context.capacity() + f.note.capacity();
        if (f.key) out += f.key->capacity();
        if (f.suggestion) out += f.suggestion->capacity();
    }
    return out;
}

size_t bytes_of(const PageView& page) {
    const auto& v = page.view;
    size_t out = sizeof(PageView) + v.panel_html.capacity() + bytes_of(v.spelling) +
                 bytes_of(v.grammar) +
                 v.typography.capacity() * sizeof(typography_service::TypographyFinding) +
                 v.headings.capacity() * sizeof(chapters::Heading) +
                 v.chapter_diversity.capacity() * sizeof(double);
    for (const auto& check : style_service::STYLE_CHECKS) out += bytes_of(check.located(v.style));
    for (const auto& t : v.typography) out += t.category.capacity() + t.label.capacity();
    for (const auto& row : page.chapters)
        out += sizeof(row) + row.title.capacity() +
               row.groups.capacity() * (sizeof(chapter_view::GroupRate) + 64);
    for (const auto& [word, offer] : page.synonyms) {
        out += 64 + word.capacity();
        for (const auto& w : offer.words) out += sizeof(w) + w.capacity() * sizeof(char32_t);
    }
    return out;
}

// Everything a kept page was made from. The text goes by its length and hash; the stored file
// by its size and time, since the panel and the headings are read from it and a save of
// formatting alone leaves the text as it was.
struct Key {
    int64_t manuscript_id = 0;
    int64_t version_id = 0;
    size_t text_size = 0;
    size_t text_hash = 0;
    std::string file;
    std::string inputs;

    bool operator==(const Key&) const = default;
};

std::string file_stamp(const manuscript_service::VersionRecord& v) {
    return v.stored_path + '\n' + v.file_type + '\n' +
           files::stamp(fs::u8path(v.stored_path)).value_or("?");
}

Key key_of(const manuscript_service::ManuscriptRecord& m) {
    const auto& latest = m.versions.front();
    return {m.id,
            latest.id,
            latest.plain_text.size(),
            std::hash<std::u32string_view>{}(latest.plain_text),
            file_stamp(latest),
            manuscript_analysis::inputs_fingerprint(m.id)};
}

using Kept = std::shared_ptr<const PageView>;

// The kept pages, most recently viewed first. Two requests for one page wait for one analysis
// instead of running it twice side by side (twice the memory of the largest step).
class Cache {
  public:
    Kept get(const Key& key, const std::function<Kept()>& make) {
        std::unique_lock lock(mutex_);
        for (auto it = pages_.begin(); it != pages_.end(); ++it)
            if (it->key == key) {
                pages_.splice(pages_.begin(), pages_, it);
                return it->page;
            }
        for (const auto& p : pending_)
            if (p.key == key) {
                auto result = p.result;
                lock.unlock();
                return result.get();
            }
        std::promise<Kept> promise;
        pending_.push_back({key, promise.get_future().share()});
        lock.unlock();
        Kept page;
        try {
            page = make();
        } catch (...) {
            lock.lock();
            forget_pending(key);
            promise.set_exception(std::current_exception());
            throw;
        }
        ++runs_;
        lock.lock();
        forget_pending(key);
        keep(key, page);
        promise.set_value(page);
        return page;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        pages_.clear();
        bytes_ = 0;
    }

    size_t runs() const { return runs_; }

  private:
    struct Entry {
        Key key;
        Kept page;
        size_t bytes;
    };
    struct Pending {
        Key key;
        std::shared_future<Kept> result;
    };

    void forget_pending(const Key& key) {
        std::erase_if(pending_, [&](const Pending& p) { return p.key == key; });
    }

    void keep(const Key& key, const Kept& page) {
        // The page shows only the newest text: an older state of the same manuscript is not
        // viewed again, and an editing session would otherwise fill the cache with its saves.
        for (auto it = pages_.begin(); it != pages_.end();) {
            if (it->key.manuscript_id == key.manuscript_id) {
                bytes_ -= it->bytes;
                it = pages_.erase(it);
            } else {
                ++it;
            }
        }
        const size_t bytes = bytes_of(*page);
        if (bytes > CACHE_BYTES) return;
        pages_.push_front({key, page, bytes});
        bytes_ += bytes;
        while (pages_.size() > CACHE_PAGES || bytes_ > CACHE_BYTES) {
            bytes_ -= pages_.back().bytes;
            pages_.pop_back();
        }
    }

    std::mutex mutex_;
    std::list<Entry> pages_;
    std::vector<Pending> pending_;
    size_t bytes_ = 0;
    std::atomic<size_t> runs_{0};
};

Cache& cache() {
    // Never destroyed: a server thread may still ask for a page while the program ends.
    static Cache* instance = new Cache;
    return *instance;
}

}  // namespace

PageView bounded(manuscript_view::ManuscriptView view) {
    PageView out;
    out.chapters = chapter_view::chapter_rows(view);
    for (const auto& check : style_service::STYLE_CHECKS) {
        const auto* hits = view.repetition_hits ? view.repetition_hits->of(check.key) : nullptr;
        out.counts[std::string(check.key)] =
            check.located(view.style).size() + (hits ? hits->size() : 0);
    }
    out.counts["spelling"] = view.spelling.size();
    out.counts["typography"] = view.typography.size();
    out.counts["grammar"] = view.grammar.size();
    finding_groups::order_most_telling(view.style, view.grammar);
    if (view.repetition_hits) {
        // Findings are made only of the hits the page lists.
        const std::u32string_view text = view.latest().plain_text;
        const style_service::ParagraphIndex paragraphs(text);
        for (const auto& check : style_service::STYLE_CHECKS) {
            auto* hits = view.repetition_hits->of(check.key);
            if (!hits) continue;
            finding_groups::order_most_telling(*hits, text, paragraphs);
            auto& list = check.located(view.style);
            for (size_t i = 0; i < hits->size() && i < finding_groups::PAGE_LIST_LIMIT; ++i) {
                Finding f = style_service::hit_finding(check.key, text, paragraphs, (*hits)[i]);
                f.key = dismiss_service::make_key(f);
                list.push_back(std::move(f));
            }
        }
        view.repetition_hits.reset();
    }
    for (const auto& check : style_service::STYLE_CHECKS) cut(check.located(view.style));
    cut(view.spelling);
    cut(view.typography);
    cut(view.grammar);
    for (const auto& check : style_service::STYLE_CHECKS)
        for (const Finding& f : check.located(view.style)) {
            if (f.category != REPEATED_WORD) continue;
            std::u32string word = to_lower(from_utf8_lossy(f.text));
            const std::string key = to_utf8(word);
            if (out.synonyms.contains(key)) continue;
            if (auto offer = spelling::synonyms_of(word)) out.synonyms[key] = std::move(*offer);
        }
    out.view = std::move(view);
    return out;
}

std::optional<PageView> view(int64_t manuscript_id) {
    auto manuscript = manuscript_service::get_manuscript_with_newest_text(manuscript_id);
    if (!manuscript || manuscript->versions.empty()) return std::nullopt;
    Kept kept = cache().get(key_of(*manuscript), [&] {
        auto page = std::make_shared<PageView>(
            bounded(manuscript_view::compose(std::move(*manuscript), true)));
        // The record is read afresh for every view; kept, it would only double the text.
        *manuscript = std::move(page->view.manuscript);
        page->view.manuscript = {};
        page->view.whitelist_entries.clear();
        return Kept(std::move(page));
    });
    PageView out = *kept;
    out.view.manuscript = std::move(*manuscript);
    out.view.whitelist_entries = whitelist_service::list_entries(manuscript_id);
    return out;
}

size_t analyses_run() { return cache().runs(); }

void clear_cache() { cache().clear(); }

}  // namespace skribon::manuscript_page
