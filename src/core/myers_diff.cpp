#include "core/myers_diff.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/unicode.hpp"

namespace skribon::myers {

namespace {

// Finds a longest common subsequence by recursive bisection on the middle snake, marking the
// matched positions of both sequences.
class Differ {
  public:
    Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
        : a_(a), b_(b), eq_a_(a.size(), false), eq_b_(b.size(), false) {
        size_t width = 2 * (a.size() + b.size()) + 3;
        vf_.assign(width, 0);
        vb_.assign(width, 0);
    }

    void run() { compare(0, a_.size(), 0, b_.size()); }

    const std::vector<bool>& eq_a() const { return eq_a_; }
    const std::vector<bool>& eq_b() const { return eq_b_; }

  private:
    struct Snake {
        long x0, y0, x1, y1;  // relative to the subproblem
    };

    void compare(size_t a0, size_t a1, size_t b0, size_t b1) {
        while (true) {
            while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) {
                eq_a_[a0++] = true;
                eq_b_[b0++] = true;
            }
            while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) {
                eq_a_[--a1] = true;
                eq_b_[--b1] = true;
            }
            if (a0 == a1 || b0 == b1) return;
            Snake s = middle_snake(a0, a1, b0, b1);
            size_t sx0 = a0 + s.x0, sy0 = b0 + s.y0, sx1 = a0 + s.x1, sy1 = b0 + s.y1;
            // A bisection that does not split the problem cannot help; leave it all different.
            bool whole_prefix = sx0 == a1 && sy0 == b1;
            bool whole_suffix = sx1 == a0 && sy1 == b0;
            if (whole_prefix || whole_suffix) return;
            for (size_t x = sx0, y = sy0; x < sx1; ++x, ++y) {
                eq_a_[x] = true;
                eq_b_[y] = true;
            }
            compare(a0, sx0, b0, sy0);
            // The second half iteratively, so that the recursion depth stays logarithmic.
            a0 = sx1;
            b0 = sy1;
        }
    }

    Snake middle_snake(size_t a0, size_t a1, size_t b0, size_t b1) {
        const long n = static_cast<long>(a1 - a0), m = static_cast<long>(b1 - b0);
        const long delta = n - m;
        const bool odd = (delta & 1) != 0;
        const long off = m + 1;  // diagonal k = x - y lies in [-m, n]; index k + off
        const long max_d = (n + m + 1) / 2;
        auto A = [&](long i) { return a_[a0 + i]; };
        auto B = [&](long j) { return b_[b0 + j]; };
        vf_[off + 1] = 0;
        vb_[off + 1] = 0;
        // Just outside the reachable diagonals: never the better neighbour.
        vf_[off - m - 1] = vb_[off - m - 1] = -1;
        vf_[off + n + 1] = vb_[off + n + 1] = -1;
        for (long d = 0; d <= max_d; ++d) {
            for (long k = -d; k <= d; k += 2) {
                if (k < -m || k > n) continue;
                long x;
                if (k == -d || (k != d && vf_[off + k - 1] < vf_[off + k + 1]))
                    x = vf_[off + k + 1];
                else
                    x = vf_[off + k - 1] + 1;
                long y = x - k;
                long xs = x, ys = y;
                while (x < n && y < m && A(x) == B(y)) ++x, ++y;
                vf_[off + k] = x;
                long kr = delta - k;  // the same diagonal seen from the end
                if (odd && kr >= -(d - 1) && kr <= d - 1 && kr >= -m && kr <= n &&
                    x + vb_[off + kr] >= n)
                    return {xs, ys, x, y};
            }
            for (long k = -d; k <= d; k += 2) {
                if (k < -m || k > n) continue;
                long x;
                if (k == -d || (k != d && vb_[off + k - 1] < vb_[off + k + 1]))
                    x = vb_[off + k + 1];
                else
                    x = vb_[off + k - 1] + 1;
                long y = x - k;
                long xs = x, ys = y;
                while (x < n && y < m && A(n - 1 - x) == B(m - 1 - y)) ++x, ++y;
                vb_[off + k] = x;
                long kf = delta - k;
                if (!odd && kf >= -d && kf <= d && kf >= -m && kf <= n && x + vf_[off + kf] >= n)
                    return {n - x, m - y, n - xs, m - ys};
            }
        }
        return {0, 0, 0, 0};  // not reached for non-empty inputs
    }

    const std::vector<uint32_t>& a_;
    const std::vector<uint32_t>& b_;
    std::vector<bool> eq_a_, eq_b_;
    std::vector<long> vf_, vb_;
};

}  // namespace

std::vector<Hunk> diff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // A line that occurs on one side only can never be matched. Leaving such lines out before
    // the search keeps the result exact and makes a rewrite of every line cost linear time
    // instead of (N + M) · D.
    uint32_t top = 0;
    for (uint32_t x : a) top = std::max(top, x);
    for (uint32_t x : b) top = std::max(top, x);
    std::vector<char> in_a(static_cast<size_t>(top) + 1, 0), in_b(static_cast<size_t>(top) + 1, 0);
    for (uint32_t x : a) in_a[x] = 1;
    for (uint32_t x : b) in_b[x] = 1;
    std::vector<size_t> keep_a, keep_b;
    std::vector<uint32_t> fa, fb;
    for (size_t i = 0; i < a.size(); ++i)
        if (in_b[a[i]]) keep_a.push_back(i), fa.push_back(a[i]);
    for (size_t j = 0; j < b.size(); ++j)
        if (in_a[b[j]]) keep_b.push_back(j), fb.push_back(b[j]);
    Differ differ(fa, fb);
    differ.run();
    std::vector<bool> ea(a.size(), false), eb(b.size(), false);
    for (size_t k = 0; k < fa.size(); ++k) ea[keep_a[k]] = differ.eq_a()[k];
    for (size_t k = 0; k < fb.size(); ++k) eb[keep_b[k]] = differ.eq_b()[k];
    std::vector<Hunk> hunks;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && ea[i] && eb[j]) {
            ++i, ++j;
            continue;
        }
        Hunk h{i, 0, j, 0};
        while (i < a.size() && !ea[i]) ++i;
        while (j < b.size() && !eb[j]) ++j;
        h.a_count = i - h.a_start;
        h.b_count = j - h.b_start;
        hunks.push_back(h);
    }
    return hunks;
}

std::vector<Hunk> diff_lines(const std::vector<std::u32string_view>& a,
                             const std::vector<std::u32string_view>& b) {
    // Equal lines at both ends are compared directly and left out: an edit touches a few lines
    // of a long text, and hashing every line costs more than the diff of the rest.
    size_t head = 0;
    while (head < a.size() && head < b.size() && same_text(a[head], b[head])) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           same_text(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    std::unordered_map<std::u32string_view, uint32_t> ids;
    ids.reserve(a.size() + b.size() - 2 * (head + tail));
    auto symbols = [&](const std::vector<std::u32string_view>& lines) {
        std::vector<uint32_t> out;
        out.reserve(lines.size() - head - tail);
        for (size_t i = head; i < lines.size() - tail; ++i) {
            auto [it, _] = ids.try_emplace(lines[i], static_cast<uint32_t>(ids.size()));
            out.push_back(it->second);
        }
        return out;
    };
    auto sa = symbols(a);
    auto sb = symbols(b);
    std::vector<Hunk> hunks = diff(sa, sb);
    for (Hunk& h : hunks) {
        h.a_start += head;
        h.b_start += head;
    }
    return hunks;
}

}  // namespace skribon::myers
