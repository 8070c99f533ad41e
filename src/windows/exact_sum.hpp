// SPDX-License-Identifier: MIT
// The sum of many doubles rounded once, as Python's math.fsum gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace price_correlation {

/// Adds finite doubles exactly, held as non-overlapping partial sums (Shewchuk's method);
/// sum() is the exact total rounded to the nearest double, ties to even. Values of the
/// size correlations and distances have go to a fixed-point total instead, which is as
/// exact and costs a few integer operations.
class exact_sum {
 public:
  void add(double value);
  [[nodiscard]] double sum() const;

 private:
  void add_to_partials(double value);

  std::vector<double> partials_;
  // The fixed-point total, in units of 2^-96, two's complement over two words.
  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  std::size_t fixed_adds_ = 0;
};

}  // namespace price_correlation
