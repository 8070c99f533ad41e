// SPDX-License-Identifier: MIT
// The value text: each value's text on every boundary of the notation, agreement with
// printf, and the exponent width the environment chooses.
#include "files/value_text.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_directory.hpp"

namespace price_correlation {
namespace {

std::string text_of(double value, int exponent_digits) {
  char buffer[longest_value_text];
  return {buffer, format_value(buffer, value, exponent_digits)};
}

TEST(value_text, six_significant_digits_in_general_notation) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct case_ {
    double value;
    std::string_view three_digits;  // the default exponent width
    std::string_view two_digits;
    std::string_view why;
  };
  case_ const cases[] = {
      {1.0, "1", "1", "no decimal point"},
      {0.0, "0", "0", "zero"},
      {-0.0, "-0", "-0", "negative zero keeps its sign"},
      {0x1.6a09e667f3bcdp+0, "1.41421", "1.41421", "square root of 2"},
      {-0.012345678, "-0.0123457", "-0.0123457", "rounded to 6 digits"},
      {0.5, "0.5", "0.5", "trailing zeros dropped"},
      {0.00012345, "0.00012345", "0.00012345", "smallest plain exponent, -4"},
      {0.000012345, "1.2345e-005", "1.2345e-05", "exponent -5 switches notation"},
      {0.000099999951, "0.0001", "0.0001", "rounds up into plain notation"},
      {0.0000999994, "9.99994e-005", "9.99994e-05", "stays below 1e-4"},
      {0.99999951, "1", "1", "rounds to 1"},
      {123456.0, "123456", "123456", "largest plain exponent, 5"},
      {999999.4, "999999", "999999", "just below a million"},
      {999999.5, "1e+006", "1e+06", "rounds up to exponent 6"},
      {1234567.0, "1.23457e+006", "1.23457e+06", "large"},
      {-2.5e-7, "-2.5e-007", "-2.5e-07", "negative small"},
      {1e100, "1e+100", "1e+100", "three exponent digits in any case"},
      {std::numeric_limits<double>::max(), "1.79769e+308", "1.79769e+308", "largest double"},
      {std::numeric_limits<double>::denorm_min(), "4.94066e-324", "4.94066e-324", "subnormal"},
      {std::numeric_limits<double>::min(), "2.22507e-308", "2.22507e-308", "smallest normal"},
      {-std::numeric_limits<double>::min(), "-2.22507e-308", "-2.22507e-308", "its negative"},
      {inf, "inf", "inf", "infinity"},
      {-inf, "-inf", "-inf", "negative infinity"},
      {nan, "nan", "nan", "nan"},
      {-nan, "nan", "nan", "nan never has a sign"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(text_of(c.value, 3), c.three_digits);
    EXPECT_EQ(text_of(c.value, 2), c.two_digits);
  }
}

// printf's %.6g, with the exponent padded to three digits and nan unsigned.
std::string printf_text(double value) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  std::string text = buffer;
  if (auto const e = text.find('e'); e != std::string::npos && text.size() - e - 2 < 3) {
    text.insert(e + 2, 1, '0');
  }
  return text;
}

TEST(value_text, agrees_with_printf_on_a_seeded_sweep) {
  std::mt19937_64 engine{20261216};
  std::uniform_real_distribution<double> correlation{-1.0, 1.0};
  std::uniform_int_distribution<int> binary_places{0, 30};
  std::vector<double> values;
  for (int i = 0; i < 200000; ++i) {
    values.push_back(std::bit_cast<double>(engine()));  // any double at all
    values.push_back(correlation(engine));
    values.push_back(std::ldexp(correlation(engine), -binary_places(engine)));
    // Dyadic values with few bits can sit exactly halfway between two 6-digit texts.
    values.push_back(std::ldexp(static_cast<double>(engine() % 2000000), -binary_places(engine)));
  }
  for (int x = -20; x <= 8; ++x) {
    // Either side of each power of ten and of each rounding boundary below it.
    double const power = std::pow(10.0, x);
    for (double const v : {power, power * (1 - 5e-7), power * (1 - 4.9999e-7)}) {
      values.push_back(v);
      values.push_back(std::nextafter(v, 0.0));
      values.push_back(std::nextafter(v, 1e300));
    }
  }
  for (double const v : values) {
    ASSERT_EQ(text_of(v, 3), printf_text(v)) << std::hexfloat << v;
  }
}

// Correlations and distances take a shorter route from one rounded product: beside each
// point halfway between two 6-digit texts, where that product could round the wrong way,
// and at the ends of its range, the text is still printf's.
TEST(value_text, agrees_with_printf_beside_halfway_points_from_1e_4_to_2) {
  std::mt19937_64 engine{15};
  std::uniform_int_distribution<std::uint64_t> six_digits{100'000, 999'999};
  std::vector<double> values;
  for (int decimal_exponent = -5; decimal_exponent <= 0; ++decimal_exponent) {
    for (int i = 0; i < 20000; ++i) {
      // (n + 1/2) 10^(e-5), nearest double; its neighbours lie on either side of it.
      double const halfway =
          (static_cast<double>(six_digits(engine)) + 0.5) * std::pow(10.0, decimal_exponent - 5);
      double below = halfway;
      double above = halfway;
      for (int step = 0; step < 3; ++step) {
        values.push_back(below);
        values.push_back(-above);
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 3.0);
      }
    }
  }
  // Halfway points that are doubles exactly, such as 1.0000005 is not but 1.5 * 2^-k is.
  for (int places = 0; places <= 40; ++places) {
    for (std::uint64_t odd = 1; odd < 4096; odd += 2) {
      values.push_back(std::ldexp(static_cast<double>(odd), -places));
    }
  }
  for (double const edge : {0x1p-13, 2.0, 1.0, 0.1, 0.0001, 0.00012, 1.999995, 0.9999995}) {
    // The edge and two doubles on either side of it.
    double v = std::nextafter(std::nextafter(edge, 0.0), 0.0);
    for (int step = 0; step < 5; ++step, v = std::nextafter(v, 3.0)) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (double const v : values) {
    ASSERT_EQ(text_of(v, 3), printf_text(v)) << std::hexfloat << v;
  }
}

TEST(exponent_digits, two_only_when_the_setting_starts_with_0_1_or_2) {
  struct case_ {
    const char* setting;
    int digits;
  };
  case_ const cases[] = {
      {nullptr, 3}, {"", 3},  {"0", 2}, {"1", 2},  {"2", 2},  {"2x", 2},
      {"3", 3},     {"9", 3}, {"x", 3}, {" 2", 3}, {"-1", 3},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "unset" : c.setting);
    testing::set_environment("PRINTF_EXPONENT_DIGITS", c.setting);
    EXPECT_EQ(exponent_digits_from_environment(), c.digits);
  }
  testing::set_environment("PRINTF_EXPONENT_DIGITS", nullptr);
}

}  // namespace
}  // namespace price_correlation
