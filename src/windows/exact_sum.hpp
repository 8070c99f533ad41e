// SPDX-License-Identifier: MIT
// The sum of many doubles rounded once, as Python's math.fsum gives it.
#pragma once

#include <vector>

namespace price_correlation {

/// Adds finite doubles exactly, held as non-overlapping partial sums (Shewchuk's method);
/// sum() is the exact total rounded to the nearest double, ties to even.
class exact_sum {
 public:
  void add(double value);
  [[nodiscard]] double sum() const noexcept;

 private:
  std::vector<double> partials_;
};

}  // namespace price_correlation
