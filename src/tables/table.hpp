// SPDX-License-Identifier: MIT
// The fixed sizes of a run and the rectangular table of doubles every stage works on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "arithmetic/double_arithmetic.hpp"

namespace price_correlation {

/// Number of price series in the price file, and the size of both output matrices.
inline constexpr std::size_t series_count = 20;
/// Number of consecutive daily prices of each series.
inline constexpr std::size_t price_count = 253;
/// Number of daily returns of each series; also the divisor of every mean.
inline constexpr std::size_t return_count = price_count - 1;

/// A rows × columns table of doubles, stored row by row and indexed [row][column].
/// It is created at its final size with every value 0.0 and never resized.
class table {
 public:
  table(std::size_t rows, std::size_t columns);

  /// Asks for a table whose values are left unset: the caller writes every one before
  /// any is read, so that a large table is not cleared first. Its pages come at once
  /// (allocate_unset).
  struct unset_values {};
  table(std::size_t rows, std::size_t columns, unset_values);

  [[nodiscard]] std::size_t rows() const noexcept { return rows_; }
  [[nodiscard]] std::size_t columns() const noexcept { return columns_; }

  /// One row; the index is not checked.
  [[nodiscard]] std::span<double> operator[](std::size_t row) noexcept {
    return {values_.get() + row * columns_, columns_};
  }
  [[nodiscard]] std::span<const double> operator[](std::size_t row) const noexcept {
    return {values_.get() + row * columns_, columns_};
  }

  /// All values, row after row.
  [[nodiscard]] std::span<double> values() noexcept { return {values_.get(), rows_ * columns_}; }
  [[nodiscard]] std::span<const double> values() const noexcept {
    return {values_.get(), rows_ * columns_};
  }

 private:
  // The bytes of rows × columns values (of one value where there are none); as calloc
  // would, a size beyond the address space fails (bad_alloc) rather than wraps.
  static std::size_t bytes_of(std::size_t rows, std::size_t columns) {
    if (columns != 0 && rows > SIZE_MAX / sizeof(double) / columns) throw std::bad_alloc{};
    return std::max<std::size_t>(rows * columns, 1) * sizeof(double);
  }

  struct release {
    void operator()(double* values) const noexcept { std::free(values); }
  };

  std::size_t rows_;
  std::size_t columns_;
  std::unique_ptr<double[], release> values_;
};

}  // namespace price_correlation
