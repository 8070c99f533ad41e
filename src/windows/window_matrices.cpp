// SPDX-License-Identifier: MIT
// A window's matrices through the tool's own stages, on a copy of the window's returns.
#include "windows/window_matrices.hpp"

#include <algorithm>

#include "stats/correlation.hpp"
#include "stats/distance.hpp"

namespace price_correlation {

window_matrices compute_window(const table& return_table, std::size_t first_return,
                               std::size_t returns) {
  std::size_t const series = return_table.rows();
  // The copy costs n·W moves against the n²·W/2 multiply-adds of the correlations.
  table window_returns(series, returns);
  for (std::size_t s = 0; s < series; ++s) {
    auto const from = return_table[s].subspan(first_return, returns);
    std::copy(from.begin(), from.end(), window_returns[s].begin());
  }
  table correlation_matrix = compute_correlation(window_returns, compute_moments(window_returns));
  table distance_matrix = compute_distance(correlation_matrix);
  return {std::move(correlation_matrix), std::move(distance_matrix)};
}

}  // namespace price_correlation
