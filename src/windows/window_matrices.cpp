// SPDX-License-Identifier: MIT
// A window's matrices through the tool's own stages, read in place from the history's
// returns, day by day.
#include "windows/window_matrices.hpp"

#include <utility>

#include "stats/distance.hpp"

namespace price_correlation {

window_matrices compute_window(const returns_by_day& returns) {
  table correlation_matrix = compute_correlation(returns, compute_moments(returns));
  table distance_matrix = compute_distance(correlation_matrix);
  return {std::move(correlation_matrix), std::move(distance_matrix)};
}

}  // namespace price_correlation
