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

}  // namespace skribon
