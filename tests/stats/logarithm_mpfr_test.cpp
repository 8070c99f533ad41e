// SPDX-License-Identifier: MIT
// The correctly rounded logarithm against MPFR, bit for bit, on seeded sweeps over every
// region of its argument. The long sweeps (ten million arguments) carry the label `slow`.
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpfr_logarithm.hpp"
#include "stats/logarithm.hpp"

namespace price_correlation {
namespace {

using u64 = std::uint64_t;
using oracle::same_bits;

constexpr u64 one_bits = 0x3ff0000000000000;
constexpr u64 smallest_normal_bits = 0x0010000000000000;
constexpr u64 infinity_bits = 0x7ff0000000000000;

enum class region {
  random_bits,
  price_like,
  two_decimal_prices,
  beside_one,
  subnormals,
  powers_of_two
};

struct sweep {
  region where;
  char const* name;
  std::size_t count;
  u64 seed;
  bool must_decline;  // enough arguments that some fall near a midpoint
};

void PrintTo(sweep const& s, std::ostream* out) { *out << s.name; }

// Bits uniformly distributed between those of low and high: for prices about uniform in
// their logarithm.
u64 between(std::mt19937_64& engine, double low, double high) {
  u64 const first = std::bit_cast<u64>(low);
  return first + engine() % (std::bit_cast<u64>(high) - first + 1);
}

// The i-th argument of a sweep of count arguments.
double argument(sweep const& s, std::size_t i, std::mt19937_64& engine) {
  switch (s.where) {
    case region::random_bits:
      return std::bit_cast<double>(engine());
    case region::price_like:
      return std::bit_cast<double>(between(engine, 0.01, 10000.0));
    case region::two_decimal_prices: {
      // Evenly spread over the cents 0.01 to 10000.00 (all of them in the long sweep); the
      // quotient is the double nearest the decimal, as reading the price gives it.
      std::size_t const step = 1'000'000 / s.count;
      return static_cast<double>(i * step + 1) / 100.0;
    }
    case region::beside_one: {
      u64 const steps = i / 2 + 1;
      return std::bit_cast<double>(i % 2 == 0 ? one_bits + steps : one_bits - steps);
    }
    case region::subnormals:
      if (i < 1000) return std::bit_cast<double>(u64{i} + 1);
      if (i < 2000) return std::bit_cast<double>(smallest_normal_bits - (i - 999));
      return std::bit_cast<double>(1 + engine() % (smallest_normal_bits - 1));
    case region::powers_of_two: {
      // 2^-1074 .. 2^1023, each with its two neighbours.
      u64 const power = std::bit_cast<u64>(std::ldexp(1.0, static_cast<int>(i / 3) - 1074));
      return std::bit_cast<double>(i % 3 == 0 ? power : i % 3 == 1 ? power + 1 : power - 1);
    }
  }
  return 0.0;
}

std::string hex(double x) {
  std::ostringstream text;
  text << std::hexfloat << x << " (bits " << std::hex << std::bit_cast<u64>(x) << ')';
  return text.str();
}

class logarithm_sweep : public ::testing::TestWithParam<sweep> {};

// natural_log, one call at a time and as a row, and each of its paths where defined, gives
// MPFR's bits; the fast path must decline now and then, so that the accurate path is seen
// to be taken and to agree.
TEST_P(logarithm_sweep, agrees_with_mpfr) {
  sweep const& s = GetParam();
  oracle::mpfr_logarithm mpfr_log;
  std::mt19937_64 engine{s.seed};
  std::size_t wrong = 0;
  std::size_t positive_normal = 0;
  std::size_t declined = 0;
  auto const report = [&](char const* what, double x, double got, double expected) {
    if (++wrong <= 10) {
      ADD_FAILURE() << what << " of " << hex(x) << " is " << hex(got) << ", MPFR gives "
                    << hex(expected);
    }
  };
  std::vector<double> arguments(s.count);
  std::vector<double> expected_logarithms(s.count);
  for (std::size_t i = 0; i < s.count; ++i) {
    double const x = argument(s, i, engine);
    double const expected = mpfr_log(x);
    arguments[i] = x;
    expected_logarithms[i] = expected;
    double const got = natural_log(x);
    if (!same_bits(got, expected)) report("natural_log", x, got, expected);
    if (std::bit_cast<u64>(x) - smallest_normal_bits >= infinity_bits - smallest_normal_bits) {
      continue;  // the paths are for positive normal arguments
    }
    ++positive_normal;
    double const accurate = logarithm_paths::accurate(x);
    if (!same_bits(accurate, expected)) report("the accurate path", x, accurate, expected);
    if (auto const fast = logarithm_paths::fast(x)) {
      if (!same_bits(*fast, expected)) report("the fast path", x, *fast, expected);
    } else {
      ++declined;
    }
  }
  // The row overload may take several arguments at a time: every argument, each beside
  // its sweep's neighbours.
  std::vector<double> row(s.count);
  natural_log(arguments, row);
  for (std::size_t i = 0; i < s.count; ++i) {
    if (!same_bits(row[i], expected_logarithms[i])) {
      report("the row's natural_log", arguments[i], row[i], expected_logarithms[i]);
    }
  }
  std::cout << s.name << ": " << s.count << " arguments, " << positive_normal
            << " positive normal, the fast path declined " << declined << '\n';
  RecordProperty("arguments", std::to_string(s.count));
  RecordProperty("positive_normal", std::to_string(positive_normal));
  RecordProperty("fast_path_declined", std::to_string(declined));
  EXPECT_EQ(wrong, 0u);
  if (s.must_decline) {
    EXPECT_GT(declined, 0u) << "the accurate path was never taken";
  }
}

std::string sweep_name(::testing::TestParamInfo<sweep> const& info) { return info.param.name; }

// About 200 thousand arguments, in every test run.
INSTANTIATE_TEST_SUITE_P(
    everyday, logarithm_sweep,
    ::testing::Values(sweep{region::random_bits, "random_bits", 80'000, 1, false},
                      sweep{region::price_like, "price_like", 40'000, 2, false},
                      sweep{region::two_decimal_prices, "two_decimal_prices", 20'000, 0, false},
                      sweep{region::beside_one, "beside_one", 40'000, 0, true},
                      sweep{region::subnormals, "subnormals", 20'000, 3, false},
                      sweep{region::powers_of_two, "powers_of_two", 3 * 2098, 0, false}),
    sweep_name);

// Ten million arguments, label `slow`.
INSTANTIATE_TEST_SUITE_P(
    slow, logarithm_sweep,
    ::testing::Values(sweep{region::random_bits, "random_bits", 4'000'000, 11, true},
                      sweep{region::price_like, "price_like", 2'000'000, 12, true},
                      sweep{region::two_decimal_prices, "two_decimal_prices", 1'000'000, 0, true},
                      sweep{region::beside_one, "beside_one", 2'000'000, 0, true},
                      sweep{region::subnormals, "subnormals", 1'000'000, 13, false},
                      sweep{region::powers_of_two, "powers_of_two", 3 * 2098, 0, false}),
    sweep_name);

}  // namespace
}  // namespace price_correlation
