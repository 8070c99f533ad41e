// SPDX-License-Identifier: MIT
// Log returns: the difference of two logarithms, one column fewer than prices.
#include "stats/log_returns.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "stats/logarithm.hpp"

namespace price_correlation {
namespace {

TEST(log_returns, known_steps) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct case_ {
    double earlier;
    double later;
    double expected;  // nan where the return is not a number
    const char* why;
  };
  case_ const cases[] = {
      {42.125, 42.125, 0.0, "an unchanged price returns exactly 0"},
      {1.0, std::numbers::e, 1.0, "1 then e returns 1"},
      {std::numbers::e, 1.0, -1.0, "e then 1 returns -1"},
      {10.0, 0.0, -inf, "into a zero price"},
      {0.0, 10.0, inf, "out of a zero price"},
      {10.0, -5.0, std::nan(""), "into a negative price"},
      {-5.0, 10.0, std::nan(""), "out of a negative price"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    table prices(1, 2);
    prices[0][0] = c.earlier;
    prices[0][1] = c.later;
    double const r = compute_log_returns(prices)[0][0];
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(r)) << r;
    } else {
      EXPECT_EQ(r, c.expected);
    }
  }
}

TEST(log_returns, each_series_has_one_return_per_step_and_none_across_series) {
  table prices(series_count, price_count);
  for (std::size_t s = 0; s < series_count; ++s) {
    for (std::size_t d = 0; d < price_count; ++d) {
      // Each series grows by its own factor, and series start far apart.
      prices[s][d] = std::pow(10.0, static_cast<double>(s)) * std::pow(1.5, static_cast<double>(d));
    }
  }
  table const returns = compute_log_returns(prices);
  ASSERT_EQ(returns.rows(), series_count);
  ASSERT_EQ(returns.columns(), return_count);
  for (std::size_t s = 0; s < series_count; ++s) {
    for (std::size_t t = 0; t < return_count; ++t) {
      // The difference of the two logarithms, each rounded, not the log of the ratio.
      double const expected = std::log(prices[s][t + 1]) - std::log(prices[s][t]);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(returns[s][t]), std::bit_cast<std::uint64_t>(expected))
          << "series " << s << " step " << t;
      ASSERT_NEAR(returns[s][t], std::log(1.5), 1e-12);
    }
  }
}

// Rows shorter and longer than the eight returns taken a step, ending on and off a step:
// the table keeps its shape, and every return is the plain difference of two logarithms.
// (The rows of 8 and 16 returns end exactly on a step, where a step too many would write
// past the row; the sanitizer build catches that.)
TEST(log_returns, rows_of_any_length_have_one_return_fewer_than_prices) {
  // 4101 days: the returns by day take their logarithms 2048 days a block here.
  for (std::size_t const days : {0U, 1U, 2U, 8U, 9U, 16U, 17U, 26U, 4101U}) {
    SCOPED_TRACE(days);
    table prices(2, days);
    for (std::size_t s = 0; s < 2; ++s) {
      for (std::size_t d = 0; d < days; ++d) {
        prices[s][d] = 50.0 + static_cast<double>(s) + 0.37 * static_cast<double>(d * d % 11);
      }
    }
    std::vector<double> prices_by_day(2 * days);
    for (std::size_t d = 0; d < days; ++d) {
      for (std::size_t s = 0; s < 2; ++s) prices_by_day[d * 2 + s] = prices[s][d];
    }
    table const returns = compute_log_returns(prices);
    table const by_day = compute_log_returns_by_day(prices_by_day, 2);
    ASSERT_EQ(returns.rows(), 2U);
    ASSERT_EQ(returns.columns(), days == 0 ? 0 : days - 1);
    ASSERT_EQ(by_day.rows(), returns.columns());
    ASSERT_EQ(by_day.columns(), 3U);
    for (std::size_t s = 0; s < 2; ++s) {
      for (std::size_t t = 0; t + 1 < days; ++t) {
        double const expected = natural_log(prices[s][t + 1]) - natural_log(prices[s][t]);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(returns[s][t]),
                  std::bit_cast<std::uint64_t>(expected))
            << "series " << s << " step " << t;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(by_day[t][s]),
                  std::bit_cast<std::uint64_t>(expected))
            << "series " << s << " step " << t << ", day by day";
        ASSERT_EQ(by_day[t][2], 0.0);
      }
    }
    // The days in two ranges, as threads take them, cut at any day, into a table whose
    // values are unset (here nan): the same table, every value written.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut + 1 < days; ++cut) {
      if (days < 100 || cut % 2048 < 2 || cut % 2048 == 2047) cuts.push_back(cut);
    }
    for (std::size_t const cut : cuts) {
      table parts(days - 1, 3, table::unset_values{});
      std::fill(parts.values().begin(), parts.values().end(), std::nan(""));
      write_log_returns_by_day(prices_by_day, 2, cut, days - 1, parts);
      write_log_returns_by_day(prices_by_day, 2, 0, cut, parts);
      for (std::size_t k = 0; k < parts.values().size(); ++k) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(parts.values()[k]),
                  std::bit_cast<std::uint64_t>(by_day.values()[k]))
            << "cut at " << cut << ", value " << k;
      }
    }
  }
}

}  // namespace
}  // namespace price_correlation
