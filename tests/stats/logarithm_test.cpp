// SPDX-License-Identifier: MIT
// The correctly rounded logarithm gives the same bits as MPFR, here on every platform: the
// expected bits are committed, from MPFR (see make_logarithm_cases.cpp).
#include "stats/logarithm.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>
#include <iostream>
#include <limits>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace price_correlation {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// What a committed case's argument is, for the failure messages.
enum case_kind { hard, near_one, subnormal, power_of_two, price, interval, random };
char const* name(case_kind kind) {
  switch (kind) {
    case hard:
      return "hard to round";
    case near_one:
      return "beside 1";
    case subnormal:
      return "subnormal";
    case power_of_two:
      return "power of two, or a neighbour";
    case price:
      return "price";
    case interval:
      return "first of a table interval";
    case random:
      return "random normal";
  }
  return "";
}

struct logarithm_case {
  std::uint64_t argument;
  std::uint64_t logarithm;
  case_kind kind;
};

constexpr logarithm_case committed_cases[] = {
#include "logarithm_cases.inc"
};

::testing::AssertionResult same_bits(double got, double expected) {
  bool const same = std::isnan(expected) ? std::isnan(got)
                                         : std::bit_cast<std::uint64_t>(got) ==
                                               std::bit_cast<std::uint64_t>(expected);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hexfloat << "got " << got << ", expected " << expected;
}

std::string trace(double x) {
  std::ostringstream text;
  text << std::hexfloat << x << " (bits " << std::hex << std::bit_cast<std::uint64_t>(x) << ')';
  return text.str();
}

TEST(natural_log, special_values_and_boundaries) {
  struct case_ {
    double x;
    double expected;  // nan where the logarithm is not a number
    const char* why;
  };
  case_ const cases[] = {
      {0.0, -inf, "ln +0 is -inf"},
      {-0.0, -inf, "ln -0 is -inf"},
      {-1.0, nan, "a negative number has no logarithm"},
      {-0x1p-1074, nan, "nor has a negative subnormal"},
      {-inf, nan, "nor -inf"},
      {nan, nan, "nan stays nan"},
      {-nan, nan, "a negative nan stays nan"},
      {inf, inf, "ln +inf is +inf"},
      {2.0, 0x1.62e42fefa39efp-1, "ln 2"},
      {0.5, -0x1.62e42fefa39efp-1, "ln 1/2"},
      {std::numbers::e, 1.0, "the double nearest e"},
      {0x1.5bf0a8b14576ap+1, 1.0, "the double above it"},
      {10.0, 0x1.26bb1bbb55516p+1, "ln 10"},
      {0.1, -0x1.26bb1bbb55515p+1, "ln of the double nearest 0.1"},
      {12.34, 0x1.41a4f0369f2d2p+1, "a price"},
      {0.01, -0x1.26bb1bbb55515p+2, "the smallest two-decimal price"},
      {10000.0, 0x1.26bb1bbb55516p+3, "a large price"},
      {0x1p-1074, -0x1.74385446d71c3p+9, "the smallest subnormal"},
      {0x1p-1073, -0x1.73df9b3adb335p+9, "the second smallest subnormal"},
      {0x0.fffffffffffffp-1022, -0x1.6232bdd7abcd2p+9, "the largest subnormal"},
      {0x1p-1022, -0x1.6232bdd7abcd2p+9, "the smallest normal"},
      {0x1p1023, 0x1.628b76e3a7b61p+9, "the largest power of two"},
      {0x1.fffffffffffffp1023, 0x1.62e42fefa39efp+9, "the largest double"},
      {0x1.0000000000001p0, 0x1.fffffffffffffp-53, "1 + 1 ulp"},
      {0x1.fffffffffffffp-1, -0x1p-53, "1 - 1 ulp"},
      {0x1.6ap-1, -0x1.630030b3aac49p-2, "the lowest reduced argument"},
      {0x1.69fffffffffffp-1, -0x1.630030b3aac4cp-2, "below it: reduced from the binade above"},
      {0x1.6a00000000001p-1, -0x1.630030b3aac46p-2, "above the lowest reduced argument"},
      {0x1.6ap0, 0x1.62c82f2b9c795p-2, "the highest reduced argument's end"},
      {0x1.69fffffffffffp0, 0x1.62c82f2b9c792p-2, "the highest reduced argument"},
      {0x1.6a00000000001p0, 0x1.62c82f2b9c798p-2, "above it: reduced from the binade below"},
      {0x1.002p0, 0x1.ffe002aa6ab11p-12, "the end of the interval above 1"},
      {0x1.001ffffffffffp0, 0x1.ffe002aa69b13p-12, "the last argument of the interval above 1"},
      {0x1.ffep-1, -0x1.0008005559559p-12, "the start of the interval below 1"},
      {0x1.ffe0000000001p-1, -0x1.0008005558d58p-12, "inside the interval below 1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(same_bits(natural_log(c.x), c.expected)) << trace(c.x);
  }
  double const zero = natural_log(1.0);
  EXPECT_EQ(zero, 0.0);
  EXPECT_FALSE(std::signbit(zero)) << "ln 1 is +0";
}

// Both paths, where each is defined, give the committed bits too: the accurate path is
// checked on every argument, not only on those where the fast one declines.
TEST(natural_log, committed_cases_bit_for_bit) {
  for (auto const& c : committed_cases) {
    double const x = std::bit_cast<double>(c.argument);
    double const expected = std::bit_cast<double>(c.logarithm);
    SCOPED_TRACE(name(c.kind) + (": " + trace(x)));
    EXPECT_TRUE(same_bits(natural_log(x), expected));
    if (!(x >= 0x1p-1022)) continue;  // the paths are for positive normal arguments
    EXPECT_TRUE(same_bits(logarithm_paths::accurate(x), expected)) << "the accurate path";
    if (auto const fast = logarithm_paths::fast(x)) {
      EXPECT_TRUE(same_bits(*fast, expected)) << "the fast path";
    }
  }
}

// The hardest cases lie closer to a midpoint than the fast path's bound can settle: the fast
// path must decline some of them, and the accurate path gives the right bits there.
TEST(natural_log, hardest_cases_take_the_accurate_path) {
  int hard_cases = 0;
  int declined = 0;
  for (auto const& c : committed_cases) {
    if (c.kind != hard) continue;
    ++hard_cases;
    double const x = std::bit_cast<double>(c.argument);
    if (!logarithm_paths::fast(x)) {
      ++declined;
      SCOPED_TRACE(trace(x));
      EXPECT_TRUE(same_bits(natural_log(x), std::bit_cast<double>(c.logarithm)));
    }
  }
  std::cout << "the fast path declined " << declined << " of " << hard_cases << " hard cases\n";
  RecordProperty("hard_cases", hard_cases);
  RecordProperty("fast_path_declined", declined);
  EXPECT_GT(declined, 0);
}

// The row overload gives the bits of one call per value, for every start and length of a
// row (in case it works on several values at a time), and writes nothing beyond the row.
TEST(natural_log, row_gives_the_scalar_bits) {
  std::vector<double> arguments = {0.0, -0.0, -1.0, nan, inf, -inf, 1.0, 0x1p-1074, 12.34};
  for (auto const& c : committed_cases) arguments.push_back(std::bit_cast<double>(c.argument));
  std::vector<double> logarithms(arguments.size());
  natural_log(arguments, logarithms);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    SCOPED_TRACE(trace(arguments[i]));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(logarithms[i]),
              std::bit_cast<std::uint64_t>(natural_log(arguments[i])));
  }

  constexpr double untouched = -12345.0;
  std::span<double const> const all(arguments);
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t length = 0; length < 10; ++length) {
      SCOPED_TRACE("start " + std::to_string(start) + ", length " + std::to_string(length));
      std::vector<double> out(length + 1, untouched);
      natural_log(all.subspan(start, length), out);
      for (std::size_t i = 0; i < length; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]),
                  std::bit_cast<std::uint64_t>(natural_log(all[start + i])));
      }
      EXPECT_EQ(out[length], untouched);
    }
  }
}

// Where the row takes arguments two at a time, each may fail its rounding test alone: every
// hard case the fast path declines, beside an easy argument on either side and beside
// itself, still gives its committed bits.
TEST(natural_log, row_takes_the_accurate_path_for_one_argument_of_a_pair) {
  int declined = 0;
  for (auto const& c : committed_cases) {
    double const hard_x = std::bit_cast<double>(c.argument);
    if (c.kind != hard || logarithm_paths::fast(hard_x)) continue;
    ++declined;
    double const hard_log = std::bit_cast<double>(c.logarithm);
    SCOPED_TRACE(trace(hard_x));
    for (double const easy_x : {12.34, 0.9, 1.0 + 0x1p-40}) {
      double const easy_log = natural_log(easy_x);
      ASSERT_TRUE(logarithm_paths::fast(easy_x).has_value());
      for (auto const& [first, second, first_log, second_log] :
           {std::tuple{hard_x, easy_x, hard_log, easy_log},
            {easy_x, hard_x, easy_log, hard_log},
            {hard_x, hard_x, hard_log, hard_log}}) {
        std::vector<double> const arguments = {first, second};
        std::vector<double> logarithms(2);
        natural_log(arguments, logarithms);
        EXPECT_TRUE(same_bits(logarithms[0], first_log));
        EXPECT_TRUE(same_bits(logarithms[1], second_log));
      }
    }
  }
  EXPECT_GT(declined, 0);
}

}  // namespace
}  // namespace price_correlation
