// SPDX-License-Identifier: MIT
// Moments and correlations: population moments, exact structure of the matrix, and a
// cross-check against the two-pass formula in extended precision.
#include "stats/correlation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace price_correlation {
namespace {

// Seeded returns of realistic size: a shared factor plus noise of each series.
table random_returns(std::uint32_t seed, std::size_t series = series_count) {
  std::mt19937_64 engine{seed};
  std::normal_distribution<double> normal{0.0, 0.01};
  table returns(series, return_count);
  for (std::size_t t = 0; t < return_count; ++t) {
    double const market = normal(engine);
    for (std::size_t s = 0; s < series; ++s) {
      returns[s][t] = static_cast<double>(s % 3) * market + normal(engine);
    }
  }
  return returns;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(moments, divide_by_the_number_of_returns) {
  table returns(2, return_count);
  for (std::size_t t = 0; t < return_count; ++t) {
    returns[0][t] = t % 2 == 0 ? 0.5 : -0.5;
    returns[1][t] = static_cast<double>(t);
  }
  auto const moments = compute_moments(returns);
  EXPECT_EQ(moments.series_means[0], 0.0);
  EXPECT_EQ(moments.series_mean_squares[0], 0.25);  // 251 as divisor would give more
  EXPECT_EQ(moments.series_means[1], 125.5);        // (0 + ... + 251) / 252
}

// x86 builds sum two series at a time, two days at a load; each sum must still be the
// day-by-day one of its series alone, for odd and even counts of series and of days.
TEST(moments, each_series_sums_day_by_day_as_alone) {
  struct shape {
    std::size_t series;
    std::size_t days;
  };
  for (shape const size : {shape{1, 5}, shape{2, 252}, shape{3, 7}, shape{5, 1}, shape{4, 2}}) {
    SCOPED_TRACE(testing::Message() << size.series << " series, " << size.days << " days");
    std::mt19937_64 engine{size.series * 1000 + size.days};
    std::normal_distribution<double> normal{0.0, 0.01};
    table returns(size.series, size.days);
    for (double& r : returns.values()) r = normal(engine);
    if (size.series > 2) returns[2][0] = std::numeric_limits<double>::infinity();
    auto const moments = compute_moments(returns);
    for (std::size_t s = 0; s < size.series; ++s) {
      double sum = 0.0;
      double sum_of_squares = 0.0;
      for (double const r : returns[s]) {
        sum += r;
        sum_of_squares += r * r;
      }
      auto const count = static_cast<double>(size.days);
      EXPECT_EQ(bits(moments.series_means[s]), bits(sum / count)) << s;
      EXPECT_EQ(bits(moments.series_mean_squares[s]), bits(sum_of_squares / count)) << s;
    }
  }
}

TEST(correlation, exact_cases) {
  table returns(4, return_count);
  for (std::size_t t = 0; t < return_count; ++t) {
    double const x = t % 2 == 0 ? 0.5 : -0.5;
    double const y = t % 4 < 2 ? 0.5 : -0.5;
    returns[0][t] = x;
    returns[1][t] = -x;
    returns[2][t] = y;
    returns[3][t] = 0.0;  // a series whose price never changes
  }
  table const rho = compute_correlation(returns, compute_moments(returns));
  EXPECT_EQ(rho[0][1], -1.0);          // exact negatives
  EXPECT_EQ(rho[0][2], 0.0);           // orthogonal alternations
  EXPECT_TRUE(std::isnan(rho[0][3]));  // 0 / 0 with a constant series
  EXPECT_TRUE(std::isnan(rho[3][2]));
  for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(rho[r][r], 1.0);
}

TEST(correlation, unit_diagonal_and_exact_symmetry_whatever_the_data) {
  table returns = random_returns(7);
  returns[4][100] = std::nan("");
  returns[9][0] = std::numeric_limits<double>::infinity();
  table const rho = compute_correlation(returns, compute_moments(returns));
  for (std::size_t i = 0; i < series_count; ++i) {
    EXPECT_EQ(bits(rho[i][i]), bits(1.0));
    for (std::size_t j = 0; j < series_count; ++j) {
      ASSERT_EQ(bits(rho[i][j]), bits(rho[j][i])) << i << "," << j;
    }
  }
  EXPECT_TRUE(std::isnan(rho[4][5]));
  EXPECT_TRUE(std::isnan(rho[9][2]));
}

TEST(correlation, a_pair_alone_equals_the_pair_among_all) {
  for (std::uint32_t const seed : {1U, 2U, 3U}) {
    table const returns = random_returns(seed);
    table const all = compute_correlation(returns, compute_moments(returns));
    for (auto const& [i, j] :
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 19}, {3, 4}, {17, 2}}) {
      table pair(2, return_count);
      std::copy_n(returns[i].begin(), return_count, pair[0].begin());
      std::copy_n(returns[j].begin(), return_count, pair[1].begin());
      table const alone = compute_correlation(pair, compute_moments(pair));
      EXPECT_EQ(bits(alone[0][1]), bits(all[i][j])) << seed << ": " << i << "," << j;
    }
  }
}

TEST(correlation, agrees_with_two_pass_deviations_in_extended_precision) {
  for (std::uint32_t const seed : {11U, 12U, 13U, 14U}) {
    table const returns = random_returns(seed);
    table const rho = compute_correlation(returns, compute_moments(returns));
    std::vector<long double> means(series_count, 0.0L);
    for (std::size_t s = 0; s < series_count; ++s) {
      for (double const r : returns[s]) means[s] += r;
      means[s] /= return_count;
    }
    for (std::size_t i = 0; i < series_count; ++i) {
      for (std::size_t j = 0; j < series_count; ++j) {
        long double xy = 0, xx = 0, yy = 0;
        for (std::size_t t = 0; t < return_count; ++t) {
          long double const dx = returns[i][t] - means[i];
          long double const dy = returns[j][t] - means[j];
          xy += dx * dy;
          xx += dx * dx;
          yy += dy * dy;
        }
        long double const expected = xy / std::sqrt(xx * yy);
        ASSERT_NEAR(rho[i][j], static_cast<double>(expected), 1e-12) << i << "," << j;
      }
    }
  }
}

// x86 builds sum two pairs at a time in SSE2 registers, and four at a time in AVX ones
// where the processor has them; every other build runs the portable loop. All must give
// the same bits, for any number of series (the SSE2 sums go in blocks of up to 20 pairs,
// the AVX ones in tiles of one to four rows over up to 16 or 8 pairs, whose first lanes
// on the lower rows are spare, a row's last one to three in a pair of lanes or a fourth
// lane: every series count up to 45 meets each shape) and with non-finite returns among
// them.
TEST(correlation, sse2_and_avx_sums_give_the_bits_of_the_portable_loop) {
#if defined(__SSE2__)
  std::vector<std::size_t> counts;
  for (std::size_t series = 2; series <= 45; ++series) counts.push_back(series);
  counts.insert(counts.end(), {50U, 53U});
  for (std::size_t const series : counts) {
    for (std::uint32_t const seed : {21U, 22U}) {
      table returns = random_returns(seed, series);
      returns[series - 1][7] = std::numeric_limits<double>::infinity();
      returns[0][250] = std::nan("");
      if (series > 2) returns[1][3] = -0.0;
      auto const moments = compute_moments(returns);
      table const fast = compute_correlation(returns, moments);
      table const portable = correlation_paths::portable(returns, moments);
      table const compiled = correlation_paths::compiled(returns, moments);
      for (std::size_t i = 0; i < series; ++i) {
        for (std::size_t j = 0; j < series; ++j) {
          ASSERT_EQ(bits(fast[i][j]), bits(portable[i][j]))
              << series << " series, seed " << seed << ": " << i << "," << j;
          ASSERT_EQ(bits(compiled[i][j]), bits(portable[i][j]))
              << series << " series, seed " << seed << ": " << i << "," << j;
        }
      }
    }
  }
#else
  GTEST_SKIP() << "without SSE2 the portable loop is the only one compiled";
#endif
}

// A window seen in place in a history's day-by-day table gives the moments and the
// matrix of the same returns copied into a table of their own, bit for bit: across
// the moments' blocks of series (20, 4, 2 and 1 at a time) and the sums' blocks of days
// (800 series take three), with non-finite returns among them.
TEST(correlation, a_window_seen_day_by_day_gives_the_bits_of_its_own_table) {
  struct shape {
    std::size_t series;
    std::size_t first;
    std::size_t days;
  };
  for (shape const size : {shape{2, 0, 252}, shape{3, 5, 2}, shape{20, 17, 200}, shape{21, 1, 43},
                           shape{27, 9, 84}, shape{53, 0, 251}, shape{800, 3, 100}}) {
    SCOPED_TRACE(testing::Message() << size.series << " series, days " << size.first << " to "
                                    << size.first + size.days - 1);
    table history = random_returns(static_cast<std::uint32_t>(size.series) + 100, size.series);
    history[size.series - 1][size.first + 1] = std::numeric_limits<double>::infinity();
    history[0][size.first + size.days - 1] = std::nan("");
    table window(size.series, size.days);
    for (std::size_t s = 0; s < size.series; ++s) {
      std::copy_n(history[s].begin() + static_cast<std::ptrdiff_t>(size.first), size.days,
                  window[s].begin());
    }
    table const by_day = returns_by_day_table(history);
    returns_by_day const seen = days_of(by_day, size.first, size.days);
    auto const moments = compute_moments(window);
    auto const moments_seen = compute_moments(seen);
    table const rho = compute_correlation(window, moments);
    table const rho_seen = compute_correlation(seen, moments_seen);
    for (std::size_t i = 0; i < size.series; ++i) {
      ASSERT_EQ(bits(moments_seen.series_means[i]), bits(moments.series_means[i])) << i;
      ASSERT_EQ(bits(moments_seen.series_mean_squares[i]), bits(moments.series_mean_squares[i]))
          << i;
      for (std::size_t j = 0; j < size.series; ++j) {
        ASSERT_EQ(bits(rho_seen[i][j]), bits(rho[i][j])) << i << "," << j;
      }
    }
  }
}

TEST(correlation, identical_series_give_one_up_to_rounding) {
  table returns = random_returns(5, 2);
  std::copy_n(returns[0].begin(), return_count, returns[1].begin());
  table const rho = compute_correlation(returns, compute_moments(returns));
  EXPECT_NEAR(rho[0][1], 1.0, 1e-15);
}

}  // namespace
}  // namespace price_correlation
