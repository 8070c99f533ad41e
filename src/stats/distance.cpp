// SPDX-License-Identifier: MIT
// Correlation distances.
#include "stats/distance.hpp"

#include <cmath>
#include <limits>

namespace price_correlation {

table compute_distance(const table& correlation_matrix) {
  table distance_matrix(correlation_matrix.rows(), correlation_matrix.columns());
  auto const in = correlation_matrix.values();
  auto const out = distance_matrix.values();
  for (std::size_t k = 0; k < in.size(); ++k) {
    double rho = in[k];
    // Identical return series can come out one rounding step above 1; their distance
    // is 0, not the nan of a negative square root.
    if (rho > 1.0 && rho < std::numeric_limits<double>::infinity()) rho = 1.0;
    double const a = 1.0 - rho;
    out[k] = std::sqrt(a + a);
  }
  return distance_matrix;
}

}  // namespace price_correlation
