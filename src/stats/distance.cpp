// SPDX-License-Identifier: MIT
// Correlation distances.
#include "stats/distance.hpp"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace price_correlation {

table compute_distance(const table& correlation_matrix) {
  table distance_matrix(correlation_matrix.rows(), correlation_matrix.columns());
  auto const in = correlation_matrix.values();
  auto const out = distance_matrix.values();
  std::size_t k = 0;
#if defined(__SSE2__)
  // Two cells at a time: the same clamp, subtraction, addition and square root, each
  // rounded once in its lane as alone.
  __m128d const one = _mm_set1_pd(1.0);
  __m128d const infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
  for (; k + 2 <= in.size(); k += 2) {
    __m128d rho = _mm_loadu_pd(in.data() + k);
    __m128d const above = _mm_and_pd(_mm_cmpgt_pd(rho, one), _mm_cmplt_pd(rho, infinity));
    rho = _mm_or_pd(_mm_and_pd(above, one), _mm_andnot_pd(above, rho));
    __m128d const a = _mm_sub_pd(one, rho);
    _mm_storeu_pd(out.data() + k, _mm_sqrt_pd(_mm_add_pd(a, a)));
  }
#endif
  for (; k < in.size(); ++k) {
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
