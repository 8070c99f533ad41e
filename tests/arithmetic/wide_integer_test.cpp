// SPDX-License-Identifier: MIT
// The 128-bit products and divisions: the portable implementation from 32-bit halves and,
// where the compiler has a 128-bit type, the native one, on the same cases.
#include "arithmetic/wide_integer.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace price_correlation::wide {
namespace {

struct implementation {
  std::string name;
  uint128 (*multiply)(u64, u64) noexcept;
  quotient_and_remainder (*divide)(uint128, u64) noexcept;
};

std::vector<implementation> implementations() {
  std::vector<implementation> all{{"portable", portable::multiply, portable::divide}};
#ifdef __SIZEOF_INT128__
  all.push_back({"native", native::multiply, native::divide});
#endif
  return all;
}

struct product_case {
  u64 a;
  u64 b;
  uint128 product;
  char const* why;
};

constexpr product_case product_cases[] = {
    {0x0000000000000000, 0x0000000000000000, {0x0000000000000000, 0x0000000000000000}, "zero"},
    {0x0000000000000001,
     0xffffffffffffffff,
     {0x0000000000000000, 0xffffffffffffffff},
     "one times the largest"},
    {0xffffffffffffffff,
     0xffffffffffffffff,
     {0xfffffffffffffffe, 0x0000000000000001},
     "largest squared: every column carries"},
    {0x00000000ffffffff,
     0x00000000ffffffff,
     {0x0000000000000000, 0xfffffffe00000001},
     "32-bit halves only"},
    {0x0000000100000000,
     0x0000000100000000,
     {0x0000000000000001, 0x0000000000000000},
     "2^32 squared is 2^64"},
    {0x001fffffffffffff,
     0x0de0b6b3a7640000,
     {0x0001bc16d674ec7f, 0xf21f494c589c0000},
     "a significand times 10^18"},
    {0x8000000000000000,
     0x0000000000000002,
     {0x0000000000000001, 0x0000000000000000},
     "a carry into the high half"},
    {0xfedcba9876543210,
     0x0123456789abcdef,
     {0x0121fa00ad77d742, 0x2236d88fe5618cf0},
     "mixed bits"},
};

struct division_case {
  uint128 dividend;
  u64 divisor;
  quotient_and_remainder result;
  char const* why;
};

constexpr division_case division_cases[] = {
    {{0x0000000000000000, 0x0000000000000000}, 1, {0, 0}, "zero"},
    {{0x0000000000000000, 0x0000000000003039}, 7, {0x6e3, 4}, "within one limb"},
    {{0x0000000000000006, 0xffffffffffffffff},
     7,
     {0xffffffffffffffff, 6},
     "remainder just below the divisor"},
    {{0x001ffffffffffffe, 0x0000000000000000},
     0x001fffffffffffff,
     {0xfffffffffffff7ff, 0x001ffffffffff7ff},
     "a significand, as the logarithm's t divides"},
    {{0xfffffffffffffffe, 0xffffffffffffffff},
     0xffffffffffffffff,
     {0xffffffffffffffff, 0xfffffffffffffffe},
     "largest divisor: the doubled remainder overflows"},
    {{0x7fffffffffffffff, 0x0123456789abcdef},
     0x8000000000000001,
     {0xfffffffffffffffc, 0x0123456789abcdf3},
     "divisor just above 2^63"},
    {{0x0000000000000002, 0x8000000000000000},
     3,
     {0xd555555555555555, 1},
     "a small odd divisor, as the atanh series uses"},
};

TEST(wide_integer, products_of_the_table) {
  for (auto const& implementation : implementations()) {
    for (auto const& c : product_cases) {
      SCOPED_TRACE(implementation.name + ": " + c.why);
      EXPECT_EQ(implementation.multiply(c.a, c.b), c.product);
      EXPECT_EQ(implementation.multiply(c.b, c.a), c.product);
    }
  }
}

TEST(wide_integer, divisions_of_the_table) {
  for (auto const& implementation : implementations()) {
    for (auto const& c : division_cases) {
      SCOPED_TRACE(implementation.name + ": " + c.why);
      EXPECT_EQ(implementation.divide(c.dividend, c.divisor), c.result);
    }
  }
}

// Seeded sweeps: quotient * divisor + remainder gives the dividend back, with the
// remainder below the divisor, for divisors of every size; and both implementations agree.
TEST(wide_integer, seeded_divisions_multiply_back) {
  std::mt19937_64 engine{20261216};
  for (auto const& implementation : implementations()) {
    SCOPED_TRACE(implementation.name);
    for (int i = 0; i < 20000; ++i) {
      u64 const divisor = (engine() >> (engine() % 64)) | 1;
      uint128 const dividend{engine() % divisor, engine()};
      auto const [quotient, remainder] = implementation.divide(dividend, divisor);
      ASSERT_LT(remainder, divisor);
      ASSERT_EQ(multiply_add(quotient, divisor, remainder, 0), dividend);
    }
  }
}

TEST(wide_integer, implementations_agree_on_seeded_operands) {
#ifdef __SIZEOF_INT128__
  std::mt19937_64 engine{42};
  for (int i = 0; i < 100000; ++i) {
    u64 const a = engine() >> (engine() % 64);
    u64 const b = engine() >> (engine() % 64);
    ASSERT_EQ(portable::multiply(a, b), native::multiply(a, b)) << a << " * " << b;
    u64 const divisor = b | 1;
    uint128 const dividend{a % divisor, engine()};
    ASSERT_EQ(portable::divide(dividend, divisor), native::divide(dividend, divisor));
  }
#else
  GTEST_SKIP() << "this compiler has no 128-bit integer type: only the portable "
                  "implementation exists";
#endif
}

TEST(wide_integer, carries_and_borrows) {
  EXPECT_EQ(multiply_add(~u64{0}, ~u64{0}, ~u64{0}, ~u64{0}), (uint128{~u64{0}, ~u64{0}}));
  EXPECT_EQ(multiply_add(0, 0, ~u64{0}, 1), (uint128{1, 0}));
  auto const sum = add_with_carry(~u64{0}, 0, 1);
  EXPECT_EQ(sum.sum, 0U);
  EXPECT_EQ(sum.carry, 1U);
  auto const full = add_with_carry(~u64{0}, ~u64{0}, 1);
  EXPECT_EQ(full.sum, ~u64{0});
  EXPECT_EQ(full.carry, 1U);
  auto const none = add_with_carry(1, 2, 0);
  EXPECT_EQ(none.sum, 3U);
  EXPECT_EQ(none.carry, 0U);
  auto const difference = subtract_with_borrow(0, 0, 1);
  EXPECT_EQ(difference.difference, ~u64{0});
  EXPECT_EQ(difference.borrow, 1U);
  auto const exact = subtract_with_borrow(5, 4, 1);
  EXPECT_EQ(exact.difference, 0U);
  EXPECT_EQ(exact.borrow, 0U);
  auto const under = subtract_with_borrow(4, 4, 1);
  EXPECT_EQ(under.difference, ~u64{0});
  EXPECT_EQ(under.borrow, 1U);
}

// The value text's scaling: a product's integer part above `shift` bits, and how the bits
// below compare with one half, across the boundary between the two halves.
TEST(wide_integer, shifts_and_halves) {
  struct shift_case {
    uint128 n;
    int shift;
    u64 quotient;
    int versus_half;
  };
  constexpr u64 top = u64{1} << 63;
  constexpr shift_case cases[] = {
      {{0, 3}, 1, 1, 0},
      {{0, 2}, 1, 1, -1},
      {{0, 1}, 1, 0, 0},
      {{5, top}, 64, 5, 0},
      {{5, top + 1}, 64, 5, 1},
      {{5, top - 1}, 64, 5, -1},
      {{0x13, 1}, 65, 9, 1},
      {{0x12, ~u64{0}}, 65, 9, -1},
      {{0x11, 0}, 65, 8, 0},
      {{0x10, 1}, 65, 8, -1},
      {{0xab, 0x123}, 8, 0xab00000000000001, -1},
      {{0xab, 0x1a3}, 8, 0xab00000000000001, 1},
      {{top, 0}, 127, 1, -1},
      {{top | (top >> 1), 0}, 127, 1, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE("shift " + std::to_string(c.shift));
    EXPECT_EQ(shift_right(c.n, c.shift), c.quotient);
    EXPECT_EQ(compare_low_bits_with_half(c.n, c.shift), c.versus_half);
  }
}

}  // namespace
}  // namespace price_correlation::wide
