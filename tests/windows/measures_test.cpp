// SPDX-License-Identifier: MIT
// The pieces of a window's measures: values as their text reads back, the exact sum,
// the largest eigenvalue and the spanning tree with its tie rules.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "windows/exact_sum.hpp"
#include "windows/largest_eigenvalue.hpp"
#include "windows/measures.hpp"
#include "windows/printed_value.hpp"

namespace price_correlation {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct generator {
  std::uint64_t state;
  double uniform() {  // in [0, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

TEST(printed_value, equals_the_text_read_back_over_every_range_of_the_matrices) {
  generator random{7};
  std::vector<double> values = {
      1.0,    -1.0,       2.0,         0.5,       1e-4,      0x1.fffffffffffffp-1,
      0.0001, 9.99999e-5, 9.999995e-5, 0.1234565, 1.015625,  1e6,
      1e-300, -1e-310,    123456.5,    999999.5,  0.9999995, 1.9999995};
  for (int k = 0; k < 200000; ++k) {
    double const r = random.uniform();
    values.push_back(2.0 * r - 1.0);                             // correlations
    values.push_back(2.0 * random.uniform());                    // distances
    values.push_back(std::ldexp(r, -static_cast<int>(k % 60)));  // towards zero
  }
  // Values next to the halfway points between two texts, where rounding decides, in
  // each decade from 0.001 to 10 and of either sign.
  for (double const scale : {1e9, 1e8, 1e7, 1e6, 1e5}) {
    for (int k = 0; k < 2000; ++k) {
      double const sign = k % 2 == 0 ? 1.0 : -1.0;
      double const halfway = sign * (std::floor(random.uniform() * 900000.0) + 100000.5) / scale;
      values.push_back(std::nextafter(halfway, 0.0));
      values.push_back(halfway);
      values.push_back(std::nextafter(halfway, 2.0 * halfway));
    }
  }
  for (double const value : values) {
    double const expected = printed_value_through_text(value);
    double const got = printed_value(value);
    ASSERT_EQ(got, expected) << std::hexfloat << value;
    ASSERT_EQ(std::signbit(got), std::signbit(expected)) << std::hexfloat << value;
  }
  EXPECT_TRUE(std::isnan(printed_value(nan)));
  EXPECT_EQ(printed_value(-inf), -inf);
  EXPECT_TRUE(std::signbit(printed_value(-0.0)));
  // Many at a time, in pairs of lanes beside values that leave them: the same bits.
  for (double const odd : {nan, -inf, -0.0, 1.0}) values.insert(values.begin() + 3, odd);
  std::vector<double> many(values.size());
  printed_values(values.data(), values.size(), many.data());
  for (std::size_t k = 0; k < values.size(); ++k) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(many[k]),
              std::bit_cast<std::uint64_t>(printed_value(values[k])))
        << std::hexfloat << values[k];
  }
}

TEST(exact_sum, rounds_the_exact_total_once) {
  struct row {
    std::vector<double> values;
    double expected;
    const char* why;
  };
  std::vector<row> const rows = {
      {{}, 0.0, "nothing adds to 0"},
      {{1e16, 1.0, -1e16}, 1.0, "a small value between two that cancel"},
      {std::vector<double>(10, 0.1), 1.0,
       "ten tenths: 1, where day order gives 0.9999999999999999"},
      {{1.0, 0x1p-53, 0x1p-106}, 0x1.0000000000001p0, "just above halfway rounds up"},
      {{1.0, 0x1p-53}, 1.0, "exactly halfway rounds to even"},
      {{0.3, -0.1, -0.2}, -0x1p-55, "the binary values of 0.3, 0.1 and 0.2 leave a residue"},
      {{3.5, 0x1p-44, -3.5, -0x1p-45, 1e-300},
       0x1p-45 + 1e-300,
       "values on both sides of the fixed point's range"},
      {{-1.9999999999999998, -0x1.fffffffffffffp-44, 4.0, -0.0},
       0x1.ffffffffffe01p+0,
       "the fixed point's ends, with a value past them"},
      {{-0.0, -0.0}, -0.0, "negative zeros alone stay negative"},
      {{-0.0, 0.5, -0.5}, 0.0, "a cancellation gives a positive zero"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.why);
    exact_sum sum;
    for (double const value : r.values) sum.add(value);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(sum.sum()), std::bit_cast<std::uint64_t>(r.expected))
        << std::hexfloat << sum.sum();
  }
  // Many values and their negatives, in another order, around one that is left: the
  // total is that one alone, whichever way each value is held.
  generator random{11};
  std::vector<double> values;
  for (int k = 0; k < 20000; ++k) {
    double const v = std::ldexp(2.0 * random.uniform() - 1.0, -static_cast<int>(k % 50) + 2);
    values.push_back(v);
    values.push_back(-v);
  }
  for (double const left : {0x1.8p-70, 0.123456, -1.75}) {
    SCOPED_TRACE(left);
    exact_sum sum;
    for (std::size_t k = 0; k < values.size(); k += 2) sum.add(values[k]);
    sum.add(left);
    for (std::size_t k = values.size(); k > 0; k -= 2) sum.add(values[k - 1]);
    EXPECT_EQ(sum.sum(), left) << std::hexfloat << sum.sum();
  }
}

// A symmetric matrix with the given eigenvalues: Q diag Q^T for a rotation Q built from
// Householder reflections of fixed vectors.
std::vector<double> with_eigenvalues(const std::vector<double>& eigenvalues) {
  std::size_t const n = eigenvalues.size();
  std::vector<long double> q(n * n, 0.0L);
  for (std::size_t i = 0; i < n; ++i) q[i * n + i] = 1.0L;
  generator random{11};
  for (int reflection = 0; reflection < 3; ++reflection) {
    std::vector<long double> v(n);
    long double norm = 0.0L;
    for (auto& x : v) {
      x = static_cast<long double>(random.uniform()) - 0.5L;
      norm += x * x;
    }
    for (std::size_t r = 0; r < n; ++r) {
      long double projection = 0.0L;
      for (std::size_t c = 0; c < n; ++c) projection += q[r * n + c] * v[c];
      for (std::size_t c = 0; c < n; ++c) q[r * n + c] -= 2.0L * projection * v[c] / norm;
    }
  }
  std::vector<double> matrix(n * n);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      long double sum = 0.0L;
      for (std::size_t k = 0; k < n; ++k) {
        sum += q[r * n + k] * static_cast<long double>(eigenvalues[k]) * q[c * n + k];
      }
      matrix[r * n + c] = static_cast<double>(sum);
    }
  }
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < r; ++c) matrix[r * n + c] = matrix[c * n + r];
  }
  return matrix;
}

TEST(largest_eigenvalue, finds_it_to_eleven_digits_also_beside_a_close_second) {
  struct row {
    std::vector<double> eigenvalues;
    const char* why;
  };
  std::vector<double> noise(150);
  for (std::size_t k = 0; k < noise.size(); ++k)
    noise[k] = 0.2 + 1.6 * static_cast<double>(k) / 150.0;
  std::vector<double> market = noise;
  market[17] = 60.0;
  std::vector<double> close = noise;
  close[5] = 1.8001;  // the top of the noise, 0.0001 above its neighbour
  // The close gap takes Lanczos many steps, whose tridiagonal's minors leave the range of
  // a double unless they are scaled: at a million times the size, and at a millionth.
  std::vector<double> large = close;
  std::vector<double> small = close;
  for (double& value : large) value *= 1e6;
  for (double& value : small) value /= 1e6;
  std::vector<double> const rows_of[] = {{1.5, 0.5}, {3.0, 3.0, 1.0}, market, close,
                                         noise,      large,           small};
  char const* const whys[] = {
      "two series", "a repeated top eigenvalue", "a market mode",    "a gap of 0.0001 in 1.8",
      "only noise", "the gap at 1.8e6",          "the gap at 1.8e-6"};
  for (std::size_t r = 0; r < std::size(rows_of); ++r) {
    SCOPED_TRACE(whys[r]);
    std::vector<double> const& values = rows_of[r];
    double const expected = *std::max_element(values.begin(), values.end());
    double const found = largest_eigenvalue(with_eigenvalues(values), values.size());
    EXPECT_NEAR(found, expected, 1e-11 * expected);
  }
  EXPECT_EQ(largest_eigenvalue(std::vector<double>{0.75}, 1), 0.75);
  EXPECT_TRUE(std::isnan(largest_eigenvalue({}, 0)));
}

// The tree as the analysis builds it: Kruskal's method over every pair sorted by
// distance then pair, non-finite distances after the finite ones by pair alone.
std::vector<tree_link> kruskal(const table& distances) {
  std::size_t const n = distances.rows();
  std::vector<tree_link> pairs;
  for (std::uint32_t a = 0; a < n; ++a) {
    for (std::uint32_t b = a + 1; b < n; ++b) pairs.push_back({a, b});
  }
  auto const key = [&](const tree_link& l) {
    double const d = distances[l.a][l.b];
    return std::tuple{!std::isfinite(d), std::isfinite(d) ? d : 0.0, l.a, l.b};
  };
  std::stable_sort(pairs.begin(), pairs.end(),
                   [&](const tree_link& x, const tree_link& y) { return key(x) < key(y); });
  std::vector<std::size_t> group(n);
  std::iota(group.begin(), group.end(), 0);
  auto const root = [&](std::size_t s) {
    while (group[s] != s) s = group[s];
    return s;
  };
  std::vector<tree_link> tree;
  for (tree_link const& l : pairs) {
    std::size_t const ra = root(l.a);
    std::size_t const rb = root(l.b);
    if (ra == rb) continue;
    group[rb] = ra;
    tree.push_back(l);
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

TEST(measure_window, tree_is_kruskals_with_ties_and_non_finite_links) {
  generator random{3};
  for (std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{30}}) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(::testing::Message() << n << " series, trial " << trial);
      table correlation(n, n);
      table distance(n, n);
      for (std::size_t i = 0; i < n; ++i) {
        correlation[i][i] = 1.0;
        for (std::size_t j = i + 1; j < n; ++j) {
          // Few distinct values, so that many links tie; some not finite.
          double rho = std::floor(random.uniform() * 4.0) / 4.0 - 0.25;
          if (random.uniform() < 0.1) rho = nan;
          if (trial % 5 == 0) rho = nan;
          correlation[i][j] = correlation[j][i] = rho;
          double const a = 1.0 - rho;
          distance[i][j] = distance[j][i] = std::sqrt(a + a);
        }
      }
      window_measures const found = measure_window(correlation, distance);
      EXPECT_EQ(found.tree, kruskal(distance));
      std::vector<std::size_t> degree(n, 0);
      for (tree_link const& l : found.tree) ++degree[l.a], ++degree[l.b];
      EXPECT_EQ(found.central_series,
                static_cast<std::size_t>(std::max_element(degree.begin(), degree.end()) -
                                         degree.begin()));
    }
  }
}

TEST(measure_window, means_over_finite_pairs_and_leaves_series_out_of_the_spectrum) {
  // Series 2 (from 0) is constant: its correlations are nan.
  std::vector<std::vector<double>> const rho = {
      {1, 0.5, nan, 0.25}, {0.5, 1, nan, 0.5}, {nan, nan, 1, nan}, {0.25, 0.5, nan, 1}};
  table correlation(4, 4);
  table distance(4, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      correlation[i][j] = rho[i][j];
      double const a = 1.0 - rho[i][j];
      distance[i][j] = std::sqrt(a + a);
    }
  }
  window_measures const found = measure_window(correlation, distance);
  EXPECT_EQ(found.finite_pairs, 3U);
  EXPECT_EQ(found.mean_correlation, 1.25 / 3.0);
  // The 3 × 3 matrix of the others, [[1, .5, .25], [.5, 1, .5], [.25, .5, 1]], has the
  // largest eigenvalue (9 + √33) / 8.
  EXPECT_NEAR(found.market_mode, (9.0 + std::sqrt(33.0)) / 8.0 / 3.0, 1e-14);
  // The tree: 0-1 and 1-3 (distance 1), then series 2 by its first nan link, 0-2.
  std::vector<tree_link> const tree = {{0, 1}, {0, 2}, {1, 3}};
  EXPECT_EQ(found.tree, tree);
  EXPECT_EQ(found.tree_length, 1.0);
  EXPECT_EQ(found.central_series, 0U);
  EXPECT_EQ(survival_share({{0, 1}, {0, 3}, {2, 3}}, tree), 1.0 / 3.0);
}

}  // namespace
}  // namespace price_correlation
