// SPDX-License-Identifier: MIT
// Correlation distances: exact landmarks, and what happens beyond [-1, 1].
#include "stats/distance.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

namespace price_correlation {
namespace {

TEST(distance, of_each_correlation) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct case_ {
    double rho;
    double expected;  // nan where the distance is not a number
    const char* why;
  };
  // Finite values up to 1 follow sqrt(2 * (1 - rho)): 0.5 gives sqrt(1) = 1, and -1 gives sqrt(4)
  // = 2. Plus infinity has to stay unclamped to reach the square root of a negative number, which
  // is nan, while minus infinity gives sqrt(inf) = inf.
  case_ const cases[] = {
      {1.0, 0.0, "perfectly correlated"},
      {0.5, 1.0, "exactly 1"},
      {0.0, 0x1.6a09e667f3bcdp+0, "uncorrelated: the square root of 2"},
      {-1.0, 2.0, "perfectly anti-correlated: exactly 2"},
      {0x1.0000000000001p+0, 0.0, "one rounding step above 1 counts as 1"},
      {1.5, 0.0, "any finite value above 1 counts as 1"},
      {-0x1.0000000000001p+0, std::sqrt(2.0 * (1.0 + 0x1.0000000000001p+0)),
       "below -1 as computed"},
      {std::nan(""), std::nan(""), "not a number stays so"},
      {inf, std::nan(""), "infinity is not clamped"},
      {-inf, inf, "negative infinity"},
  };
  // Each alone, and all in one row, where x86 builds take two cells at a time.
  table all(1, std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) all[0][k] = cases[k].rho;
  table const all_distances = compute_distance(all);
  // Index k ties a case to its cell in the shared row, so a result that lands in a neighbour's
  // cell fails under that case's name.
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    case_ const& c = cases[k];
    SCOPED_TRACE(c.why);
    table rho(1, 1);
    rho[0][0] = c.rho;
    for (double const d : {compute_distance(rho)[0][0], all_distances[0][k]}) {
      // A nan equals nothing, itself included, and its bits can vary, so only its being nan is
      // checked.
      if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(d)) << d;
      } else {
        // Comparing bits tells 0.0 from -0.0, which == does not: a clamped correlation must give
        // positive zero.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(c.expected))
            << std::hexfloat << d;
      }
    }
  }
}

TEST(distance, zero_diagonal_and_exact_symmetry) {
  table rho(3, 3);
  // Symmetric with ones on the diagonal; -0.75 and 0.1 give the inexact roots of 3.5 and 1.8, so
  // mirrored cells must also round alike.
  double const values[] = {1.0, 0.5, -0.75, 0.5, 1.0, 0.1, -0.75, 0.1, 1.0};
  std::copy(std::begin(values), std::end(values), rho.values().begin());
  table const d = compute_distance(rho);
  EXPECT_EQ(d[0][1], 1.0);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(d[r][r], 0.0);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(d[r][c]), std::bit_cast<std::uint64_t>(d[c][r]));
    }
  }
}

}  // namespace
}  // namespace price_correlation
