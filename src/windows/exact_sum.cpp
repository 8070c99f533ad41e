// SPDX-License-Identifier: MIT
// Exact summation by partials: each addition splits into its rounded sum and its error,
// and no error is dropped; the total is rounded once at the end.
#include "windows/exact_sum.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

namespace price_correlation {

void exact_sum::add(double value) {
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

double exact_sum::sum() const noexcept {
  std::size_t n = partials_.size();
  if (n == 0) return 0.0;
  double high = partials_[--n];
  double low = 0.0;
  while (n > 0) {
    double const x = high;
    double const y = partials_[--n];
    high = x + y;
    low = y - (high - x);
    if (low != 0.0) break;
  }
  // The partials below decide a sum that lies halfway between two doubles.
  if (n > 0 && ((low < 0.0 && partials_[n - 1] < 0.0) || (low > 0.0 && partials_[n - 1] > 0.0))) {
    double const y = low * 2.0;
    double const x = high + y;
    if (y == x - high) high = x;
  }
  return high;
}

}  // namespace price_correlation
