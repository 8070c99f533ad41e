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
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace price_correlation {
namespace {

// Adds to sums[k] the products x[t] · y[t][k] over days t from 0 to days − 1, for k from
// 0 to count − 1, where x[t] and y[t] are in row t of the day-by-day returns, `stride`
// values apart. Each sum runs day by
// day, one multiplication and one addition at a time, exactly as for one pair on its
// own; several pairs only share the pass, and a sum carried from one block of days to
// the next is the same double. The portable loop is the definition; the SSE2 one
// computes the same operations two pairs at a time, and is the one x86 builds run.
void cross_sums_portable(const double* x, const double* y, std::size_t stride, std::size_t days,
                         std::size_t count, double* sums) noexcept {
  for (std::size_t k = 0; k < count; ++k) {
    double sum = sums[k];
    for (std::size_t t = 0; t < days; ++t) sum += x[t * stride] * y[t * stride + k];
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
  // x is in y's rows: one pointer walks the days for both.
  std::ptrdiff_t const back = x - y;
  for (double const* const end = y + days * stride; y != end; y += stride) {
    __m128d const xt = _mm_set1_pd(y[back]);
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

#if defined(__x86_64__) && defined(__GNUC__)
#define PRICE_CORRELATION_AVX 1
// The same sums four pairs at a time in AVX registers, where the processor has them:
// the lanes' multiplications and additions are those of SSE2, with no fused
// multiply-add. A tile of `rows` rows i, i + 1, ... shares its columns, from column
// i + 1 + done on, so that each day's values of the columns are loaded once for all its
// rows and the rows' sums run side by side: a short row on its own would wait on its
// own additions. Row r of the tile keeps its sums from `sums` + r · (row_stride − 1), one
// place further back each row, since its own first pair is one column further on; on
// the first columns its first r lanes pair a series with itself or an earlier one, and
// their sums fall in the spare room after the row above's last sum, which nothing reads.
// A row's last one to three sums take a pair of lanes, or a fourth lane that reads the
// spare zero after the day; nothing reads or writes past it.
template <std::size_t rows, std::size_t quads, bool pair>
__attribute__((target("avx"))) void cross_sums_of_tile_avx(const double* x, const double* y,
                                                           std::size_t stride, std::size_t days,
                                                           double* sums,
                                                           std::size_t row_stride) noexcept {
  __m256d acc[rows][quads + 1];
  __m128d last[rows];
  for (std::size_t r = 0; r < rows; ++r) {
    double const* const row = sums + r * (row_stride - 1);
    for (std::size_t v = 0; v < quads; ++v) acc[r][v] = _mm256_loadu_pd(row + 4 * v);
    last[r] = pair ? _mm_loadu_pd(row + 4 * quads) : _mm_setzero_pd();
  }
  std::ptrdiff_t const back = x - y;
  for (double const* const end = y + days * stride; y != end; y += stride) {
    __m256d xt[rows];
    for (std::size_t r = 0; r < rows; ++r)
      xt[r] = _mm256_set1_pd(y[back + static_cast<std::ptrdiff_t>(r)]);
    for (std::size_t v = 0; v < quads; ++v) {
      __m256d const values = _mm256_loadu_pd(y + 4 * v);
      for (std::size_t r = 0; r < rows; ++r) {
        acc[r][v] = _mm256_add_pd(acc[r][v], _mm256_mul_pd(xt[r], values));
      }
    }
    if constexpr (pair) {
      __m128d const values = _mm_loadu_pd(y + 4 * quads);
      for (std::size_t r = 0; r < rows; ++r) {
        last[r] = _mm_add_pd(last[r], _mm_mul_pd(_mm256_castpd256_pd128(xt[r]), values));
      }
    }
  }
  for (std::size_t r = 0; r < rows; ++r) {
    double* const row = sums + r * (row_stride - 1);
    for (std::size_t v = 0; v < quads; ++v) _mm256_storeu_pd(row + 4 * v, acc[r][v]);
    if constexpr (pair) _mm_storeu_pd(row + 4 * quads, last[r]);
  }
}

// A tile of `rows` rows over `count` columns: four to a register, and a last one or two
// in a pair of lanes.
template <std::size_t rows, std::size_t... quads>
__attribute__((target("avx"))) void cross_sums_of_tile_avx(const double* x, const double* y,
                                                           std::size_t stride, std::size_t days,
                                                           std::size_t count, double* sums,
                                                           std::size_t row_stride,
                                                           std::index_sequence<quads...>) noexcept {
  std::size_t const remainder = count % 4;
  std::size_t const full = count / 4 + (remainder == 3 ? 1 : 0);
  bool const pair = remainder == 1 || remainder == 2;
  ((full == quads
        ? (pair ? cross_sums_of_tile_avx<rows, quads, true>(x, y, stride, days, sums, row_stride)
                : cross_sums_of_tile_avx<rows, quads, false>(x, y, stride, days, sums, row_stride))
        : void()),
   ...);
}

// Columns a tile takes in one pass: sixteen for three rows, eight for four, as many
// sums as twelve registers hold, with the rows' values and a day's columns in the
// other four.
constexpr std::size_t widest_wide_tile = 16;
constexpr std::size_t widest_tall_tile = 8;

// Every pair's sums over `length` days, in tiles: three rows where a row has more than
// widest_tall_tile pairs, up to four where they are fewer.
__attribute__((target("avx"))) void add_cross_sums_avx(const double* days, std::size_t series,
                                                       std::size_t stride, std::size_t length,
                                                       table& sums) noexcept {
  std::size_t const row_stride = sums.columns();
  for (std::size_t i = 0; i + 1 < series;) {
    std::size_t const pairs = series - i - 1;
    bool const wide = pairs > widest_tall_tile;
    std::size_t const rows = wide ? 3 : std::min<std::size_t>(pairs, 4);
    std::size_t const columns_a_pass = wide ? widest_wide_tile : widest_tall_tile;
    for (std::size_t done = 0; done < pairs; done += columns_a_pass) {
      std::size_t const count = std::min(pairs - done, columns_a_pass);
      double const* const x = days + i;
      double const* const y = days + i + 1 + done;
      double* const at = sums[i].data() + done;
      switch (rows) {
        case 1:
          cross_sums_of_tile_avx<1>(x, y, stride, length, count, at, row_stride,
                                    std::make_index_sequence<widest_tall_tile / 4 + 1>{});
          break;
        case 2:
          cross_sums_of_tile_avx<2>(x, y, stride, length, count, at, row_stride,
                                    std::make_index_sequence<widest_tall_tile / 4 + 1>{});
          break;
        case 3:
          cross_sums_of_tile_avx<3>(x, y, stride, length, count, at, row_stride,
                                    std::make_index_sequence<widest_wide_tile / 4 + 1>{});
          break;
        default:
          cross_sums_of_tile_avx<4>(x, y, stride, length, count, at, row_stride,
                                    std::make_index_sequence<widest_tall_tile / 4 + 1>{});
          break;
      }
    }
    i += rows;
  }
}

bool has_avx() noexcept {
  static bool const found = __builtin_cpu_supports("avx") != 0;
  return found;
}
#endif

constexpr auto* cross_sums = cross_sums_sse2;
#else
constexpr auto* cross_sums = cross_sums_portable;
#endif

using cross_sums_function = void (*)(const double*, const double*, std::size_t, std::size_t,
                                     std::size_t, double*) noexcept;

}  // namespace

series_moments compute_moments(const table& return_table) {
  std::size_t const series = return_table.rows();
  std::size_t const days = return_table.columns();
  auto const count = static_cast<double>(days);
  series_moments moments{std::vector<double>(series, 0.0), std::vector<double>(series, 0.0)};
  std::size_t s = 0;
#if defined(__SSE2__)
  // Two series at a time, one in each lane, each still summed day by day: two days of
  // each are loaded together and turned into two days of the pair.
  for (; s + 1 < series; s += 2) {
    double const* const a = return_table[s].data();
    double const* const b = return_table[s + 1].data();
    __m128d sum = _mm_setzero_pd();
    __m128d sum_of_squares = _mm_setzero_pd();
    std::size_t t = 0;
    for (; t + 1 < days; t += 2) {
      __m128d const from_a = _mm_loadu_pd(a + t);
      __m128d const from_b = _mm_loadu_pd(b + t);
      __m128d const first = _mm_unpacklo_pd(from_a, from_b);
      __m128d const second = _mm_unpackhi_pd(from_a, from_b);
      sum = _mm_add_pd(sum, first);
      sum_of_squares = _mm_add_pd(sum_of_squares, _mm_mul_pd(first, first));
      sum = _mm_add_pd(sum, second);
      sum_of_squares = _mm_add_pd(sum_of_squares, _mm_mul_pd(second, second));
    }
    if (t < days) {
      __m128d const last = _mm_set_pd(b[t], a[t]);
      sum = _mm_add_pd(sum, last);
      sum_of_squares = _mm_add_pd(sum_of_squares, _mm_mul_pd(last, last));
    }
    __m128d const counts = _mm_set1_pd(count);
    _mm_storeu_pd(moments.series_means.data() + s, _mm_div_pd(sum, counts));
    _mm_storeu_pd(moments.series_mean_squares.data() + s, _mm_div_pd(sum_of_squares, counts));
  }
#endif
  for (; s < series; ++s) {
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

// Days first to first + length − 1 of every series into `to`, day by day, `stride`
// values a day with a zero after the last series. Two days of two series at a time
// where SSE2 is: a copy moves no bit, only the loads and stores are fewer.
void copy_by_day(const table& return_table, std::size_t first, std::size_t length,
                 std::size_t stride, double* to) noexcept {
  std::size_t const series = return_table.rows();
  std::size_t s = 0;
#if defined(__SSE2__)
  for (; s + 1 < series; s += 2) {
    double const* const a = return_table[s].data() + first;
    double const* const b = return_table[s + 1].data() + first;
    std::size_t t = 0;
    for (; t + 1 < length; t += 2) {
      __m128d const from_a = _mm_loadu_pd(a + t);
      __m128d const from_b = _mm_loadu_pd(b + t);
      _mm_storeu_pd(to + t * stride + s, _mm_unpacklo_pd(from_a, from_b));
      _mm_storeu_pd(to + (t + 1) * stride + s, _mm_unpackhi_pd(from_a, from_b));
    }
    if (t < length) {
      to[t * stride + s] = a[t];
      to[t * stride + s + 1] = b[t];
    }
  }
#endif
  for (; s < series; ++s) {
    double const* const a = return_table[s].data() + first;
    for (std::size_t t = 0; t < length; ++t) to[t * stride + s] = a[t];
  }
  for (std::size_t t = 0; t < length; ++t) to[t * stride + series] = 0.0;
}

// Adds every pair's sums over `length` days, from the day rows at `days`, to row i of
// `sums` (series i with each series after it).
template <cross_sums_function sums_of>
void add_cross_sums(const double* days, std::size_t series, std::size_t stride, std::size_t length,
                    table& sums) noexcept {
  for (std::size_t i = 0; i + 1 < series; ++i) {
    sums_of(days + i, days + i + 1, stride, length, series - i - 1, sums[i].data());
  }
}

// The matrix from the pairs' sums over all `days` days.
table correlation_from_sums(const table& sums, std::size_t days, const series_moments& moments) {
  std::size_t const series = sums.rows();
  auto const count = static_cast<double>(days);
  auto const& means = moments.series_means;
  // The variance is the mean square less the squared mean: one pass over the returns.
  std::vector<double> spreads(series);
  for (std::size_t s = 0; s < series; ++s) {
    spreads[s] = std::sqrt(moments.series_mean_squares[s] - means[s] * means[s]);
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

template <auto add_sums>
table correlation_with(const table& return_table, const series_moments& moments) {
  std::size_t const series = return_table.rows();
  std::size_t const days = return_table.columns();
  // The returns again, day by day, a block of days at a time, with one spare zero after
  // each day so that a pair of lanes never reads past it. A block small enough to share
  // the pages the run has already touched costs no new pages.
  std::size_t const stride = series + 1;
  std::size_t const block = std::min(days, days_a_block);
  auto const by_day = std::make_unique_for_overwrite<double[]>(block * stride);
  table sums(series, stride);
  for (std::size_t first = 0; first < days; first += block) {
    std::size_t const length = std::min(block, days - first);
    copy_by_day(return_table, first, length, stride, by_day.get());
    add_sums(by_day.get(), series, stride, length, sums);
  }
  return correlation_from_sums(sums, days, moments);
}

// Values a block of days read in place holds: 32 KiB, which stay in the processor's
// first cache while every tile's sums pass over them (a year of 20 series would not).
constexpr std::size_t values_a_block = 4096;

// The same from returns already day by day, in blocks of as many days as fill
// values_a_block (a whole window of a dozen series is one block), or of
// days_a_block where a day holds more.
template <auto add_sums>
table correlation_by_day_with(const returns_by_day& returns, const series_moments& moments) {
  table sums(returns.series, returns.stride);
  std::size_t const block = std::max(days_a_block, values_a_block / returns.stride);
  for (std::size_t first = 0; first < returns.days; first += block) {
    std::size_t const length = std::min(block, returns.days - first);
    add_sums(returns.values + first * returns.stride, returns.series, returns.stride, length, sums);
  }
  return correlation_from_sums(sums, returns.days, moments);
}

// Adds to sum[s] and squares[s] each day's return of series s and its square, for s
// below count, lanes of independent sums across series; each sum still goes day by day.
void moment_sums_portable(const double* day, std::size_t stride, std::size_t days,
                          std::size_t count, double* sum, double* squares) noexcept {
  for (std::size_t s = 0; s < count; ++s) {
    double total = 0.0;
    double total_of_squares = 0.0;
    for (std::size_t t = 0; t < days; ++t) {
      double const r = day[t * stride + s];
      total += r;
      total_of_squares += r * r;
    }
    sum[s] = total;
    squares[s] = total_of_squares;
  }
}

#if defined(__SSE2__)
template <std::size_t vectors>
void moment_sums_in_registers(const double* day, std::size_t stride, std::size_t days, double* sum,
                              double* squares) noexcept {
  __m128d total[vectors];
  __m128d total_of_squares[vectors];
  for (std::size_t v = 0; v < vectors; ++v) total[v] = total_of_squares[v] = _mm_setzero_pd();
  for (std::size_t t = 0; t < days; ++t, day += stride) {
    for (std::size_t v = 0; v < vectors; ++v) {
      __m128d const r = _mm_loadu_pd(day + 2 * v);
      total[v] = _mm_add_pd(total[v], r);
      total_of_squares[v] = _mm_add_pd(total_of_squares[v], _mm_mul_pd(r, r));
    }
  }
  for (std::size_t v = 0; v < vectors; ++v) {
    _mm_storeu_pd(sum + 2 * v, total[v]);
    _mm_storeu_pd(squares + 2 * v, total_of_squares[v]);
  }
}

void moment_sums_sse2(const double* day, std::size_t stride, std::size_t days, std::size_t count,
                      double* sum, double* squares) noexcept {
  std::size_t s = 0;
  for (; s + 8 <= count; s += 8)
    moment_sums_in_registers<4>(day + s, stride, days, sum + s, squares + s);
  for (; s + 2 <= count; s += 2)
    moment_sums_in_registers<1>(day + s, stride, days, sum + s, squares + s);
  moment_sums_portable(day + s, stride, days, count - s, sum + s, squares + s);
}
#endif

#if defined(PRICE_CORRELATION_AVX)
template <std::size_t vectors>
__attribute__((target("avx"))) void moment_sums_in_avx_registers(const double* day,
                                                                 std::size_t stride,
                                                                 std::size_t days, double* sum,
                                                                 double* squares) noexcept {
  __m256d total[vectors];
  __m256d total_of_squares[vectors];
  for (std::size_t v = 0; v < vectors; ++v) {
    total[v] = total_of_squares[v] = _mm256_setzero_pd();
  }
  for (std::size_t t = 0; t < days; ++t, day += stride) {
    for (std::size_t v = 0; v < vectors; ++v) {
      __m256d const r = _mm256_loadu_pd(day + 4 * v);
      total[v] = _mm256_add_pd(total[v], r);
      total_of_squares[v] = _mm256_add_pd(total_of_squares[v], _mm256_mul_pd(r, r));
    }
  }
  for (std::size_t v = 0; v < vectors; ++v) {
    _mm256_storeu_pd(sum + 4 * v, total[v]);
    _mm256_storeu_pd(squares + 4 * v, total_of_squares[v]);
  }
}

__attribute__((target("avx"))) void moment_sums_avx(const double* day, std::size_t stride,
                                                    std::size_t days, std::size_t count,
                                                    double* sum, double* squares) noexcept {
  std::size_t s = 0;
  for (; s + 20 <= count; s += 20) {
    moment_sums_in_avx_registers<5>(day + s, stride, days, sum + s, squares + s);
  }
  for (; s + 4 <= count; s += 4) {
    moment_sums_in_avx_registers<1>(day + s, stride, days, sum + s, squares + s);
  }
  moment_sums_sse2(day + s, stride, days, count - s, sum + s, squares + s);
}
#endif

}  // namespace

table compute_correlation(const table& return_table, const series_moments& moments) {
#if defined(PRICE_CORRELATION_AVX)
  if (has_avx()) return correlation_with<add_cross_sums_avx>(return_table, moments);
#endif
  return correlation_with<add_cross_sums<cross_sums>>(return_table, moments);
}

table returns_by_day_table(const table& return_table) {
  std::size_t const days = return_table.columns();
  table by_day(days, return_table.rows() + 1);
  if (days > 0) copy_by_day(return_table, 0, days, by_day.columns(), by_day[0].data());
  return by_day;
}

returns_by_day days_of(const table& by_day, std::size_t first, std::size_t days) {
  return {by_day.values().data() + first * by_day.columns(), by_day.columns() - 1, days,
          by_day.columns()};
}

series_moments compute_moments(const returns_by_day& returns) {
  std::size_t const series = returns.series;
  series_moments moments{std::vector<double>(series, 0.0), std::vector<double>(series, 0.0)};
  double* const sum = moments.series_means.data();
  double* const squares = moments.series_mean_squares.data();
#if defined(PRICE_CORRELATION_AVX)
  if (has_avx()) {
    moment_sums_avx(returns.values, returns.stride, returns.days, series, sum, squares);
  } else {
    moment_sums_sse2(returns.values, returns.stride, returns.days, series, sum, squares);
  }
#elif defined(__SSE2__)
  moment_sums_sse2(returns.values, returns.stride, returns.days, series, sum, squares);
#else
  moment_sums_portable(returns.values, returns.stride, returns.days, series, sum, squares);
#endif
  auto const count = static_cast<double>(returns.days);
  for (std::size_t s = 0; s < series; ++s) {
    sum[s] /= count;
    squares[s] /= count;
  }
  return moments;
}

table compute_correlation(const returns_by_day& returns, const series_moments& moments) {
#if defined(PRICE_CORRELATION_AVX)
  if (has_avx()) return correlation_by_day_with<add_cross_sums_avx>(returns, moments);
#endif
  return correlation_by_day_with<add_cross_sums<cross_sums>>(returns, moments);
}

namespace correlation_paths {

table compiled(const table& return_table, const series_moments& moments) {
  return correlation_with<add_cross_sums<cross_sums>>(return_table, moments);
}

table portable(const table& return_table, const series_moments& moments) {
  return correlation_with<add_cross_sums<cross_sums_portable>>(return_table, moments);
}

}  // namespace correlation_paths

}  // namespace price_correlation
