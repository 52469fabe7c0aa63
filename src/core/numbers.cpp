#include "core/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace skribon {

double round_to(double x, int ndigits) {
    if (!std::isfinite(x)) return x;
    // glibc's printf rounds the exact binary value correctly (ties to even), which is the rule.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", ndigits, x);
    return std::strtod(buf, nullptr);
}

long long round_whole(double x) {
    // nearbyint uses the current rounding mode, which is round-to-nearest-even by default.
    return static_cast<long long>(std::nearbyint(x));
}

double neumaier_sum(const std::vector<double>& xs) {
    double s = 0.0, c = 0.0;
    for (double x : xs) {
        double t = s + x;
        if (std::fabs(s) >= std::fabs(x))
            c += (s - t) + x;
        else
            c += (x - t) + s;
        s = t;
    }
    return s + c;
}

std::string format_real(double x) {
    if (x == 0.0) x = 0.0;  // no "-0.0"
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string out = ec == std::errc() ? std::string(buf, end) : std::string("0.0");
    if (out.find('.') == std::string::npos && out.find_first_of("ni") == std::string::npos)
        out += ".0";
    return out;
}

std::string format_percent(double fraction) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.1f%%", fraction * 100.0);
    return buf;
}

}  // namespace skribon
