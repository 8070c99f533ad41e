// SPDX-License-Identifier: MIT
// The sum of many doubles rounded once, as Python's math.fsum gives it.
#pragma once

#include <bit>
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
  static constexpr int unit_exponent = -96;                 // the fixed point's unit is 2^-96
  static constexpr std::size_t most_fixed_adds = 1U << 23;  // 2^23 · 2^98 stays below 2^127

  void add_to_partials(double value);

  std::vector<double> partials_;
  // The fixed-point total, in units of 2^-96, two's complement over two words.
  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  std::size_t fixed_adds_ = 0;
};

// Inline: the measures add some hundreds of values a window, nearly all fixed-point.
inline void exact_sum::add(double value) {
  auto const bits = std::bit_cast<std::uint64_t>(value);
  int const biased = static_cast<int>((bits >> 52) & 0x7ff);
  // Normal values from 2^-44 to below 4: the 53-bit significand times 2^(e − 52), so
  // a shift of e − 52 + 96, from 0 to 45, puts it in units of 2^-96.
  int const shift = biased - 1023 - 52 - unit_exponent;
  if (biased == 0 || shift < 0 || shift > 45 || fixed_adds_ == most_fixed_adds) {
    add_to_partials(value);
    return;
  }
  std::uint64_t const significand =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  auto const unsigned_shift = static_cast<unsigned>(shift);
  std::uint64_t const part_low = significand << unsigned_shift;
  std::uint64_t const part_high = unsigned_shift == 0 ? 0 : significand >> (64U - unsigned_shift);
  if ((bits >> 63) == 0) {
    std::uint64_t const sum_low = low_ + part_low;
    high_ += part_high + (sum_low < low_ ? 1U : 0U);
    low_ = sum_low;
  } else {
    std::uint64_t const borrow = low_ < part_low ? 1U : 0U;
    low_ -= part_low;
    high_ -= part_high + borrow;
  }
  ++fixed_adds_;
}

}  // namespace price_correlation
