// SPDX-License-Identifier: MIT
// The value a reader of the matrix files gets back: each cell as its 6-digit text reads.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace price_correlation {

/// printed_value for any value, out of line.
[[nodiscard]] double printed_value_of_any(double value) noexcept;

/// The double nearest to the text format_value writes for `value` (6 significant digits):
/// what a reader of cross.txt or distance.txt takes the cell to be. nan, infinities and
/// zeros come back as they are.
[[nodiscard]] inline double printed_value(double value) noexcept {
  // Inline for magnitudes from 0.001 to below 10, where correlations and distances
  // mostly are: six digits are the value times 10^5 to 10^8, rounded, as
  // printed_value_of_any takes them; the same values it sends to the text go there.
  double const magnitude = std::fabs(value);
  if (magnitude == 1.0) return value;  // the diagonal's 1, printed "1"
  if (magnitude >= 0.001 && magnitude < 10.0) {
    double const power = magnitude >= 1.0    ? 1e5
                         : magnitude >= 0.1  ? 1e6
                         : magnitude >= 0.01 ? 1e7
                                             : 1e8;
    double const scaled = magnitude * power;
    auto const below = static_cast<std::int64_t>(scaled);
    double const fraction = scaled - static_cast<double>(below);
    if (scaled >= 100001.0 && scaled <= 999998.0 && std::fabs(fraction - 0.5) >= 1e-5) {
      double const digits = static_cast<double>(fraction < 0.5 ? below : below + 1);
      return std::copysign(digits / power, value);
    }
  }
  return printed_value_of_any(value);
}

/// printed_value of each of `count` values into `out`: four at a time where the processor
/// has AVX, two where SSE2 is, the same bits as one at a time.
void printed_values(const double* values, std::size_t count, double* out) noexcept;

/// The same, always by writing the text and reading it back: the definition, for tests.
[[nodiscard]] double printed_value_through_text(double value) noexcept;

}  // namespace price_correlation
