// SPDX-License-Identifier: MIT
// Exact summation by partials: each addition splits into its rounded sum and its error,
// and no error is dropped; the total is rounded once at the end. A value from 2^-44 to
// below 4 is a whole multiple of 2^-96 under 2^98, so 2^23 of them add without loss in
// 128 bits; the fixed-point total joins the partials as three exact doubles at the end.
#include "windows/exact_sum.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

namespace price_correlation {
void exact_sum::add_to_partials(double value) {
  std::size_t kept = 0;
  for (double partial : partials_) {
    if (std::fabs(value) < std::fabs(partial)) std::swap(value, partial);
    double const high = value + partial;
    double const low = partial - (high - value);
    if (low != 0.0) partials_[kept++] = low;
    value = high;
  }
  partials_.resize(kept);
  partials_.push_back(value);
}

double exact_sum::sum() const {
  exact_sum whole;
  whole.partials_ = partials_;
  if (fixed_adds_ > 0) {
    // The fixed-point total's magnitude in three pieces of 52, 52 and 24 bits, each a
    // double exactly; a total of zero still adds +0, as a cancellation by partials gives.
    bool const negative = (high_ >> 63) != 0;
    std::uint64_t low = low_;
    std::uint64_t high = high_;
    if (negative) {
      low = ~low + 1U;
      high = ~high + (low == 0 ? 1U : 0U);
    }
    constexpr std::uint64_t mask = (std::uint64_t{1} << 52) - 1;
    std::uint64_t const pieces[] = {low & mask, ((low >> 52) | (high << 12)) & mask, high >> 40};
    int const exponents[] = {exact_sum::unit_exponent, exact_sum::unit_exponent + 52,
                             exact_sum::unit_exponent + 104};
    double const sign = negative ? -1.0 : 1.0;
    whole.add_to_partials(0.0);
    for (std::size_t k = 0; k < 3; ++k) {
      if (pieces[k] != 0) {
        whole.add_to_partials(sign * std::ldexp(static_cast<double>(pieces[k]), exponents[k]));
      }
    }
  }
  std::vector<double> const& partials = whole.partials_;
  std::size_t n = partials.size();
  if (n == 0) return 0.0;
  double high = partials[--n];
  double low = 0.0;
  while (n > 0) {
    double const x = high;
    double const y = partials[--n];
    high = x + y;
    low = y - (high - x);
    if (low != 0.0) break;
  }
  // The partials below decide a sum that lies halfway between two doubles.
  if (n > 0 && ((low < 0.0 && partials[n - 1] < 0.0) || (low > 0.0 && partials[n - 1] > 0.0))) {
    double const y = low * 2.0;
    double const x = high + y;
    if (y == x - high) high = x;
  }
  return high;
}

}  // namespace price_correlation
