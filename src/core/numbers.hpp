#pragma once
// Rounding, compensated sums and number printing, exactly as every report shows them.
#include <string>
#include <vector>

namespace skribon {

// Rounds to `ndigits` decimals, to nearest with ties to even on the exact binary value
// (0.15 -> 0.1, 1.05 -> 1.1, 2.5 -> 2).
double round_to(double x, int ndigits);
// Rounds to a whole number, ties to even.
long long round_whole(double x);

// Neumaier-compensated sum in list order.
double neumaier_sum(const std::vector<double>& xs);

// Shortest text that reads back to the same value, with at least one decimal and no exponent:
// 0.0, 12.5, 333.33.
std::string format_real(double x);
// fraction × 100 with one decimal and "%": 0.235 -> "23.5%".
std::string format_percent(double fraction);

// Numbers as the pages and the PDF print them for the writer, the Czech way: a no-break space
// (U+00A0) between thousands and a decimal comma. Never for JSON, the command line or stored
// values, which keep the forms above.
inline constexpr const char* NBSP = "\u00A0";
// 73662 -> "73 662", -1200 -> "-1 200".
std::string format_cs_int(long long n);
// Rounded to `decimals` places (ties to even, as round_to): (256.14, 1) -> "256,1".
std::string format_cs_fixed(double x, int decimals);
// format_real's digits with a comma and grouping: 1234.5 -> "1 234,5", 3.0 -> "3,0".
std::string format_cs_real(double x);
// fraction × 100 with one decimal, a no-break space and "%": 0.594 -> "59,4 %".
std::string format_cs_percent(double fraction);

// The Czech form of a noun after a count: `one` for 1, `few` for 2–4, `many` for 0, 5 and more
// (21 slov, 22 slov: a counted noun follows the whole number, not its last digit) and for
// negative counts as their size. plural_cs(2, "slovo", "slova", "slov") -> "slova".
const char* plural_cs(long long n, const char* one, const char* few, const char* many);
// The count as the writer reads it, grouped, then a space and its noun: (1795, "nález", "nálezy",
// "nálezů") -> "1 795 nálezů".
std::string count_cs(long long n, const char* one, const char* few, const char* many);

}  // namespace skribon
