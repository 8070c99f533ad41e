// SPDX-License-Identifier: MIT
// Moments and correlations of the return series.
#include "stats/correlation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace price_correlation {
namespace {

// Adds to sums[k] the products x[t] · y[t][k] over days t from 0 to days − 1, for k from
// 0 to count − 1, where y[t] is row t of the day-by-day returns. Each sum runs day by
// day, one multiplication and one addition at a time, exactly as for one pair on its
// own; several pairs only share the pass, and a sum carried from one block of days to
// the next is the same double. The portable loop is the definition; the SSE2 one
// computes the same operations two pairs at a time, and is the one x86 builds run.
void cross_sums_portable(const double* x, const double* y, std::size_t stride, std::size_t days,
                         std::size_t count, double* sums) noexcept {
  for (std::size_t k = 0; k < count; ++k) {
    double sum = sums[k];
    for (std::size_t t = 0; t < days; ++t) sum += x[t] * y[t * stride + k];
    sums[k] = sum;
  }
}

#if defined(__SSE2__)
// As many sums as two lanes of `vectors` SSE2 registers hold, kept in registers.
constexpr std::size_t widest = 10;

template <std::size_t vectors>
void cross_sums_in_registers(const double* x, const double* y, std::size_t stride, std::size_t days,
                             double* sums) noexcept {
  __m128d acc[vectors];
  for (std::size_t v = 0; v < vectors; ++v) acc[v] = _mm_loadu_pd(sums + 2 * v);
  for (std::size_t t = 0; t < days; ++t, y += stride) {
    __m128d const xt = _mm_set1_pd(x[t]);
    for (std::size_t v = 0; v < vectors; ++v) {
      acc[v] = _mm_add_pd(acc[v], _mm_mul_pd(xt, _mm_loadu_pd(y + 2 * v)));
    }
  }
  for (std::size_t v = 0; v < vectors; ++v) _mm_storeu_pd(sums + 2 * v, acc[v]);
}

// Up to 2 * widest sums, in as few registers as hold them.
template <std::size_t... vectors>
void cross_sums_in_one_pass(const double* x, const double* y, std::size_t stride, std::size_t days,
                            std::size_t count, double* sums,
                            std::index_sequence<vectors...>) noexcept {
  std::size_t const needed = (count + 1) / 2;
  ((needed == vectors + 1 ? cross_sums_in_registers<vectors + 1>(x, y, stride, days, sums)
                          : void()),
   ...);
}

void cross_sums_sse2(const double* x, const double* y, std::size_t stride, std::size_t days,
                     std::size_t count, double* sums) noexcept {
  for (std::size_t done = 0; done < count; done += 2 * widest) {
    cross_sums_in_one_pass(x, y + done, stride, days, std::min(count - done, 2 * widest),
                           sums + done, std::make_index_sequence<widest>{});
  }
}

constexpr auto* cross_sums = cross_sums_sse2;
#else
constexpr auto* cross_sums = cross_sums_portable;
#endif

using cross_sums_function = void (*)(const double*, const double*, std::size_t, std::size_t,
                                     std::size_t, double*) noexcept;

}  // namespace

series_moments compute_moments(const table& return_table) {
  std::size_t const series = return_table.rows();
  auto const count = static_cast<double>(return_table.columns());
  series_moments moments{std::vector<double>(series, 0.0), std::vector<double>(series, 0.0)};
  for (std::size_t s = 0; s < series; ++s) {
    double sum = 0.0;
    double sum_of_squares = 0.0;
    for (double const r : return_table[s]) {
      sum += r;
      sum_of_squares += r * r;
    }
    moments.series_means[s] = sum / count;
    moments.series_mean_squares[s] = sum_of_squares / count;
  }
  return moments;
}

namespace {

// Days a block of the day-by-day copy holds: a sixth of a year's 252 returns, which for
// 20 series fills 7 KB; the whole copy would need 11 pages the run had not touched yet.
constexpr std::size_t days_a_block = 42;

template <cross_sums_function sums_of>
table correlation_with(const table& return_table, const series_moments& moments) {
  std::size_t const series = return_table.rows();
  std::size_t const days = return_table.columns();
  auto const count = static_cast<double>(days);
  auto const& means = moments.series_means;
  // The variance is the mean square less the squared mean: one pass over the returns.
  std::vector<double> spreads(series);
  for (std::size_t s = 0; s < series; ++s) {
    spreads[s] = std::sqrt(moments.series_mean_squares[s] - means[s] * means[s]);
  }
  // The returns again, day by day, a block of days at a time, with one spare zero after
  // each day so that a pair of lanes never reads past it. A block small enough to share
  // the pages the run has already touched costs no new pages.
  std::size_t const stride = series + 1;
  std::size_t const block = std::min(days, days_a_block);
  auto const by_day = std::make_unique_for_overwrite<double[]>(block * stride);
  // Row i: the cross sums of series i with each series after it (and a spare lane).
  table sums(series, stride);
  for (std::size_t first = 0; first < days; first += block) {
    std::size_t const length = std::min(block, days - first);
    for (std::size_t t = 0; t < length; ++t) {
      for (std::size_t s = 0; s < series; ++s) by_day[t * stride + s] = return_table[s][first + t];
      by_day[t * stride + series] = 0.0;
    }
    for (std::size_t i = 0; i + 1 < series; ++i) {
      sums_of(return_table[i].data() + first, by_day.get() + i + 1, stride, length, series - i - 1,
              sums[i].data());
    }
  }
  table correlation_matrix(series, series);
  for (std::size_t i = 0; i + 1 < series; ++i) {
    for (std::size_t j = i + 1; j < series; ++j) {
      double const covariance = sums[i][j - i - 1] / count - means[i] * means[j];
      double const rho = covariance / (spreads[j] * spreads[i]);
      correlation_matrix[i][j] = rho;
      correlation_matrix[j][i] = rho;
    }
  }
  for (std::size_t r = 0; r < series; ++r) correlation_matrix[r][r] = 1.0;
  return correlation_matrix;
}

}  // namespace

table compute_correlation(const table& return_table, const series_moments& moments) {
  return correlation_with<cross_sums>(return_table, moments);
}

namespace correlation_paths {

table portable(const table& return_table, const series_moments& moments) {
  return correlation_with<cross_sums_portable>(return_table, moments);
}

}  // namespace correlation_paths

}  // namespace price_correlation
