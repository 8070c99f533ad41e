// SPDX-License-Identifier: MIT
// Population moments of each return series and the Pearson correlation of each pair.
#pragma once

#include <cstddef>
#include <vector>

#include "tables/table.hpp"

namespace price_correlation {

/// Per series: the mean and the mean square of its returns, both divided by the number
/// of returns (population moments).
struct series_moments {
  std::vector<double> series_means;
  std::vector<double> series_mean_squares;
};

/// Sums each row of `return_table` and its squares in day order, then divides.
[[nodiscard]] series_moments compute_moments(const table& return_table);

/// The series × series Pearson correlation matrix: for each pair above the diagonal,
/// (E[xy] − E[x]E[y]) / (σy σx) with σ² = E[x²] − E[x]², mirrored below; the diagonal
/// is exactly 1. Nothing is clamped: a constant series gives nan.
[[nodiscard]] table compute_correlation(const table& return_table, const series_moments& moments);

/// Returns seen day by day, as the correlation's sums read them: day t's return of series
/// s at values[t * stride + s], for t below days and s below series, with stride at least
/// series + 1 and a 0 at values[t * stride + series]. A window of a history's table from
/// returns_by_day_table (or compute_log_returns_by_day) is a view into it: nothing is
/// copied.
struct returns_by_day {
  const double* values;
  std::size_t series;
  std::size_t days;
  std::size_t stride;
};

/// The returns of `return_table` (a series a row), a day a row: series + 1 columns, the
/// last one 0.
[[nodiscard]] table returns_by_day_table(const table& return_table);

/// The `days` days from day `first` of a table laid out as returns_by_day_table does.
[[nodiscard]] returns_by_day days_of(const table& by_day, std::size_t first, std::size_t days);

/// compute_moments of the same returns: the same sums in the same order, the same bits.
[[nodiscard]] series_moments compute_moments(const returns_by_day& returns);

/// compute_correlation of the same returns, the same bits.
[[nodiscard]] table compute_correlation(const returns_by_day& returns,
                                        const series_moments& moments);

// For tests: compute_correlation with the portable loop of sums, which every build compiles
// and builds without SSE2 run, and with the loop the build's own instruction set gives.
// x86 builds sum two pairs at a time in SSE2 registers, and 64-bit ones four at a time
// in AVX registers where the processor has them.
namespace correlation_paths {

[[nodiscard]] table portable(const table& return_table, const series_moments& moments);
[[nodiscard]] table compiled(const table& return_table, const series_moments& moments);

}  // namespace correlation_paths

}  // namespace price_correlation
