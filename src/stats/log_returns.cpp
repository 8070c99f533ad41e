// SPDX-License-Identifier: MIT
// Daily log returns.
#include "stats/log_returns.hpp"

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "stats/logarithm.hpp"

namespace price_correlation {

table compute_log_returns(const table& price_table) {
  std::size_t const days = price_table.columns();
  table return_table(price_table.rows(), days == 0 ? 0 : days - 1);
  std::vector<double> logarithms(days);
  for (std::size_t s = 0; s < price_table.rows(); ++s) {
    // Each price's logarithm is taken once and serves both returns next to its day.
    auto const prices = price_table[s];
    natural_log(prices, logarithms);
    // A return is the difference of two logarithms, not the log of the price ratio:
    // the two differ in the last bits.
    auto const returns = return_table[s];
    std::size_t t = 0;
#ifdef __SSE2__
    // Eight returns a step, two in each register: the same subtractions.
    for (; t + 8 <= returns.size(); t += 8) {
      for (std::size_t k = 0; k < 8; k += 2) {
        __m128d const later = _mm_loadu_pd(&logarithms[t + k + 1]);
        __m128d const earlier = _mm_loadu_pd(&logarithms[t + k]);
        _mm_storeu_pd(&returns[t + k], _mm_sub_pd(later, earlier));
      }
    }
#endif
    for (; t < returns.size(); ++t) returns[t] = logarithms[t + 1] - logarithms[t];
  }
  return return_table;
}

table compute_log_returns_by_day(const table& price_table) {
  std::size_t const series = price_table.rows();
  std::size_t const days = price_table.columns();
  table by_day(days == 0 ? 0 : days - 1, series + 1);
  std::vector<double> logarithms(days);
  for (std::size_t s = 0; s < series; ++s) {
    natural_log(price_table[s], logarithms);
    for (std::size_t t = 0; t + 1 < days; ++t) by_day[t][s] = logarithms[t + 1] - logarithms[t];
  }
  return by_day;
}

}  // namespace price_correlation
