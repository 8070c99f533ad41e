// SPDX-License-Identifier: MIT
// Daily log returns.
#include "stats/log_returns.hpp"

#include <algorithm>
#include <cstddef>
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

void write_log_returns_by_day(std::span<const double> prices_by_day, std::size_t series,
                              std::size_t first_day, std::size_t end_day, table& by_day) {
  if (first_day >= end_day || series == 0) return;
  // The logarithms of a block of days at a time, few enough to stay in the cache; the
  // block's last day's are the next block's first, so each is taken once.
  std::size_t const block = std::max<std::size_t>(1, 4096 / series);
  std::vector<double> logarithms((block + 1) * series);
  std::span<double> const later_logarithms = std::span<double>{logarithms}.subspan(series);
  natural_log(prices_by_day.subspan(first_day * series, series), logarithms);
  for (std::size_t day = first_day; day < end_day;) {
    std::size_t const days = std::min(block, end_day - day);
    natural_log(prices_by_day.subspan((day + 1) * series, days * series), later_logarithms);
    for (std::size_t t = 0; t < days; ++t) {
      double const* const earlier = logarithms.data() + t * series;
      double const* const later = earlier + series;
      double* const returns = by_day[day + t].data();
      for (std::size_t s = 0; s < series; ++s) returns[s] = later[s] - earlier[s];
      returns[series] = 0.0;
    }
    std::copy_n(logarithms.begin() + static_cast<std::ptrdiff_t>(days * series), series,
                logarithms.begin());
    day += days;
  }
}

table compute_log_returns_by_day(std::span<const double> prices_by_day, std::size_t series) {
  std::size_t const days = series == 0 ? 0 : prices_by_day.size() / series;
  table by_day(days == 0 ? 0 : days - 1, series + 1);
  write_log_returns_by_day(prices_by_day, series, 0, by_day.rows(), by_day);
  return by_day;
}

}  // namespace price_correlation
