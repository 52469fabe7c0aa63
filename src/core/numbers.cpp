/*
 * Implements the rounding, summing and printing helpers that numbers.hpp declares. Rounding to
 * decimals goes through printf's decimal conversion and back through strtod, so the result follows
 * printf's rounding of the exact binary value. Each Czech printer first builds a plain digit
 * string with to_string, to_chars or printf. It then hands that string to czech_digits, which
 * groups the whole part with no-break spaces and turns the point into a comma.
 */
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

// Keeps a running correction c for the low-order bits each addition loses, taking the error from
// whichever of s and x is larger in size. Summing 1e16, 1.0 and -1e16 gives 1.0, where a plain
// loop gives 0.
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
    // -0.0 compares equal to 0.0, so this assignment replaces it with positive zero.
    if (x == 0.0) x = 0.0;  // no "-0.0"
    char buf[512];
    // Fixed format with no precision gives the shortest digits that read back to x.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string out = ec == std::errc() ? std::string(buf, end) : std::string("0.0");
    // A whole value such as 3 prints without a point and gets ".0". "inf" and "nan" contain n or i
    // and are left as they are.
    if (out.find('.') == std::string::npos && out.find_first_of("ni") == std::string::npos)
        out += ".0";
    return out;
}

std::string format_percent(double fraction) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.1f%%", fraction * 100.0);
    return buf;
}

namespace {

// "-1234.5" -> "-1 234,5": the point becomes a comma and the whole part is grouped by three.
std::string czech_digits(const std::string& plain) {
    size_t start = plain.empty() || plain[0] != '-' ? 0 : 1;
    size_t point = plain.find('.');
    size_t whole_end = point == std::string::npos ? plain.size() : point;
    // When anything but digits comes before the point, the text is returned untouched. For
    // "-1234.5", digits is 4 and a space goes before index 1, giving "-1 234,5".
    if (plain.find_first_not_of("0123456789", start) < whole_end) return plain;  // inf, nan
    std::string out = plain.substr(0, start);
    size_t digits = whole_end - start;
    for (size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out += NBSP;
        out += plain[start + i];
    }
    if (point != std::string::npos) out += "," + plain.substr(point + 1);
    return out;
}

}  // namespace

std::string format_cs_int(long long n) { return czech_digits(std::to_string(n)); }

std::string format_cs_fixed(double x, int decimals) {
    if (x == 0.0) x = 0.0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, x);
    std::string out = buf;
    // A value that rounds to zero prints without its sign.
    if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
    return czech_digits(out);
}

std::string format_cs_real(double x) { return czech_digits(format_real(x)); }

std::string format_cs_percent(double fraction) {
    return format_cs_fixed(fraction * 100.0, 1) + NBSP + "%";
}

const char* plural_cs(long long n, const char* one, const char* few, const char* many) {
    // The size is taken in unsigned arithmetic, so negating the smallest long long cannot
    // overflow.
    unsigned long long size = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
    if (size == 1) return one;
    if (size >= 2 && size <= 4) return few;
    return many;
}

std::string count_cs(long long n, const char* one, const char* few, const char* many) {
    return format_cs_int(n) + " " + plural_cs(n, one, few, many);
}

}  // namespace skribon
