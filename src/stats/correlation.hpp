// SPDX-License-Identifier: MIT
// Population moments of each return series and the Pearson correlation of each pair.
#pragma once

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

// For tests: compute_correlation with the portable loop of sums, which every build compiles
// and builds without SSE2 run, and with the loop the build's own instruction set gives.
// x86 builds sum two pairs at a time in SSE2 registers, and 64-bit ones four at a time
// in AVX registers where the processor has them.
namespace correlation_paths {

[[nodiscard]] table portable(const table& return_table, const series_moments& moments);
[[nodiscard]] table compiled(const table& return_table, const series_moments& moments);

}  // namespace correlation_paths

}  // namespace price_correlation
